// regsvr32's /s, /i[:cmdline] and /n: which entry points of the logging fixtures are called, in
// which order and with which arguments, and what ends a run early.

#include "comenrol_runner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These constants are whole log lines: the bare name for an entry point without arguments, and for
// DllInstall its flag and its text in quotes.
const std::string Register = "DllRegisterServer";
const std::string Unregister = "DllUnregisterServer";
// /i without a colon and /i: with nothing after it both reach DllInstall as an empty string, so
// this one line serves both forms.
const std::string Install = "DllInstall(TRUE, \"\")";
const std::string Uninstall = "DllInstall(FALSE, \"\")";
// The text keeps its case although the switch itself may be written /i or /I: /I:User still has to
// log "User".
const std::string InstallUser = "DllInstall(TRUE, \"User\")";
const std::string UninstallUser = "DllInstall(FALSE, \"User\")";

// Compared with the whole of standard error, so the reason must come first and the usage text must
// follow it with nothing in between.
const std::string NoRegistrationAloneError =
    "comenrol: '/n' goes only with '/i': without DllInstall it leaves nothing to call\r\n" +
    UsageOutput;

struct InstallRunCase {
    const char* name;
    const char* commandLine;
    // The fixture's log without its last line, the detach at process end, which follows any
    // call; empty when nothing was loaded.
    std::vector<std::string> calls;
    // Rows that leave this out expect success. The four rows with /n but no /i set it to 2, which
    // also selects the error text the test compares.
    DWORD exitStatus = 0;
};

// The text in the fixture's log: the bytes widened from the ANSI code page, then as UTF-8.
std::string LoggedFromAnsi(const std::string& bytes) {
    // Holds up to 64 UTF-16 units. One unit takes at most 3 bytes in UTF-8, so 64 * 3 = 192 bytes
    // fit the 256-byte buffer below. A longer input would not convert, so keep the text in the
    // argument cases short.
    wchar_t wide[64];
    // The byte count is passed instead of -1, so no terminator is converted and the returned
    // length covers the text alone.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 64);
    char utf8[256];
    // Converting at run time keeps the expectation right under whichever ANSI code page is active.
    // Under 1252, for example, the bytes 80 E9 widen to U+20AC U+00E9 and come out as the five
    // bytes E2 82 AC C3 A9.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, size);
}

// Every combination of /s, /u, /i or /i:User, and /n, on fixture_install.dll, which exports the
// machine-wide pair and DllInstall. /i and /i:User are one switch, given at most once.
const InstallRunCase combinationCases[] = {
    {"NoSwitch", "comenrol \"{servers}\\fixture_install.dll\"", {Register}},
    {"Silent", "comenrol /s \"{servers}\\fixture_install.dll\"", {Register}},
    {"Unregister", "comenrol /u \"{servers}\\fixture_install.dll\"", {Unregister}},
    {"SilentUnregister", "comenrol /u /s \"{servers}\\fixture_install.dll\"", {Unregister}},
    {"Install", "comenrol /i \"{servers}\\fixture_install.dll\"", {Register, Install}},
    {"SilentInstall", "comenrol /S /I \"{servers}\\fixture_install.dll\"", {Register, Install}},
    {"Uninstall", "comenrol /u /i \"{servers}\\fixture_install.dll\"", {Uninstall, Unregister}},
    {"SilentUninstall",
     "comenrol /i /u /s \"{servers}\\fixture_install.dll\"",
     {Uninstall, Unregister}},
    {"InstallWithText",
     "comenrol /i:User \"{servers}\\fixture_install.dll\"",
     {Register, InstallUser}},
    {"SilentInstallWithText",
     "comenrol /I:User /s \"{servers}\\fixture_install.dll\"",
     {Register, InstallUser}},
    {"UninstallWithText",
     "comenrol /U /i:User \"{servers}\\fixture_install.dll\"",
     {UninstallUser, Unregister}},
    {"SilentUninstallWithText",
     "comenrol /s /i:User /u \"{servers}\\fixture_install.dll\"",
     {UninstallUser, Unregister}},
    {"NoRegistrationAlone", "comenrol /n \"{servers}\\fixture_install.dll\"", {}, 2},
    {"SilentNoRegistrationAlone", "comenrol /s /n \"{servers}\\fixture_install.dll\"", {}, 2},
    {"UnregisterNoRegistrationAlone", "comenrol /u /n \"{servers}\\fixture_install.dll\"", {}, 2},
    {"SilentUnregisterNoRegistrationAlone",
     "comenrol /n /u /s \"{servers}\\fixture_install.dll\"",
     {},
     2},
    {"InstallAlone", "comenrol /n /i \"{servers}\\fixture_install.dll\"", {Install}},
    {"SilentInstallAlone", "comenrol /i /s /N \"{servers}\\fixture_install.dll\"", {Install}},
    {"UninstallAlone", "comenrol /u /n /i \"{servers}\\fixture_install.dll\"", {Uninstall}},
    {"SilentUninstallAlone",
     "comenrol /s /u /n /i \"{servers}\\fixture_install.dll\"",
     {Uninstall}},
    {"InstallWithTextAlone",
     "comenrol /n /i:User \"{servers}\\fixture_install.dll\"",
     {InstallUser}},
    {"SilentInstallWithTextAlone",
     "comenrol /i:User /n /s \"{servers}\\fixture_install.dll\"",
     {InstallUser}},
    {"UninstallWithTextAlone",
     "comenrol /u /n /i:User \"{servers}\\fixture_install.dll\"",
     {UninstallUser}},
    {"SilentUninstallWithTextAlone",
     "comenrol /n /s /i:User /u \"{servers}\\fixture_install.dll\"",
     {UninstallUser}},
};

// The text after /i: as the splitter gives it, widened from the ANSI code page.
const InstallRunCase argumentCases[] = {
    {"EmptyAfterTheColon", "comenrol /n /i: \"{servers}\\fixture_install.dll\"", {Install}},
    {"QuotedWithSpaces",
     "comenrol /n \"/i:per user\" \"{servers}\\fixture_install.dll\"",
     {"DllInstall(TRUE, \"per user\")"}},
    {"QuotedRunsJoined",
     "comenrol /n /i:\"a b\"c \"{servers}\\fixture_install.dll\"",
     {"DllInstall(TRUE, \"a bc\")"}},
    {"ColonsKept",
     "comenrol /n /i:a:b \"{servers}\\fixture_install.dll\"",
     {"DllInstall(TRUE, \"a:b\")"}},
    {"AnsiBytesWidened",
     "comenrol /n /i:\x80\xE9 \"{servers}\\fixture_install.dll\"",
     {"DllInstall(TRUE, \"" + LoggedFromAnsi("\x80\xE9") + "\")"}},
};

// The register entry point is chosen as without /i.
const InstallRunCase perUserFirstCases[] = {
    {"Install",
     "comenrol /i \"{servers}\\fixture_install_both.dll\"",
     {"DllRegisterServerForUser", Install}},
    {"Uninstall",
     "comenrol /u /i \"{servers}\\fixture_install_both.dll\"",
     {Uninstall, "DllUnregisterServerForUser"}},
};

using InstallRun = ComenrolCases<InstallRunCase>;

// Comparing the whole log, not searching it, checks the order, the arguments and the absence of
// extra calls at once. For /u /i the log must be DllInstall(FALSE, ""), DllUnregisterServer and
// the detach line, since uninstalling comes before unregistering.
TEST_P(InstallRun, CallsTheEntryPointsInOrderWithTheirArguments) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, GetParam().exitStatus) << Describe(outcome);
    // Holds with and without /s: none of these runs has anything to say on standard output, not
    // even the ones refused with status 2.
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_EQ(outcome.process.standardError,
              GetParam().exitStatus == 2 ? NoRegistrationAloneError : "");
    std::vector<std::string> log = GetParam().calls;
    // A refused command line never loads the fixture, so its log has no detach line either; adding
    // one here would fail the four status 2 rows.
    if (!log.empty()) {
        log.push_back(DetachAtProcessEnd);
    }
    EXPECT_EQ(outcome.fixtureLog, log);
}

// The three tables share one test body. Their prefixes must differ, because combinationCases and
// perUserFirstCases both have rows named Install and Uninstall.
INSTANTIATE_TEST_SUITE_P(Combinations, InstallRun, ::testing::ValuesIn(combinationCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Arguments, InstallRun, ::testing::ValuesIn(argumentCases), CaseName);
INSTANTIATE_TEST_SUITE_P(PerUserFirst, InstallRun, ::testing::ValuesIn(perUserFirstCases),
                         CaseName);

// One run in which an entry point fails, faults or returns an unusual success, with the calls that
// must still have happened and what the tool writes about it.
struct StoppedRunCase {
    const char* name;
    const char* commandLine;
    // NAME:ACTION: only that entry point of the fixture fails or faults.
    const char* fixtureAction;
    // 5 when an entry point returned a failing status, 6 when it faulted or threw, 0 when the run
    // went on to its end.
    DWORD exitStatus;
    // Includes the call that failed, which logs itself before it acts, but not the detach line. A
    // call that must be skipped is checked by its absence here.
    std::vector<std::string> calls;
    // The fault's message line, or the start of the failure line up to its status.
    std::string standardOutput;
    // May hold {servers}, which the test expands. Empty means that nothing at all may be written
    // to standard error.
    std::string errorStart;
};

// A status fails when its top bit is set: 80004005 ends the run with 5, while 1 counts as success
// and DllInstall is still called. The read-null row names no entry point because /n leaves
// DllInstall as the only call.
const StoppedRunCase stoppedRunCases[] = {
    {"FailedRegisterSkipsInstall",
     "comenrol /i \"{servers}\\fixture_install.dll\"",
     "DllRegisterServer:return=80004005",
     5,
     {Register},
     "",
     "comenrol: DllRegisterServer of '{servers}\\fixture_install.dll' failed with status "
     "0x80004005"},
    {"FailedUninstallSkipsUnregister",
     "comenrol /u /i \"{servers}\\fixture_install.dll\"",
     "DllInstall:return=80070005",
     5,
     {Uninstall},
     "",
     "comenrol: DllInstall of '{servers}\\fixture_install.dll' failed with status 0x80070005"},
    {"FaultInRegisterSkipsInstall",
     "comenrol /i \"{servers}\\fixture_install.dll\"",
     "DllRegisterServer:divide-by-zero",
     6,
     {Register},
     "Division by zero\r\n",
     ""},
    {"CppExceptionInUninstallSkipsUnregister",
     "comenrol /u /i \"{servers}\\fixture_install.dll\"",
     "DllInstall:throw-runtime-error",
     6,
     {Uninstall},
     "fixture server failed\r\n",
     ""},
    {"FailedInstallAfterRegister",
     "comenrol /i \"{servers}\\fixture_install.dll\"",
     "DllInstall:return=80004005",
     5,
     {Register, Install},
     "",
     "comenrol: DllInstall of '{servers}\\fixture_install.dll' failed with status 0x80004005"},
    {"FailedUnregisterAfterUninstall",
     "comenrol /u /i \"{servers}\\fixture_install.dll\"",
     "DllUnregisterServer:return=80004005",
     5,
     {Uninstall, Unregister},
     "",
     "comenrol: DllUnregisterServer of '{servers}\\fixture_install.dll' failed with status "
     "0x80004005"},
    {"FaultInInstallAlone",
     "comenrol /n /i \"{servers}\\fixture_install.dll\"",
     "read-null",
     6,
     {Install},
     "Access violation at address ",
     ""},
    {"FalseStatusGoesOn",
     "comenrol /i \"{servers}\\fixture_install.dll\"",
     "DllRegisterServer:return=1",
     0,
     {Register, Install},
     "",
     ""},
};

using StoppedRun = ComenrolCases<StoppedRunCase>;

// Shows that the first failure decides the exit status and that no later entry point runs, while
// the library stays loaded until the process ends.
TEST_P(StoppedRun, EndsWithTheStatusOfTheCallThatFailedOrFaulted) {
    const StoppedRunCase& run = GetParam();
    ComenrolOutcome outcome = runner.Run({run.commandLine, run.fixtureAction});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, run.exitStatus) << Describe(outcome);
    // Only the start is compared because the access violation line goes on with an address that
    // differs between builds. When the output is shorter than the expected text, substr returns
    // what there is and the comparison fails.
    EXPECT_EQ(outcome.process.standardOutput.substr(0, run.standardOutput.size()),
              run.standardOutput)
        << Describe(outcome);
    // An empty expected start matches any output, so this check is what makes an empty field mean
    // no output.
    EXPECT_EQ(outcome.process.standardOutput.empty(), run.standardOutput.empty())
        << Describe(outcome);
    const std::string errorStart = WithServerFolder(run.errorStart);
    EXPECT_EQ(outcome.process.standardError.substr(0, errorStart.size()), errorStart)
        << Describe(outcome);
    // The same guard for standard error: a row without errorStart would otherwise accept any
    // message.
    EXPECT_EQ(outcome.process.standardError.empty(), run.errorStart.empty()) << Describe(outcome);
    std::vector<std::string> log = run.calls;
    // Added without a condition, unlike in the test above: each row here loads the fixture and
    // calls at least one entry point, and even a fault leaves the library in place.
    log.push_back(DetachAtProcessEnd);
    EXPECT_EQ(outcome.fixtureLog, log);
}

INSTANTIATE_TEST_SUITE_P(Install, StoppedRun, ::testing::ValuesIn(stoppedRunCases), CaseName);

}  // namespace
