// /capture: and /user on a server that makes registry links, names a .reg file cannot hold, or
// runs after a run that left its scratch key: nothing outside the scratch is read or deleted
// through a link, nothing is bent, and no scratch key is left.

#include "clean_prefix.h"
#include "file_contents.h"
#include "platform/unique_handle.h"
#include "programs_under_test.h"
#include "registry_key.h"
#include "registry_links.h"
#include "temporary_directory.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const std::wstring HostileFixtureFileName = L"fixture_hostile_registry.dll";
const std::wstring TargetKey = L"Software\\ComenrolFixture Target";
const std::wstring UserClasses = L"Software\\Classes";

// The key of the user's that a link points to: it must keep all its values whatever runs.
class UsersLinkTarget {
public:
    UsersLinkTarget() {
        // Made by the first /user run when missing; here already, so that only what the server
        // writes makes a difference.
        WriteString(HKEY_CURRENT_USER, UserClasses + L"\\ComenrolFixture.Plain", L"", L"");
        DeleteTree(HKEY_CURRENT_USER, UserClasses + L"\\ComenrolFixture.Plain");
        WriteString(HKEY_CURRENT_USER, TargetKey, L"", L"the user's own");
        WriteString(HKEY_CURRENT_USER, TargetKey, L"Second", L"kept too");
        WriteString(HKEY_CURRENT_USER, TargetKey + L"\\Below", L"", L"and below");
    }
    UsersLinkTarget(const UsersLinkTarget&) = delete;
    UsersLinkTarget& operator=(const UsersLinkTarget&) = delete;
    ~UsersLinkTarget() { DeleteTree(HKEY_CURRENT_USER, TargetKey); }

    static void ExpectIntact() {
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, TargetKey, L""), L"the user's own");
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, TargetKey, L"Second"), L"kept too");
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, TargetKey + L"\\Below", L""), L"and below");
    }
};

class HostileServer : public testing::Test {
protected:
    void TearDown() override {
        UsersLinkTarget::ExpectIntact();
        EXPECT_EQ(ScratchKeysLeft(), std::vector<std::wstring>{});
        for (const wchar_t* written : {L"ComenrolFixture.Plain", L"ComenrolFixture.Cycle"}) {
            DeleteKeyAsItself(HKEY_CURRENT_USER, UserClasses + L"\\" + written + L"\\Loop");
            DeleteTree(HKEY_CURRENT_USER, UserClasses + L"\\" + written);
        }
        DeleteKeyAsItself(HKEY_CURRENT_USER, UserClasses + L"\\ComenrolFixture.Link");
        const MachineAndUser after;
        EXPECT_EQ(SnapshotDifferences(before_.machine, after.machine), "")
            << "HKEY_LOCAL_MACHINE changed";
        EXPECT_EQ(SnapshotDifferences(before_.user, after.user), "") << "HKEY_CURRENT_USER changed";
        EXPECT_EQ(SnapshotDifferences(users_, TakeRegistrySnapshot(HKEY_USERS)), "")
            << "HKEY_USERS changed";
    }

    // By its full path, from a folder that is not the server's.
    ChildResult Run(const std::string& options, const std::string& action) const {
        ChildLaunch launch;
        launch.commandLine = '"' + Narrow(ToolPath()) + "\" " + options + " \"" +
                             Narrow(ServerPath(HostileFixtureFileName.c_str())) + '"';
        launch.workingDirectory = Folder();
        launch.environment = {{"COMENROL_FIXTURE_ACTION", action}};
        return RunChild(launch);
    }

    std::string File() const { return directory_.PathOf("captured keys.reg"); }
    // The current folder of the runs, which is not the server's.
    const std::string& Folder() const { return directory_.Path(); }

private:
    UsersLinkTarget target_;
    TemporaryDirectory directory_{"comenrol hostile"};
    MachineAndUser before_;
    RegistrySnapshot users_ = TakeRegistrySnapshot(HKEY_USERS);
};

struct RefusedCase {
    const char* name;
    const char* action;
    const char* options;
    std::string line;
};

const std::string LinkRefused =
    "comenrol: nothing captured, the server made a registry link, which a .reg file cannot "
    "hold: ";
const std::string KeyNameRefused =
    "comenrol: nothing captured, a .reg file cannot hold the name of the key ";
const std::string ValueNameRefused =
    "comenrol: nothing captured, a .reg file cannot hold the name of the value ";
// The server's key name holds backslashes too, so the name refused ends where they begin.
const std::string Injected = "[HKEY_CURRENT_USER";

const RefusedCase RefusedCases[] = {
    {"LinkToAKeyOfTheUsers", "link-to-user", "",
     LinkRefused + "HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Link"},
    {"LinkToAKeyOfTheUsersForTheUser", "link-to-user", "/user",
     LinkRefused + "HKEY_CURRENT_USER\\Software\\Classes\\ComenrolFixture.Link"},
    {"LinkToItsOwnParent", "link-cycle", "",
     LinkRefused + "HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Cycle\\Loop"},
    {"LinkToItsOwnParentThroughTheClassesRoot", "root-link-cycle", "",
     LinkRefused + "HKEY_CLASSES_ROOT\\ComenrolFixture.Cycle\\Loop"},
    {"KeyNameThatWouldInjectKeys", "key-name-crlf", "",
     KeyNameRefused + "HKEY_LOCAL_MACHINE\\Software\\Classes\\k]<U+000D><U+000A>" + Injected},
    {"KeyNameThatWouldInjectKeysForTheUser", "key-name-crlf", "/user",
     KeyNameRefused + "HKEY_CURRENT_USER\\Software\\Classes\\k]<U+000D><U+000A>" + Injected},
    {"ValueNameWithACarriageReturn", "value-name-cr", "",
     ValueNameRefused +
         "\"a<U+000D>b\" of HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Plain"},
    {"ValueNameWithALineFeed", "value-name-lf", "",
     ValueNameRefused +
         "\"a<U+000A>b\" of HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Plain"},
};

class RefusedCapture : public HostileServer, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCapture, EndsWithALineNamingTheKeyAndNoFile) {
    const ChildResult result =
        Run("/capture:\"" + File() + "\" " + GetParam().options, GetParam().action);
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, GetParam().line + "\r\n");
    EXPECT_FALSE(FileExists(File()));
}

INSTANTIATE_TEST_SUITE_P(Servers, RefusedCapture, testing::ValuesIn(RefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// What /user does not keep is named a line a key, a line end in a name shown by its number: the
// raw name would start a line without the tool's prefix.
const std::string MachineKeysNotKept =
    "comenrol: not kept, a key the server created for the whole machine: "
    "HKEY_LOCAL_MACHINE\\Software\\Comenrol<U+000A>Fixture\\Cache\r\n"
    "comenrol: not kept, values the server wrote for the whole machine: "
    "HKEY_LOCAL_MACHINE\\Software\\Comenrol<U+000A>Fixture\\Settings\r\n";

struct PerUserRunCase {
    const char* name;
    bool capture;  // /capture:FILE /user, else /user
};

class MachineKeysWithALineFeed : public HostileServer,
                                 public testing::WithParamInterface<PerUserRunCase> {};

TEST_P(MachineKeysWithALineFeed, AreNamedOneLineEach) {
    const ChildResult result =
        Run(GetParam().capture ? "/capture:\"" + File() + "\" /user" : "/user", "machine-key-lf");
    EXPECT_TRUE(ExitedWith(result, 7));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, MachineKeysNotKept);
}

INSTANTIATE_TEST_SUITE_P(Servers, MachineKeysWithALineFeed,
                         testing::Values(PerUserRunCase{"User", false},
                                         PerUserRunCase{"CaptureForUser", true}),
                         [](const testing::TestParamInfo<PerUserRunCase>& info) {
                             return std::string(info.param.name);
                         });

struct LinkForTheUserCase {
    const char* name;
    const char* action;
    // Where the link lands, below the user's classes.
    std::wstring link;
};

const LinkForTheUserCase LinkForTheUserCases[] = {
    {"LinkToAKeyOfTheUsers", "link-to-user", L"ComenrolFixture.Link"},
    {"LinkToItsOwnParent", "link-cycle", L"ComenrolFixture.Cycle\\Loop"},
};

class LinkForTheUser : public HostileServer,
                       public testing::WithParamInterface<LinkForTheUserCase> {};

// HKLM\Software\Classes is the user's classes under /user, as HKEY_CLASSES_ROOT is: a link made
// there lands in them like any key, and no run follows it or removes it.
TEST_P(LinkForTheUser, LandsInTheUsersClassesAsThroughTheClassesRoot) {
    const ChildResult result = Run("/user", GetParam().action);
    EXPECT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(Printed(result), "");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, UserClasses + L"\\ComenrolFixture.Plain", L""),
              L"plain");
    const std::wstring link = UserClasses + L"\\" + GetParam().link;
    for (const char* options : {"/user", "/u /user"}) {
        const ChildResult later = Run(options, "");
        EXPECT_TRUE(ExitedWith(later, 0)) << options;
        EXPECT_EQ(Printed(later), "") << options;
    }
    RegistryKey stillThere;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, link.c_str(), REG_OPTION_OPEN_LINK, KEY_READ,
                            stillThere.Receive()),
              ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Servers, LinkForTheUser, testing::ValuesIn(LinkForTheUserCases),
                         [](const testing::TestParamInfo<LinkForTheUserCase>& info) {
                             return std::string(info.param.name);
                         });

// Through HKEY_CLASSES_ROOT, which /user sends to the user's classes themselves, the cycle
// lands there; every later run reads those classes and must neither follow it nor remove it.
TEST_F(HostileServer, CycleInTheUsersClassesFailsNoLaterRun) {
    ASSERT_TRUE(ExitedWith(Run("/user", "root-link-cycle"), 0));
    const std::wstring loop = UserClasses + L"\\ComenrolFixture.Cycle\\Loop";
    RegistryKey link;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, loop.c_str(), REG_OPTION_OPEN_LINK, KEY_READ,
                            link.Receive()),
              ERROR_SUCCESS);
    for (const char* options : {"/user", "/u /user"}) {
        const ChildResult later = Run(options, "");
        EXPECT_TRUE(ExitedWith(later, 0)) << options;
        EXPECT_EQ(Printed(later), "") << options;
    }
    const ChildResult capture = Run("/capture:\"" + File() + "\" /user", "");
    EXPECT_TRUE(ExitedWith(capture, 0));
    EXPECT_TRUE(FileExists(File()));
    RegistryKey stillThere;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, loop.c_str(), REG_OPTION_OPEN_LINK, KEY_READ,
                            stillThere.Receive()),
              ERROR_SUCCESS);
}

// What a killed run leaves: its scratch key, here with a link in it to a key of the user's.
class LeftScratchKeys : public HostileServer, public testing::WithParamInterface<const char*> {
protected:
    static std::wstring Software(const std::wstring& key) { return L"Software\\" + key; }
};

std::uint64_t StartTimeOfThisProcess() {
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return static_cast<std::uint64_t>(creation.dwHighDateTime) << 32 | creation.dwLowDateTime;
}

TEST_P(LeftScratchKeys, OfEndedRunsAreRemovedByTheNextRunAndALiveRunsStays) {
    const std::wstring pid = std::to_wstring(GetCurrentProcessId());
    // This process id with another start time: a process that has ended, its id now reused.
    const std::wstring reused = L"comenrol scratch " + pid + L" 1";
    const std::wstring earlierVersion = L"comenrol scratch 4000000";
    const std::wstring live =
        L"comenrol scratch " + pid + L" " + std::to_wstring(StartTimeOfThisProcess());
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, Software(reused) + L"\\HKEY_LOCAL_MACHINE\\Software",
                          L"Left", L"by a killed run"),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, Software(earlierVersion), L"Left", L"long ago"),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, Software(live), L"Running", L"still"), ERROR_SUCCESS);
    // The link a killed run's server made, pointing at the user's key.
    {
        RegistryKey reusedKey;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Software(reused).c_str(), 0, KEY_ALL_ACCESS,
                                reusedKey.Receive()),
                  ERROR_SUCCESS);
        ASSERT_TRUE(MakeLink(reusedKey.Get(), L"ToTarget", KernelNameOfTheUsersKey(TargetKey)));
    }

    const ChildResult result =
        Run(GetParam() == std::string("/capture:") ? "/capture:\"" + File() + "\""
                                                   : std::string(GetParam()),
            "");
    EXPECT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(Printed(result), "");
    EXPECT_EQ(ScratchKeysLeft(), std::vector<std::wstring>{live});
    DeleteTree(HKEY_CURRENT_USER, Software(live));
}

INSTANTIATE_TEST_SUITE_P(Modes, LeftScratchKeys, testing::Values("/user", "/capture:"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[1] == 'u' ? "User" : "Capture");
                         });

TEST_F(HostileServer, ScratchKeyOfARunKilledMidwayIsRemovedByTheNextRun) {
    const std::wstring commandLine =
        L"\"" + ToolPath() + L"\" /user \"" + ServerPath(HostileFixtureFileName.c_str()) + L"\"";
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    SetEnvironmentVariableW(L"COMENROL_FIXTURE_ACTION", L"wait");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    const BOOL created = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, Widen(Folder()).c_str(), &startup, &started);
    SetEnvironmentVariableW(L"COMENROL_FIXTURE_ACTION", nullptr);
    ASSERT_TRUE(created);
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    // The server waits inside its entry point once it has written the scratch key.
    for (int tries = 0; tries < 300 && ScratchKeysLeft().empty(); ++tries) {
        Sleep(100);
    }
    ASSERT_TRUE(TerminateProcess(process.Get(), 1));
    WaitForSingleObject(process.Get(), INFINITE);
    ASSERT_EQ(ScratchKeysLeft().size(), 1u);

    const ChildResult next = Run("/user", "");
    EXPECT_TRUE(ExitedWith(next, 0));
    EXPECT_EQ(Printed(next), "");
}

}  // namespace
