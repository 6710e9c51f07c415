// comenrol /r and /u on the two builds of the sample server, checked in the registry.

#include "exclusive_sample_registry.h"
#include "programs_under_test.h"
#include "sample_keys.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SampleServer {
    const char* name;
    const wchar_t* fileName;
    HKEY hive;       // where the entry point comenrol picks writes
    HKEY otherHive;  // where nothing may appear
};

const SampleServer SampleServers[] = {
    // Exports both pairs: comenrol takes the per-user one.
    {"PerUserPair", L"comenrol_sample.dll", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
    // Exports the machine-wide pair only: comenrol falls back to it.
    {"MachineWidePairOnly", L"comenrol_sample_machine.dll", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER},
};

// What others may keep beside the sample's own entries, in keys the sample writes or below them.
const RegistryValue ForeignValues[] = {
    {SampleClassKey, L"AppID", L"{00000000-0000-0000-0000-0000000000AA}"},
    {SampleClassKey + L"\\InprocServer32", L"ForeignValue", L"kept"},
    {SampleClassKey + L"\\Implemented Categories\\{00000000-0000-0000-0000-0000000000BB}", L"",
     L"kept"},
};

class SampleRegistration : public testing::TestWithParam<SampleServer> {
protected:
    void SetUp() override {
        ASSERT_TRUE(exclusive_.Held());
        DeleteSampleKeys(HKEY_CURRENT_USER);
        DeleteSampleKeys(HKEY_LOCAL_MACHINE);
    }

    void TearDown() override {
        DeleteSampleKeys(HKEY_CURRENT_USER);
        DeleteSampleKeys(HKEY_LOCAL_MACHINE);
    }

    std::wstring ServerPath() const { return ::ServerPath(GetParam().fileName); }
    ChildResult Register() const { return RunComenrol("/r", ServerPath()); }
    ChildResult Unregister() const { return RunComenrol("/u", ServerPath()); }

    void AddForeignValues() const {
        for (const RegistryValue& value : ForeignValues) {
            ASSERT_EQ(WriteString(GetParam().hive, value.key, value.name, value.data),
                      ERROR_SUCCESS);
        }
    }

    void ExpectForeignValuesKept() const {
        for (const RegistryValue& value : ForeignValues) {
            EXPECT_EQ(ReadString(GetParam().hive, value.key, value.name), value.data)
                << Narrow(value.key) << " value \"" << Narrow(value.name) << '"';
        }
    }

    // Gone except where a foreign value still needs the key.
    void ExpectOwnValuesGone() const {
        for (const RegistryValue& value : RegisteredValues(ServerPath())) {
            EXPECT_EQ(ReadString(GetParam().hive, value.key, value.name), std::nullopt)
                << Narrow(value.key) << " value \"" << Narrow(value.name) << '"';
        }
        for (const wchar_t* emptied : {L"\\ProgID", L"\\VersionIndependentProgID"}) {
            EXPECT_FALSE(KeyExists(GetParam().hive, SampleClassKey + emptied)) << Narrow(emptied);
        }
        EXPECT_FALSE(KeyExists(GetParam().hive, SampleProgIdKey));
        EXPECT_FALSE(KeyExists(GetParam().hive, SampleIndependentProgIdKey));
    }

private:
    ExclusiveSampleRegistry exclusive_;
};

TEST_P(SampleRegistration, WritesEveryKeyAndValueOfTheClassInItsHive) {
    ASSERT_TRUE(Succeeded(Register()));
    for (const RegistryValue& value : RegisteredValues(ServerPath())) {
        EXPECT_EQ(ReadString(GetParam().hive, value.key, value.name), value.data)
            << Narrow(value.key) << " value \"" << Narrow(value.name) << '"';
    }
}

TEST_P(SampleRegistration, WritesNothingInTheOtherHive) {
    ASSERT_TRUE(Succeeded(Register()));
    for (const std::wstring& key : SampleTopKeys) {
        EXPECT_FALSE(KeyExists(GetParam().otherHive, key)) << Narrow(key);
    }
}

TEST_P(SampleRegistration, UnregistrationRemovesEveryKeyAndKeepsTheSharedParent) {
    ASSERT_TRUE(Succeeded(Register()));
    ASSERT_TRUE(Succeeded(Unregister()));
    for (const std::wstring& key : SampleTopKeys) {
        EXPECT_FALSE(KeyExists(GetParam().hive, key)) << Narrow(key);
    }
    EXPECT_TRUE(KeyExists(GetParam().hive, L"Software\\Classes\\CLSID"));
    EXPECT_TRUE(Succeeded(Unregister())) << "a second time, with nothing left to remove";
}

TEST_P(SampleRegistration, UnregistrationKeepsWhatOthersAddedToItsKeys) {
    ASSERT_TRUE(Succeeded(Register()));
    AddForeignValues();
    ASSERT_TRUE(Succeeded(Unregister()));
    ExpectForeignValuesKept();
    ExpectOwnValuesGone();
}

TEST_P(SampleRegistration, UnregisteringWhatIsNotRegisteredSucceedsAndKeepsOthersEntries) {
    AddForeignValues();
    ASSERT_TRUE(Succeeded(Unregister()));
    ExpectForeignValuesKept();
}

INSTANTIATE_TEST_SUITE_P(SampleServers, SampleRegistration, testing::ValuesIn(SampleServers),
                         [](const testing::TestParamInfo<SampleServer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
