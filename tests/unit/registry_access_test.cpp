#include "modes/registry_access.h"
#include "platform/owned_registry_key.h"
#include "platform/worker_threads.h"
#include "registry_links.h"
#include "registry_value_data.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

WorkerThreads& Workers() {
    static WorkerThreads& workers = WorkerThreads::Start(3);
    return workers;
}

RegistryTree Key(const char16_t* name, std::vector<RegistryValueData> values,
                 std::vector<RegistryTree> subkeys = {}) {
    return RegistryTree{name, std::move(values), std::move(subkeys)};
}

RegistryValueData Text(const char16_t* name, const std::u16string& text) {
    return RegistryValueData{name, RegString, Utf16Data(text + u'\0')};
}

// A key of the test's own below HKEY_CURRENT_USER\Software, named for this process.
LSTATUS CreateTestKey(const wchar_t* purpose, std::wstring& name, OwnedRegistryKey& key) {
    name = std::wstring(L"Software\\ComenrolUnitTest ") + purpose + L" " +
           std::to_wstring(GetCurrentProcessId());
    return RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key.Receive(), nullptr);
}

// Names, values and subkeys in their order, and links.
void ExpectSameTree(const RegistryTree& actual, const RegistryTree& expected,
                    const std::string& path) {
    EXPECT_TRUE(actual.name == expected.name) << path;
    EXPECT_EQ(actual.link, expected.link) << path;
    ASSERT_EQ(actual.values.size(), expected.values.size()) << path;
    for (std::size_t index = 0; index < actual.values.size(); ++index) {
        EXPECT_TRUE(actual.values[index].name == expected.values[index].name) << path;
        EXPECT_EQ(actual.values[index].type, expected.values[index].type) << path;
        EXPECT_EQ(actual.values[index].data, expected.values[index].data) << path;
    }
    ASSERT_EQ(actual.subkeys.size(), expected.subkeys.size()) << path;
    for (std::size_t index = 0; index < actual.subkeys.size(); ++index) {
        ExpectSameTree(actual.subkeys[index], expected.subkeys[index],
                       path + "\\" + std::to_string(index));
    }
}

// A key of the test's with a link in it to a key outside, which holds a value, and a link to
// its own parent, a cycle.
class RegistryLinks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Create(HKEY_CURRENT_USER, target_, 0, targetKey_), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(targetKey_.Get(), L"Kept", 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>("\x07"), 1),
                  ERROR_SUCCESS);
        ASSERT_EQ(Create(HKEY_CURRENT_USER, name_ + L"\\Plain", 0, plain_), ERROR_SUCCESS);
        ASSERT_EQ(
            RegOpenKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, KEY_ALL_ACCESS, key_.Receive()),
            ERROR_SUCCESS);
        ASSERT_TRUE(MakeLink(key_.Get(), L"ToTarget", KernelNameOfTheUsersKey(target_)));
        ASSERT_TRUE(MakeLink(plain_.Get(), L"Loop", KernelNameOfTheUsersKey(name_)));
    }
    void TearDown() override {
        EXPECT_TRUE(TargetIntact());
        targetKey_ = OwnedRegistryKey();
        RegDeleteKeyW(HKEY_CURRENT_USER, target_.c_str());
        plain_ = OwnedRegistryKey();
        key_ = OwnedRegistryKey();
        DeleteRegistryTree(HKEY_CURRENT_USER, name_);
    }

    static LSTATUS Create(HKEY parent, const std::wstring& name, DWORD options,
                          OwnedRegistryKey& key) {
        return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                               key.Receive(), nullptr);
    }

    bool TargetIntact() const {
        BYTE data[4] = {};
        DWORD size = sizeof data;
        OwnedRegistryKey target;
        return RegOpenKeyExW(HKEY_CURRENT_USER, target_.c_str(), 0, KEY_READ, target.Receive()) ==
                   ERROR_SUCCESS &&
               RegQueryValueExW(target.Get(), L"Kept", nullptr, nullptr, data, &size) ==
                   ERROR_SUCCESS &&
               size == 1 && data[0] == 7;
    }

    const std::wstring name_ =
        L"Software\\ComenrolUnitTest links " + std::to_wstring(GetCurrentProcessId());
    const std::wstring target_ =
        L"Software\\ComenrolUnitTest target " + std::to_wstring(GetCurrentProcessId());
    OwnedRegistryKey targetKey_;
    OwnedRegistryKey key_;
    OwnedRegistryKey plain_;
};

TEST_F(RegistryLinks, AreReadAsLinksWithoutFollowingThem) {
    RegistryTree tree;
    ASSERT_EQ(ReadRegistryTree(key_.Get(), tree), ERROR_SUCCESS);
    ASSERT_EQ(tree.subkeys.size(), 2u);
    const RegistryTree* plain = FindSubkey(tree, u"Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->link);
    ASSERT_EQ(plain->subkeys.size(), 1u);
    EXPECT_TRUE(plain->subkeys[0].link);
    EXPECT_TRUE(plain->subkeys[0].subkeys.empty());
    const RegistryTree* toTarget = FindSubkey(tree, u"ToTarget");
    ASSERT_NE(toTarget, nullptr);
    EXPECT_TRUE(toTarget->link);
    EXPECT_TRUE(toTarget->values.empty());
}

TEST_F(RegistryLinks, AreTakenAsLinksAndTheirTargetsStay) {
    RegistryTree read;
    ASSERT_EQ(ReadRegistryTree(key_.Get(), read), ERROR_SUCCESS);
    RegistryTree taken;
    ASSERT_EQ(TakeRegistryTree(key_.Get(), taken, Workers()), ERROR_SUCCESS);
    ExpectSameTree(taken, read, "");
    key_ = OwnedRegistryKey();
    plain_ = OwnedRegistryKey();
    OwnedRegistryKey gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name_.c_str(), REG_OPTION_OPEN_LINK, KEY_READ,
                            gone.Receive()),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryLinks, AreDeletedAsLinksAndTheirTargetsStay) {
    ASSERT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, name_), ERROR_SUCCESS);
    OwnedRegistryKey gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name_.c_str(), REG_OPTION_OPEN_LINK, KEY_READ,
                            gone.Receive()),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryLinks, AreLeftOutOfATreeWrittenIntoAnotherKey) {
    RegistryTree before;
    ASSERT_EQ(ReadRegistryTree(key_.Get(), before), ERROR_SUCCESS);
    const std::wstring copyName = name_ + L" copy";
    OwnedRegistryKey copy;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, copyName, 0, copy), ERROR_SUCCESS);
    ASSERT_EQ(WriteRegistryTree(copy.Get(), before), ERROR_SUCCESS);
    RegistryTree copied;
    ASSERT_EQ(ReadRegistryTree(copy.Get(), copied), ERROR_SUCCESS);
    copy = OwnedRegistryKey();
    DeleteRegistryTree(HKEY_CURRENT_USER, copyName);
    ASSERT_EQ(copied.subkeys.size(), 1u);
    EXPECT_EQ(copied.subkeys[0].name, u"Plain");
    EXPECT_TRUE(copied.subkeys[0].subkeys.empty());
}

// Taken by several threads at once, the tree comes back in the registry's order, whatever
// depth its keys are at, and every key is gone.
TEST(RegistryTake, GivesTheTreeInItsOrderAndLeavesNothing) {
    const RegistryTree written = Key(u"", {Text(u"", u"top")}, {
        Key(u"Alone", {}),
        Key(u"CLSID", {}, {
            Key(u"{1}", {Text(u"", u"one"), Text(u"AppID", u"{9}")}, {
                Key(u"InprocServer32", {Text(u"", u"a.dll"), Text(u"ThreadingModel", u"Both")}),
                Key(u"ProgID", {Text(u"", u"A.One.1")}),
                Key(u"Implemented Categories", {}, {Key(u"{7}", {}, {Key(u"deep", {})})})}),
            Key(u"{2}", {Text(u"", u"two")}),
            Key(u"{3}", {})}),
        Key(u"A.One", {Text(u"", u"One")}, {Key(u"CLSID", {Text(u"", u"{1}")})}),
    });
    std::wstring name;
    OwnedRegistryKey key;
    ASSERT_EQ(CreateTestKey(L"take", name, key), ERROR_SUCCESS);
    ASSERT_EQ(WriteRegistryTree(key.Get(), written), ERROR_SUCCESS);
    RegistryTree expected;
    ASSERT_EQ(ReadRegistryTree(key.Get(), expected), ERROR_SUCCESS);
    ASSERT_EQ(expected.subkeys.size(), 3u);
    RegistryTree taken;
    ASSERT_EQ(TakeRegistryTree(key.Get(), taken, Workers()), ERROR_SUCCESS);
    ExpectSameTree(taken, expected, "");
    key = OwnedRegistryKey();
    OwnedRegistryKey gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, gone.Receive()),
              ERROR_FILE_NOT_FOUND);
    DeleteRegistryTree(HKEY_CURRENT_USER, name);
}

// Deeper than Windows lets keys nest, which Wine allows: the walks stop at the limit instead of
// running out of stack, and the deletion still removes the whole tree.
TEST(RegistryDepth, ReadingStopsAtTheRegistrysLimitAndDeletingGoesToTheBottom) {
    std::wstring name;
    OwnedRegistryKey top;
    ASSERT_EQ(CreateTestKey(L"depth", name, top), ERROR_SUCCESS);
    {
        OwnedRegistryKey key;
        HKEY parent = top.Get();
        for (std::size_t depth = 0; depth < RegistryDepthLimit + 10; ++depth) {
            OwnedRegistryKey below;
            ASSERT_EQ(RegCreateKeyExW(parent, L"d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      below.Receive(), nullptr),
                      ERROR_SUCCESS);
            key = std::move(below);
            parent = key.Get();
        }
    }
    RegistryTree tree;
    EXPECT_EQ(ReadRegistryTree(top.Get(), tree), ERROR_BADKEY);
    RegistryTree taken;
    EXPECT_EQ(TakeRegistryTree(top.Get(), taken, Workers()), ERROR_BADKEY);
    top = OwnedRegistryKey();
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, name), ERROR_SUCCESS);
    OwnedRegistryKey gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, gone.Receive()),
              ERROR_FILE_NOT_FOUND);
}

}  // namespace
