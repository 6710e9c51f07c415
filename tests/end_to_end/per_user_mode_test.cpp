// comenrol /user on servers that register only machine-wide: what they write goes to the
// current user, and HKEY_LOCAL_MACHINE stays exactly as it was.

#include "clean_prefix.h"
#include "programs_under_test.h"
#include "sample_keys.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const std::wstring FixtureValuesKey = L"Software\\Classes\\ComenrolFixture.Values";
const std::wstring FixtureThroughRootKey = L"Software\\Classes\\ComenrolFixture.ThroughRoot";
const std::wstring JscriptClassKey =
    L"Software\\Classes\\CLSID\\{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}";

// Written by the fixture's other-program action. It has to outlive the tool's runs, so the test
// removes it itself.
const std::wstring OtherProgramKey = L"Software\\Classes\\ComenrolFixture.OtherProgram";

// Takes its snapshots on construction and compares HKEY_LOCAL_MACHINE after each case.
// HKEY_CURRENT_USER is left out of that comparison, since SetUp itself writes to it.
class PerUserMode : public testing::Test {
protected:
    // The user's own classes, as a profile holds them, which no run may change.
    void SetUp() override {
        // Written once before_ has been taken, which does no harm, as only its machine half is
        // compared. RoundTrip takes its user snapshot after this, so a run that touched these keys
        // would show there.
        ASSERT_EQ(WriteString(HKEY_CURRENT_USER, L"Software\\Classes\\.comenrol-own", L"",
                              L"ComenrolOwn.File"),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            WriteString(HKEY_CURRENT_USER, L"Software\\Classes\\.comenrol-own\\OpenWithProgids",
                        L"ComenrolOwn.File", L""),
            ERROR_SUCCESS);
        ASSERT_EQ(WriteString(HKEY_CURRENT_USER, L"Software\\Classes\\ComenrolOwn.File\\shell", L"",
                              L"open"),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT has ended the body early, so a failed case is still
        // checked for what it left.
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
    // The parent that the user's classes share has to survive the removal of one of them.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID"));
}

// The server writes classes and vendor keys in one run: the classes are kept for the user, the
// vendor keys are dropped and named, and status 7 tells this from a run that had nothing to drop.
TEST_F(PerUserMode, NamesWhatWasNotAClassAndEndsWithStatusSeven) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    const ChildResult result = RunComenrol("/user", server);
    EXPECT_TRUE(ExitedWith(result, 7));
    EXPECT_EQ(result.standardOutput, "");
    // Compared whole, so an extra line or another order of the keys fails too.
    EXPECT_EQ(result.standardError, VendorKeysNotKept);
    // Characters of several scripts have to arrive unchanged: two German letters, two Japanese
    // characters and the euro sign.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, FixtureValuesKey, L"Text"),
              L"Gr\u00fc\u00dfe \u65e5\u672c \u20ac");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, FixtureThroughRootKey, L""),
              L"through HKEY_CLASSES_ROOT");
    // A dropped key must not turn up under the user's Software key instead.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\ComenrolFixture Vendor"));

    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureThroughRootKey));
}

TEST_F(PerUserMode, ServerWritingOnlyClassesEndsWithStatusZero) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    // The same fixture without its vendor keys: nothing is dropped, so the status is 0 and not 7.
    const ChildResult result =
        RunComenrol("/user", server, {{"COMENROL_FIXTURE_ACTION", "classes-only"}});
    EXPECT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(Printed(result), "");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey + L"\\Empty subkey"));
    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
}

// This server comes with Wine, so the redirection is also tried on registration code that was not
// written as a fixture.
TEST_F(PerUserMode, RegistersWinesJscriptForTheUser) {
    const std::wstring server = SystemPath(L"jscript.dll");
    ASSERT_TRUE(ExitedWith(RunComenrol("/user", server), 0));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, JscriptClassKey + L"\\InprocServer32"));
    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, JscriptClassKey));
}

const std::wstring AtlStyleProgIdKey = L"Software\\Classes\\ComenrolFixture.AtlStyle";
const std::wstring AtlStyleClassKey =
    L"Software\\Classes\\CLSID\\{5B0E6C1D-3A0F-4C55-9E1B-7D2A6F4C8E31}";

// The options for one way in and the matching way out; both have to lead the server to the same
// keys.
struct AtlStyleCase {
    const char* name;
    const char* install;
    const char* uninstall;
};

// With "user" the server maps HKEY_CLASSES_ROOT to the user's classes itself; without it, it
// writes HKEY_CLASSES_ROOT, which only the tool's redirection keeps from the machine.
const AtlStyleCase AtlStyleCases[] = {
    {"ItsOwnPerUserPath", "/user /n /i:user", "/user /u /n /i:user"},
    {"ItsMachineWidePath", "/user /n /i", "/u /i /n /user"},
};

class AtlStyleInstall : public PerUserMode, public testing::WithParamInterface<AtlStyleCase> {};

// Both cases share these checks, so the server's own mapping and the tool's redirection have to
// end at the same keys. The second case also gives its options in another order when it removes
// than when it installs.
TEST_P(AtlStyleInstall, RegistersForTheUserAndUnregisters) {
    const std::wstring server = ServerPath(AtlStyleFixtureFileName.c_str());
    const ChildResult installed = RunComenrol(GetParam().install, server);
    ASSERT_TRUE(ExitedWith(installed, 0));
    EXPECT_EQ(Printed(installed), "");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, AtlStyleProgIdKey + L"\\CLSID", L""),
              L"{5B0E6C1D-3A0F-4C55-9E1B-7D2A6F4C8E31}");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, AtlStyleClassKey + L"\\InprocServer32", L""), server);

    const ChildResult uninstalled = RunComenrol(GetParam().uninstall, server);
    ASSERT_TRUE(ExitedWith(uninstalled, 0));
    EXPECT_EQ(Printed(uninstalled), "");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, AtlStyleProgIdKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, AtlStyleClassKey));
}

INSTANTIATE_TEST_SUITE_P(Servers, AtlStyleInstall, testing::ValuesIn(AtlStyleCases),
                         [](const testing::TestParamInfo<AtlStyleCase>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(PerUserMode, FaultInTheServerLeavesNoScratchKey) {
    // The tool outlives the fault: it reports the access violation on standard output and ends
    // with 6. That no scratch key is left is checked in TearDown.
    const ChildResult result = RunComenrol("/user", ServerPath(L"fixture_machine.dll"),
                                           {{"COMENROL_FIXTURE_ACTION", "read-null"}});
    EXPECT_TRUE(ExitedWith(result, 6));
    EXPECT_NE(result.standardOutput.find("Access violation"), std::string::npos) << Printed(result);
}

struct RoundTripCase {
    const char* name;
    // Empty for Wine's jscript.dll, whose path is looked up when the test runs.
    std::wstring server;
    const char* fixtureAction;
    // 7 where the server also writes vendor keys, which are dropped; the removal has to end with 0
    // whatever stands here.
    DWORD registerStatus;
};

// Each server registered and unregistered again; the sample and the registry fixture delete
// through HKLM\Software\Classes.
const RoundTripCase RoundTripCases[] = {
    {"MachineOnlySample", SampleMachineServerFileName, "", 0},
    {"RegistryFixture", RegistryFixtureFileName, "", 7},
    {"RegistryFixtureClassesOnly", RegistryFixtureFileName, "classes-only", 0},
    {"WinesJscript", L"", "", 0},
};

class RoundTrip : public PerUserMode, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, UnregisteringLeavesTheUserAsBeforeRegistering) {
    const std::wstring server = GetParam().server.empty() ? SystemPath(L"jscript.dll")
                                                          : ServerPath(GetParam().server.c_str());
    const std::map<std::string, std::string> environment = {
        {"COMENROL_FIXTURE_ACTION", GetParam().fixtureAction}};
    // Taken here and not in the fixture's constructor, so that the classes SetUp wrote are part of
    // both sides.
    const RegistrySnapshot before = TakeRegistrySnapshot(HKEY_CURRENT_USER);
    ASSERT_TRUE(ExitedWith(RunComenrol("/user", server, environment), GetParam().registerStatus));
    // Without this a run that registered nothing would pass the comparison at the end.
    EXPECT_NE(SnapshotDifferences(before, TakeRegistrySnapshot(HKEY_CURRENT_USER)), "");
    const ChildResult removal = RunComenrol("/u /user", server, environment);
    ASSERT_TRUE(ExitedWith(removal, 0));
    EXPECT_EQ(Printed(removal), "");
    EXPECT_EQ(SnapshotDifferences(before, TakeRegistrySnapshot(HKEY_CURRENT_USER)), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, RoundTrip, testing::ValuesIn(RoundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.name);
                         });

// The fixture's action stands in for another program that writes to the user's classes while the
// tool runs. The tool has to keep those values, though they appear during its run, and on /u
// remove only what was registered.
TEST_F(PerUserMode, KeepsWhatAnotherProgramWroteIntoTheUsersClassesMeanwhile) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    const std::map<std::string, std::string> environment = {
        {"COMENROL_FIXTURE_ACTION", "other-program"}};
    ASSERT_TRUE(ExitedWith(RunComenrol("/user", server, environment), 7));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, OtherProgramKey, L"DllRegisterServer"), L"written");
    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server, environment), 0));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey));
    // The values are named after entry points: the first run leaves DllRegisterServer, and the
    // removal adds DllUnregisterServer without taking the first one away.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, OtherProgramKey, L"DllRegisterServer"), L"written");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, OtherProgramKey, L"DllUnregisterServer"), L"written");
    // The tool is meant to leave this key, so without this it would stay in the prefix for later
    // cases.
    EXPECT_EQ(DeleteTree(HKEY_CURRENT_USER, OtherProgramKey), ERROR_SUCCESS);
}

struct UnfinishedCase {
    const char* name;
    const char* fixtureAction;
    // A failure outranks the 7 for dropped keys: the machine keys are still named, yet the status
    // is 5 or 6.
    DWORD status;
};

const UnfinishedCase UnfinishedCases[] = {
    {"FailureStatus", "fail-after-writing", 5},
    {"Fault", "fault-after-writing", 6},
};

class UnfinishedRegistration : public PerUserMode,
                               public testing::WithParamInterface<UnfinishedCase> {};

// The server wrote its classes through both roots before it failed: either way they stay, as
// they would without /user, and its machine keys are named and dropped all the same.
TEST_P(UnfinishedRegistration, KeepsTheClassesWrittenThroughEitherRoot) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    const ChildResult result =
        RunComenrol("/user", server, {{"COMENROL_FIXTURE_ACTION", GetParam().fixtureAction}});
    EXPECT_TRUE(ExitedWith(result, GetParam().status));
    // Searched for and not compared whole, which leaves room for lines about the failure itself.
    EXPECT_NE(result.standardError.find(VendorKeysNotKept), std::string::npos) << Printed(result);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, FixtureValuesKey, L"Text"),
              L"Gr\u00fc\u00dfe \u65e5\u672c \u20ac");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, FixtureThroughRootKey, L""),
              L"through HKEY_CLASSES_ROOT");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\ComenrolFixture Vendor"));
    // Runs without the failing action, to show that the classes a failed run left can still be
    // unregistered.
    ASSERT_TRUE(ExitedWith(RunComenrol("/u /user", server), 0));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureThroughRootKey));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, UnfinishedRegistration, testing::ValuesIn(UnfinishedCases),
                         [](const testing::TestParamInfo<UnfinishedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PerUserMode, UnregistrationThatCreatesAMachineKeyNamesItAndEndsWithStatusSeven) {
    const std::wstring server = ServerPath(RegistryFixtureFileName.c_str());
    // Registers classes alone with status 0, so the vendor key named below can only come from the
    // removal.
    ASSERT_TRUE(
        ExitedWith(RunComenrol("/user", server, {{"COMENROL_FIXTURE_ACTION", "classes-only"}}), 0));
    const ChildResult removal = RunComenrol(
        "/u /user", server, {{"COMENROL_FIXTURE_ACTION", "unregister-leaves-vendor-key"}});
    EXPECT_TRUE(ExitedWith(removal, 7));
    EXPECT_EQ(removal.standardOutput, "");
    // Settings is named here as a created key, whereas VendorKeysNotKept names it for the values
    // written to it.
    EXPECT_EQ(removal.standardError,
              "comenrol: not kept, a key the server created for the whole machine: "
              "HKEY_LOCAL_MACHINE\\Software\\ComenrolFixture Vendor\\Settings\r\n");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, FixtureValuesKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\ComenrolFixture Vendor"));
}

}  // namespace
