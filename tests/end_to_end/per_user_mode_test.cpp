// comenrol /user on servers that register only machine-wide: what they write goes to the
// current user, and HKEY_LOCAL_MACHINE stays exactly as it was.

#include "clean_prefix.h"
#include "programs_under_test.h"
#include "sample_keys.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring FixtureValuesKey = L"Software\\Classes\\ComenrolFixture.Values";
const std::wstring FixtureThroughRootKey = L"Software\\Classes\\ComenrolFixture.ThroughRoot";
const std::wstring JscriptClassKey =
    L"Software\\Classes\\CLSID\\{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}";

class PerUserMode : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(ScratchKeysLeft(), std::vector<std::wstring>{});
        const std::string changed = SnapshotDifferences(before_.machine, MachineAndUser().machine);
        EXPECT_EQ(changed, "") << "HKEY_LOCAL_MACHINE changed";
    }

private:
    MachineAndUser before_;
};

TEST_F(PerUserMode, RegistersTheMachineOnlySampleForTheUserAndUnregistersIt) {
    const std::wstring server = ServerPath(SampleMachineServerFileName.c_str());
    ASSERT_TRUE(ExitedWith(RunComenrol("/user", server), 0));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, SampleClassKey + L"\\InprocServer32", L""), server);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, SampleIndependentProgIdKey + L"\\CurVer", L""),
              L"Comenrol.Sample.1");

    const ChildResult removal = RunComenrol("/u /user", server);
    ASSERT_TRUE(ExitedWith(removal, 0));
    EXPECT_EQ(Printed(removal), "");
    for (const std::wstring& key : SampleTopKeys) {
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key)) << Narrow(key);
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID"));
}

TEST_F(PerUserMode, NamesWhatWasNotAClassAndEndsWithStatusSeven) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    const ChildResult result = RunComenrol("/user", server);
    EXPECT_TRUE(ExitedWith(result, 7));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "comenrol: not kept, the server wrote it for the whole machine: "
              "HKEY_LOCAL_MACHINE\\Software\\ComenrolFixture Vendor\r\n");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, FixtureValuesKey, L"Text"),
              L"Gr\u00fc\u00dfe \u65e5\u672c \u20ac");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, FixtureThroughRootKey, L""),
              L"through HKEY_CLASSES_ROOT");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\ComenrolFixture Vendor"));

    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureThroughRootKey));
}

TEST_F(PerUserMode, ServerWritingOnlyClassesEndsWithStatusZero) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    const ChildResult result =
        RunComenrol("/user", server, {{"COMENROL_FIXTURE_ACTION", "classes-only"}});
    EXPECT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(Printed(result), "");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey + L"\\Empty subkey"));
    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
}

TEST_F(PerUserMode, RegistersWinesJscriptForTheUser) {
    const std::wstring server = SystemPath(L"jscript.dll");
    ASSERT_TRUE(ExitedWith(RunComenrol("/user", server), 0));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, JscriptClassKey + L"\\InprocServer32"));
    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, JscriptClassKey));
}

TEST_F(PerUserMode, FaultInTheServerLeavesNoScratchKey) {
    const ChildResult result = RunComenrol("/user", ServerPath(L"fixture_machine.dll"),
                                           {{"COMENROL_FIXTURE_ACTION", "read-null"}});
    EXPECT_TRUE(ExitedWith(result, 6));
    EXPECT_NE(result.standardOutput.find("Access violation"), std::string::npos) << Printed(result);
}

}  // namespace
