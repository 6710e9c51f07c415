// /capture: and /user on a server that makes registry links, names a .reg file cannot hold, or
// runs after a run that left its scratch key: nothing outside the scratch is read or deleted
// through a link, nothing is bent, and no scratch key is left.

#include "clean_prefix.h"
#include "file_contents.h"
#include "programs_under_test.h"
#include "registry_key.h"
#include "temporary_directory.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace {

const std::wstring HostileFixtureFileName = L"fixture_hostile_registry.dll";
const std::wstring TargetKey = L"Software\\ComenrolFixture Target";
const std::wstring UserClasses = L"Software\\Classes";

// Deletes a key the tests made, a link as the link itself.
void DeleteAsItself(HKEY root, const std::wstring& path) {
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    const auto deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    RegistryKey key;
    if (RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE,
                      key.Receive()) == ERROR_SUCCESS) {
        deleteKey(key.Get());
    }
}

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
            DeleteAsItself(HKEY_CURRENT_USER, UserClasses + L"\\" + written + L"\\Loop");
            DeleteTree(HKEY_CURRENT_USER, UserClasses + L"\\" + written);
        }
        const MachineAndUser after;
        EXPECT_EQ(SnapshotDifferences(before_.machine, after.machine), "")
            << "HKEY_LOCAL_MACHINE changed";
        EXPECT_EQ(SnapshotDifferences(before_.user, after.user), "")
            << "HKEY_CURRENT_USER changed";
        EXPECT_EQ(SnapshotDifferences(users_, TakeRegistrySnapshot(HKEY_USERS)), "")
            << "HKEY_USERS changed";
    }

    ChildResult Run(const std::string& options, const std::string& action) const {
        return RunComenrol(options, ServerPath(HostileFixtureFileName.c_str()),
                           {{"COMENROL_FIXTURE_ACTION", action}});
    }

    std::string File() const { return directory_.PathOf("captured keys.reg"); }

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
     ValueNameRefused + "\"a<U+000D>b\" of HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Plain"},
    {"ValueNameWithALineFeed", "value-name-lf", "",
     ValueNameRefused + "\"a<U+000A>b\" of HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Plain"},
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

struct LinkForTheUserCase {
    const char* name;
    const char* action;
    std::string link;
    // A plain key the server wrote beside the link, which is merged.
    std::wstring merged;
};

const LinkForTheUserCase LinkForTheUserCases[] = {
    {"LinkToAKeyOfTheUsers", "link-to-user", "Software\\Classes\\ComenrolFixture.Link",
     L"ComenrolFixture.Plain"},
    {"LinkToItsOwnParent", "link-cycle", "Software\\Classes\\ComenrolFixture.Cycle\\Loop",
     L"ComenrolFixture.Cycle"},
};

class LinkForTheUser : public HostileServer,
                       public testing::WithParamInterface<LinkForTheUserCase> {};

TEST_P(LinkForTheUser, IsNamedAndNotMergedAndTheRestIs) {
    const ChildResult result = Run("/user", GetParam().action);
    EXPECT_TRUE(ExitedWith(result, 7));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "comenrol: not kept, the server made a registry link: HKEY_LOCAL_MACHINE\\" +
                  GetParam().link + "\r\n");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, UserClasses + L"\\" + GetParam().merged));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, UserClasses + L"\\ComenrolFixture.Plain", L""),
              L"plain");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UserClasses + L"\\ComenrolFixture.Link"));
    RegistryKey loop;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER,
                            (UserClasses + L"\\ComenrolFixture.Cycle\\Loop").c_str(),
                            REG_OPTION_OPEN_LINK, KEY_READ, loop.Receive()),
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

// \Registry\User\<the user's SID>\key, the kernel's name of a key of the user's.
std::wstring KernelNameOfTheUsersKey(const std::wstring& key) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    std::vector<BYTE> user(256);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
    CloseHandle(token);
    wchar_t* sid = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
    const std::wstring name = L"\\Registry\\User\\" + std::wstring(sid) + L"\\" + key;
    LocalFree(sid);
    return name;
}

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
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, Software(live), L"Running", L"still"),
              ERROR_SUCCESS);
    // The link a killed run's server made, pointing at the user's key.
    {
        RegistryKey link;
        const std::wstring target = KernelNameOfTheUsersKey(TargetKey);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Software(reused + L"\\ToTarget").c_str(), 0,
                                  nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, nullptr,
                                  link.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(link.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                                 reinterpret_cast<const BYTE*>(target.data()),
                                 static_cast<DWORD>(target.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    const ChildResult result = Run(GetParam() == std::string("/capture:")
                                       ? "/capture:\"" + File() + "\""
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

}  // namespace
