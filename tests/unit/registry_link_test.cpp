#include "modes/registry_link.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

namespace {

LSTATUS CreateKey(HKEY parent, const std::wstring& name, OwnedRegistryKey& key) {
    return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key.Receive(), nullptr);
}

bool KeyExists(HKEY parent, const std::wstring& name) {
    OwnedRegistryKey key;
    return RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

std::wstring ReadString(HKEY parent, const std::wstring& name) {
    wchar_t text[64] = {};
    DWORD size = sizeof text;
    RegGetValueW(parent, name.c_str(), L"Text", RRF_RT_REG_SZ, nullptr, text, &size);
    return text;
}

std::string Upper(const std::wstring& text) {
    std::string upper;
    for (wchar_t character : text) {
        upper += static_cast<char>(character >= L'a' && character <= L'z' ? character - 0x20
                                                                          : character);
    }
    return upper;
}

// A target key holding a value and a subkey, and a key beside it for the link.
class RegistryLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, root_, rootKey_), ERROR_SUCCESS);
        ASSERT_EQ(CreateKey(rootKey_.Get(), L"Target\\Kept", target_), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(target_.Get(), L"Text", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(L"target"), 7 * sizeof(wchar_t)),
                  ERROR_SUCCESS);
        OwnedRegistryKey targetKey;
        ASSERT_EQ(CreateKey(rootKey_.Get(), L"Target", targetKey), ERROR_SUCCESS);
        ASSERT_EQ(RegistryKeyKernelName(targetKey.Get(), targetName_), ERROR_SUCCESS);
        ASSERT_EQ(CreateKey(rootKey_.Get(), L"Scratch", scratch_), ERROR_SUCCESS);
    }
    void TearDown() override {
        target_ = OwnedRegistryKey();
        scratch_ = OwnedRegistryKey();
        rootKey_ = OwnedRegistryKey();
        RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, root_.c_str());
    }

    // The target as it must be whatever was done to the link.
    void ExpectTargetWhole() { EXPECT_EQ(ReadString(rootKey_.Get(), L"Target\\Kept"), L"target"); }

    const std::wstring root_ =
        L"Software\\ComenrolUnitTest " + std::to_wstring(GetCurrentProcessId());
    OwnedRegistryKey rootKey_;
    OwnedRegistryKey target_;
    OwnedRegistryKey scratch_;
    std::wstring targetName_;
};

TEST_F(RegistryLinkTest, KernelNameIsTheKeysFullPathBelowTheUsersHive) {
    const std::string name = Upper(targetName_);
    EXPECT_EQ(name.rfind("\\REGISTRY\\USER\\S-", 0), 0u) << name;
    const std::string suffix = Upper(L"\\" + root_ + L"\\Target");
    ASSERT_GT(name.size(), suffix.size()) << name;
    EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
}

TEST_F(RegistryLinkTest, WhatIsOpenedOrWrittenThroughTheLinkIsTheTargets) {
    const RegistryLink link(scratch_.Get(), L"Link", targetName_);
    ASSERT_EQ(link.Status(), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(scratch_.Get(), L"Link\\Kept"), L"target");
    OwnedRegistryKey written;
    ASSERT_EQ(CreateKey(scratch_.Get(), L"Link\\Written through", written), ERROR_SUCCESS);
    EXPECT_TRUE(KeyExists(rootKey_.Get(), L"Target\\Written through"));
}

struct RemovalCase {
    const char* name;
    void (*remove)(std::unique_ptr<RegistryLink>& link);
};

const RemovalCase RemovalCases[] = {
    {"Removed", [](std::unique_ptr<RegistryLink>& link) { EXPECT_EQ(link->Remove(), 0); }},
    {"RemovedTwice",
     [](std::unique_ptr<RegistryLink>& link) {
         EXPECT_EQ(link->Remove(), 0);
         EXPECT_EQ(link->Remove(), 0);
     }},
    {"Destroyed", [](std::unique_ptr<RegistryLink>& link) { link.reset(); }},
};

class LinkRemoval : public RegistryLinkTest, public testing::WithParamInterface<RemovalCase> {};

TEST_P(LinkRemoval, DeletesTheLinkAndLeavesTheTargetWhole) {
    auto link = std::make_unique<RegistryLink>(scratch_.Get(), L"Link", targetName_);
    ASSERT_EQ(link->Status(), ERROR_SUCCESS);
    GetParam().remove(link);
    EXPECT_FALSE(KeyExists(scratch_.Get(), L"Link"));
    ExpectTargetWhole();
    // The scratch key can now be deleted as a whole without reaching the target.
    EXPECT_EQ(RegDeleteTreeW(rootKey_.Get(), L"Scratch"), ERROR_SUCCESS);
    ExpectTargetWhole();
}

INSTANTIATE_TEST_SUITE_P(Ways, LinkRemoval, testing::ValuesIn(RemovalCases),
                         [](const testing::TestParamInfo<RemovalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
