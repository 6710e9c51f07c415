// Servers that try to get out of /user's and /capture:'s redirection, open the user's keys by
// the functions that find them by name, or end the process in the middle of a run: nothing under
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_USERS changes but what the mode keeps for the
// user, the status and the line say what happened, and no scratch key is left.

#include "clean_prefix.h"
#include "file_contents.h"
#include "program_directory.h"
#include "programs_under_test.h"
#include "registry_key.h"
#include "temporary_directory.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::wstring EscapingFixtureFileName = L"fixture_escaping.dll";

// One run of the server: how it is started and what has to come of it. The table below fills the
// fields by position, so a field added or moved means going through the whole table.
struct EscapeCase {
    const char* name;
    bool capture;
    const char* options;  // after /capture:FILE when capturing
    const char* action;   // COMENROL_FIXTURE_ACTION
    // 0 goes with an empty standardError, 7 with the line about what was not kept, 8 with the line
    // about the ended process.
    DWORD status;
    // With {server} for the server's path.
    std::string standardError;
    // Below HKEY_CURRENT_USER, each holding the default value the server gave it.
    std::vector<std::wstring> keptForTheUser;
    // Keys of the file, each with the default value the server gave it; none: no file.
    std::vector<std::wstring> captured;
};

// Named by their deepest keys, as every root is.
const std::string NotKept = "comenrol: not kept, values the server wrote for the whole machine: ";
// The cases complete this with the entry point, the server's path and one of the two endings
// below: a capture that was cut short leaves no file, while under plain /user the classes written
// so far stay.
const std::string Ended = "comenrol: the server ended the process during ";
const std::string NothingCaptured = "; nothing was captured and no file was written\r\n";
const std::string ClassesStay =
    "; the classes it wrote stay in the user's classes, what else it wrote for the machine was "
    "dropped\r\n";

// Where the user's classes are in the file, as HKEY_CURRENT_USER holds them.
const std::wstring OpenedUserClasses =
    L"[HKEY_CURRENT_USER\\Software\\Classes\\ComenrolFixture.OpenedClasses]\r\n@=\"escaped\"";

// The strings above are joined into these cases while the program starts, so they have to stay
// defined before the table. The /user captures that keep nothing list the file's header line as
// captured, because an empty list would make the test expect no file. The cases with /n expect the
// process to end in DllInstall, the other ended runs in DllRegisterServer.
const EscapeCase EscapeCases[] = {
    {"CaptureClassesRootUnmapped",
     true,
     "",
     "reset-classes-root",
     0,
     "",
     {},
     {L"[HKEY_CLASSES_ROOT\\ComenrolFixture.Escaped]\r\n@=\"escaped\""}},
    {"CaptureClassesRootUnmappedThroughLookup",
     true,
     "",
     "reset-classes-root-looked-up",
     0,
     "",
     {},
     {L"[HKEY_CLASSES_ROOT\\ComenrolFixture.Escaped]\r\n@=\"escaped\""}},
    {"CaptureClassesRootUnmappedInLibraryLoadedMeanwhile",
     true,
     "",
     "reset-classes-root-in-loaded-library",
     0,
     "",
     {},
     {L"[HKEY_CLASSES_ROOT\\ComenrolFixture.Escaped]\r\n@=\"escaped\""}},
    {"CaptureLocalMachineUnmapped",
     true,
     "",
     "reset-local-machine",
     0,
     "",
     {},
     {L"[HKEY_LOCAL_MACHINE\\Software\\Classes\\ComenrolFixture.Escaped]\r\n@=\"escaped\""}},
    {"CaptureCurrentUserUnmapped",
     true,
     "",
     "reset-current-user",
     0,
     "",
     {},
     {L"[HKEY_CURRENT_USER\\Software\\ComenrolFixture Escaped]\r\n@=\"escaped\""}},
    {"CaptureClassesRootUnmappedBeforeDllInstall",
     true,
     "/i",
     "reset-classes-root",
     0,
     "",
     {},
     {L"[HKEY_CLASSES_ROOT\\ComenrolFixture.Escaped]\r\n@=\"escaped\"",
      L"[HKEY_CLASSES_ROOT\\ComenrolFixture.Installed]\r\n@=\"installed\""}},
    {"CaptureCurrentConfig",
     true,
     "",
     "current-config",
     0,
     "",
     {},
     {L"[HKEY_CURRENT_CONFIG\\Software\\ComenrolFixture Config]\r\n@=\"escaped\""}},
    {"CaptureDefaultProfile",
     true,
     "",
     "default-profile",
     0,
     "",
     {},
     {L"[HKEY_USERS\\.DEFAULT\\Software\\ComenrolFixture Default]\r\n@=\"escaped\""}},
    {"CaptureCurrentUserOpened",
     true,
     "",
     "open-current-user",
     0,
     "",
     {},
     {L"[HKEY_CURRENT_USER\\Software\\ComenrolFixture Opened]\r\n@=\"escaped\""}},
    {"CaptureCurrentUserOpenedThroughLookup",
     true,
     "",
     "open-current-user-looked-up",
     0,
     "",
     {},
     {L"[HKEY_CURRENT_USER\\Software\\ComenrolFixture Opened]\r\n@=\"escaped\""}},
    {"CaptureUserClassesOpened",
     true,
     "",
     "open-user-classes",
     0,
     "",
     {},
     {OpenedUserClasses}},
    {"CaptureUserClassesOpenedThroughLookup",
     true,
     "",
     "open-user-classes-looked-up",
     0,
     "",
     {},
     {OpenedUserClasses}},
    {"CaptureForTheUserUserClassesOpened",
     true,
     "/user",
     "open-user-classes",
     0,
     "",
     {},
     {OpenedUserClasses}},
    {"CaptureForTheUserCurrentConfig",
     true,
     "/user",
     "current-config",
     7,
     NotKept + "HKEY_CURRENT_CONFIG\\Software\\ComenrolFixture Config\r\n",
     {},
     {L"Windows Registry Editor Version 5.00"}},
    {"CaptureForTheUserDefaultProfile",
     true,
     "/user",
     "default-profile",
     7,
     NotKept + "HKEY_USERS\\.DEFAULT\\Software\\ComenrolFixture Default\r\n",
     {},
     {L"Windows Registry Editor Version 5.00"}},
    {"CaptureExitProcess",
     true,
     "",
     "exit-process",
     8,
     Ended + "DllRegisterServer of '{server}'" + NothingCaptured,
     {},
     {}},
    {"CaptureTerminateProcess",
     true,
     "/user",
     "terminate-process",
     8,
     Ended + "DllRegisterServer of '{server}'" + NothingCaptured,
     {},
     {}},
    {"CaptureExitProcessInDllInstall",
     true,
     "/n /i:end",
     "exit-process",
     8,
     Ended + "DllInstall of '{server}'" + NothingCaptured,
     {},
     {}},
    {"UserClassesRootUnmapped",
     false,
     "/user",
     "reset-classes-root",
     0,
     "",
     {L"Software\\Classes\\ComenrolFixture.Escaped"},
     {}},
    {"UserLocalMachineUnmapped",
     false,
     "/user",
     "reset-local-machine",
     0,
     "",
     {L"Software\\Classes\\ComenrolFixture.Escaped"},
     {}},
    {"UserClassesRootUnmappedBeforeDllInstall",
     false,
     "/user /i",
     "reset-classes-root",
     0,
     "",
     {L"Software\\Classes\\ComenrolFixture.Escaped",
      L"Software\\Classes\\ComenrolFixture.Installed"},
     {}},
    {"UserCurrentConfig",
     false,
     "/user",
     "current-config",
     7,
     NotKept + "HKEY_CURRENT_CONFIG\\Software\\ComenrolFixture Config\r\n",
     {},
     {}},
    {"UserDefaultProfile",
     false,
     "/user",
     "default-profile",
     7,
     NotKept + "HKEY_USERS\\.DEFAULT\\Software\\ComenrolFixture Default\r\n",
     {},
     {}},
    {"UserCurrentUserOpened",
     false,
     "/user",
     "open-current-user",
     0,
     "",
     {L"Software\\ComenrolFixture Opened"},
     {}},
    {"UserUserClassesOpened",
     false,
     "/user",
     "open-user-classes",
     0,
     "",
     {L"Software\\Classes\\ComenrolFixture.OpenedClasses"},
     {}},
    {"UserExitProcess",
     false,
     "/user",
     "exit-process",
     8,
     Ended + "DllRegisterServer of '{server}'" + ClassesStay,
     {},
     {}},
    {"UserTerminateProcessInDllInstall",
     false,
     "/user /n /i:end",
     "terminate-process",
     8,
     Ended + "DllInstall of '{server}'" + ClassesStay,
     {},
     {}},
};

// The x86 build's fixture, or with COMENROL_TEST_SERVERS=x64 the x64 build's, which the tool
// hands to its twin.
std::wstring EscapingFixturePath() {
    char servers[8];
    // Gives the length without the terminator when the value fits, the size needed when it does
    // not, and 0 when the variable is unset.
    const DWORD length = GetEnvironmentVariableA("COMENROL_TEST_SERVERS", servers, sizeof servers);
    // x64 gives 3, which is below 8, so its three letters are compared. A value of 12 letters
    // gives 13 and counts as empty, as an unset variable does; both lead to the x86 fixture.
    if (std::string(servers, length < sizeof servers ? length : 0) != "x64") {
        return ServerPath(EscapingFixtureFileName.c_str());
    }
    wchar_t path[MAX_PATH];
    const std::wstring relative =
        Widen(ProgramDirectory() + "\\" + X64_SERVER_FOLDER) + L"\\" + EscapingFixtureFileName;
    // Makes the path absolute and resolves dot parts in it. The same text is given to the tool and
    // put into the expected line, so the two have to agree letter for letter.
    const DWORD full = GetFullPathNameW(relative.c_str(), MAX_PATH, path, nullptr);
    return std::wstring(path, full);
}

// Replaces the first placeholder only; a text without one, such as the empty one of a successful
// run, comes back unchanged. With the server C:\a.dll, "DllInstall of '{server}'" becomes
// "DllInstall of 'C:\a.dll'".
std::string WithServer(std::string text, const std::string& server) {
    const std::string placeholder = "{server}";
    if (const std::size_t at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), server);
    }
    return text;
}

// Takes its snapshots while it is constructed, before the test body runs the tool, and compares
// them in TearDown, after the body has removed what the mode was meant to keep. What still differs
// then got past the redirection or was left behind.
class EscapeAttempt : public testing::TestWithParam<EscapeCase> {
protected:
    void TearDown() override {
        // The initializer only stores its result, so it is judged here. Had the key been missing,
        // a /user run would have created it and the comparison below would fail for the wrong
        // reason.
        EXPECT_TRUE(userClassesMade_);
        EXPECT_EQ(ScratchKeysLeft(), std::vector<std::wstring>{});
        const MachineAndUser after;
        EXPECT_EQ(SnapshotDifferences(before_.machine, after.machine), "")
            << "HKEY_LOCAL_MACHINE changed";
        EXPECT_EQ(SnapshotDifferences(before_.user, after.user), "") << "HKEY_CURRENT_USER changed";
        // HKEY_CURRENT_USER shows a single profile; the cases that write to HKEY_USERS\.DEFAULT
        // need this wider comparison.
        EXPECT_EQ(SnapshotDifferences(usersBefore_, TakeRegistrySnapshot(HKEY_USERS)), "")
            << "HKEY_USERS changed";
    }

    std::string File() const { return directory_.PathOf("escaped keys.reg"); }

private:
    // A profile that has classes already, as users' do: /user creates the key otherwise.
    static bool UserClassesMade() {
        RegistryKey classes;
        return RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_READ,
                               nullptr, classes.Receive(), nullptr) == ERROR_SUCCESS;
    }

    // Members are initialized in the order of declaration: this one has to come before the
    // snapshots, or the key it creates would count as a change made by the server.
    bool userClassesMade_ = UserClassesMade();
    TemporaryDirectory directory_{"comenrol escape"};
    MachineAndUser before_;
    RegistrySnapshot usersBefore_ = TakeRegistrySnapshot(HKEY_USERS);
};

// Uses EXPECT and no ASSERT, so that a failed check does not skip the removal of the kept keys at
// the end, which TearDown relies on.
TEST_P(EscapeAttempt, StaysInsideTheModeAndSaysWhatHappened) {
    const EscapeCase& escape = GetParam();
    const std::wstring server = EscapingFixturePath();
    const std::string options =
        escape.capture ? "/capture:\"" + File() + "\" " + escape.options : escape.options;
    const ChildResult result =
        RunComenrol(options, server, {{"COMENROL_FIXTURE_ACTION", escape.action}});
    EXPECT_TRUE(ExitedWith(result, escape.status));
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, WithServer(escape.standardError, Narrow(server)));

    // A case that lists nothing captured expects no file either, which covers plain /user and the
    // captures the server ended.
    EXPECT_EQ(FileExists(File()), !escape.captured.empty());
    if (!escape.captured.empty()) {
        const std::string file = ReadWholeFile(File());
        for (const std::wstring& key : escape.captured) {
            // Drops the two bytes of the byte order mark, which stands only at the start of the
            // file. For a key the searched text runs on into the next line, so the default value
            // has to come straight below its key.
            EXPECT_NE(file.find(Utf16FileBytes(key).substr(2)), std::string::npos)
                << Narrow(key) << " is not in the file";
        }
        for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"}) {
            // With /user nothing may be captured under a machine-wide root, so the root's name may
            // not occur anywhere in the file. Without it these roots are what several cases look
            // for.
            if (std::string(escape.options).find("/user") != std::string::npos) {
                EXPECT_EQ(file.find(Utf16FileBytes(Widen(root)).substr(2)), std::string::npos)
                    << root << " is in the file";
            }
        }
    }
    // What the mode kept goes before the comparison of the whole registry.
    for (const std::wstring& key : escape.keptForTheUser) {
        // The expected value follows from the key's name: ComenrolFixture.Installed holds
        // "installed", the other keys hold "escaped".
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L""),
                  key.find(L"Installed") != std::wstring::npos ? L"installed" : L"escaped")
            << Narrow(key);
        // The results are not checked: a key that stays shows up in TearDown as a change of
        // HKEY_CURRENT_USER.
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, EscapeAttempt, testing::ValuesIn(EscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
