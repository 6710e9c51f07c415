#include "modes/registry_access.h"
#include "platform/owned_registry_key.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>
#include <string>

namespace {

RegistryValueData Value(const std::u16string& name, std::uint8_t byte) {
    return {name, REG_BINARY, {byte}};
}

RegistryTree Key(const std::u16string& name, std::vector<RegistryValueData> values = {},
                 std::vector<RegistryTree> subkeys = {}) {
    return {name, std::move(values), std::move(subkeys)};
}

void Flatten(const RegistryTree& tree, const std::string& path, std::set<std::string>& entries) {
    for (const RegistryValueData& value : tree.values) {
        entries.insert(path + ":" + std::string(value.name.begin(), value.name.end()) + "=" +
                       std::to_string(value.data.empty() ? -1 : value.data[0]));
    }
    for (const RegistryTree& subkey : tree.subkeys) {
        const std::string name = path + "\\" + std::string(subkey.name.begin(), subkey.name.end());
        entries.insert(name);
        Flatten(subkey, name, entries);
    }
}

std::set<std::string> Flattened(const RegistryTree& tree) {
    std::set<std::string> entries;
    Flatten(tree, "", entries);
    return entries;
}

struct ChangeCase {
    const char* name;
    RegistryTree before;
    RegistryTree after;
    // What else changes the key between the copy and the applying, as a server does through
    // HKEY_CLASSES_ROOT; may be empty.
    std::function<void(HKEY)> meanwhile;
    std::set<std::string> expected;
};

class RegistryChanges : public testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, key_.Receive(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        key_ = OwnedRegistryKey();
        RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, name_.c_str());
    }

    const std::wstring name_ =
        L"Software\\ComenrolUnitTest " + std::to_wstring(GetCurrentProcessId());
    OwnedRegistryKey key_;
};

TEST_P(RegistryChanges, ApplyWhatTheCopyGainedAndLostAndNothingElse) {
    ASSERT_EQ(WriteRegistryTree(key_.Get(), GetParam().before), ERROR_SUCCESS);
    if (GetParam().meanwhile) {
        GetParam().meanwhile(key_.Get());
    }
    ASSERT_EQ(ApplyRegistryChanges(key_.Get(), GetParam().before, GetParam().after), ERROR_SUCCESS);
    RegistryTree result;
    ASSERT_EQ(ReadRegistryTree(key_.Get(), result), ERROR_SUCCESS);
    EXPECT_EQ(Flattened(result), GetParam().expected);
}

const RegistryTree Classes = Key(u"", {}, {Key(u"A", {Value(u"v", 1)}, {Key(u"Deep")})});

INSTANTIATE_TEST_SUITE_P(
    Trees, RegistryChanges,
    testing::Values(
        ChangeCase{"NothingChanged", Classes, Classes, {}, {"\\A", "\\A:v=1", "\\A\\Deep"}},
        ChangeCase{"KeyAndValueAdded",
                   Classes,
                   Key(u"", {},
                       {Key(u"A", {Value(u"v", 1), Value(u"w", 2)}, {Key(u"Deep")}),
                        Key(u"B", {}, {Key(u"Below")})}),
                   {},
                   {"\\A", "\\A:v=1", "\\A:w=2", "\\A\\Deep", "\\B", "\\B\\Below"}},
        ChangeCase{"ValueChanged",
                   Classes,
                   Key(u"", {}, {Key(u"A", {Value(u"v", 9)}, {Key(u"Deep")})}),
                   {},
                   {"\\A", "\\A:v=9", "\\A\\Deep"}},
        ChangeCase{"KeyAndValueRemoved", Classes, Key(u"", {}, {Key(u"A")}), {}, {"\\A"}},
        ChangeCase{"WholeTreeRemoved", Classes, Key(u""), {}, {}},
        ChangeCase{"RemovedMeanwhileAndUntouchedInTheCopyStaysRemoved",
                   Classes,
                   Classes,
                   [](HKEY key) {
                       RegDeleteTreeW(key, L"A");
                       RegDeleteKeyW(key, L"A");
                   },
                   {}},
        ChangeCase{"AddedMeanwhileStays",
                   Classes,
                   Key(u"", {}, {Key(u"A", {Value(u"v", 2)}, {Key(u"Deep")})}),
                   [](HKEY key) {
                       HKEY added = nullptr;
                       RegCreateKeyExW(key, L"C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &added,
                                       nullptr);
                       RegCloseKey(added);
                   },
                   {"\\A", "\\A:v=2", "\\A\\Deep", "\\C"}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
