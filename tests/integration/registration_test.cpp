// Which entry point the tool calls, and what it says when loading, finding or calling one fails.

#include "comenrol_runner.h"
#include "platform/unique_handle.h"
#include "temporary_directory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// A run that must succeed by calling exactly one entry point, chosen by what the server exports.
struct EntryPointCase {
    const char* name;
    const char* commandLine;
    // Empty leaves the fixture to its normal behaviour. return= takes the status in hexadecimal; 1
    // and 7FFFFFFF both have the top bit clear, so the tool has to treat them as success.
    const char* fixtureAction;
    std::string entryPoint;
};

// fixture_both.dll exports both pairs, fixture_machine.dll only DllRegisterServer and
// DllUnregisterServer, fixture_user.dll only the per-user pair.
const EntryPointCase entryPointCases[] = {
    {"PerUserRegisterPreferred", "comenrol /r \"{servers}\\fixture_both.dll\"", "",
     "DllRegisterServerForUser"},
    {"PerUserUnregisterPreferred", "comenrol /u \"{servers}\\fixture_both.dll\"", "",
     "DllUnregisterServerForUser"},
    {"MachineWideRegisterAsFallback", "comenrol /r \"{servers}\\fixture_machine.dll\"", "",
     "DllRegisterServer"},
    {"MachineWideUnregisterAsFallback", "comenrol /u \"{servers}\\fixture_machine.dll\"", "",
     "DllUnregisterServer"},
    {"PerUserRegisterAlone", "comenrol \"{servers}\\fixture_user.dll\"", "",
     "DllRegisterServerForUser"},
    {"PerUserUnregisterAlone", "comenrol /u \"{servers}\\fixture_user.dll\"", "",
     "DllUnregisterServerForUser"},
    {"FalseStatusSucceeds", "comenrol \"{servers}\\fixture_both.dll\"", "return=1",
     "DllRegisterServerForUser"},
    {"PositiveStatusSucceeds", "comenrol /u \"{servers}\\fixture_machine.dll\"", "return=7FFFFFFF",
     "DllUnregisterServer"},
};

using EntryPointChoice = ComenrolCases<EntryPointCase>;

// The log also shows the library is still loaded when the process ends.
TEST_P(EntryPointChoice, CallsOneEntryPointAndKeepsTheLibraryLoaded) {
    // The action is passed on even when it is empty, so one body serves the plain rows and those
    // that set a status.
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine, GetParam().fixtureAction});
    ExpectSilentCallOf(outcome, GetParam().entryPoint);
}

INSTANTIATE_TEST_SUITE_P(Registration, EntryPointChoice, ::testing::ValuesIn(entryPointCases),
                         CaseName);

// A server that loads but lacks an entry point the run needs.
struct MissingEntryPointCase {
    const char* name;
    const char* commandLine;
    // The complete error line with its line break, compared whole once {servers} is expanded.
    const char* error;
};

// When a register entry point and DllInstall are both missing, the message is about the register
// pair, as the last row shows. With /n that pair is not needed, so fixture_both.dll, which has it,
// is refused only for DllInstall.
const MissingEntryPointCase missingEntryPointCases[] = {
    {"Register", "comenrol \"{servers}\\fixture_none.dll\"",
     "comenrol: '{servers}\\fixture_none.dll' exports neither DllRegisterServerForUser nor "
     "DllRegisterServer\r\n"},
    {"Unregister", "comenrol /U \"{servers}\\fixture_none.dll\"",
     "comenrol: '{servers}\\fixture_none.dll' exports neither DllUnregisterServerForUser nor "
     "DllUnregisterServer\r\n"},
    // Every entry point of a run is looked up before the first is called, so nothing is called.
    {"InstallOnMachineWideServer", "comenrol /i:user \"{servers}\\fixture_machine.dll\"",
     "comenrol: '{servers}\\fixture_machine.dll' does not export DllInstall\r\n"},
    {"UninstallAloneOnPerUserServer", "comenrol /u /n /i \"{servers}\\fixture_both.dll\"",
     "comenrol: '{servers}\\fixture_both.dll' does not export DllInstall\r\n"},
    {"InstallWithNeitherRegisterEntryPoint", "comenrol /i \"{servers}\\fixture_none.dll\"",
     "comenrol: '{servers}\\fixture_none.dll' exports neither DllRegisterServerForUser nor "
     "DllRegisterServer\r\n"},
};

using MissingEntryPoint = ComenrolCases<MissingEntryPointCase>;

// Status 4 separates a library that loaded but cannot serve the request from one that could not be
// loaded, which gives 3.
TEST_P(MissingEntryPoint, NamesTheMissingEntryPointAndKeepsTheLibraryLoaded) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 4u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_EQ(outcome.process.standardError, WithServerFolder(GetParam().error));
    // The detach line alone proves two things: the library was loaded and stayed so, and none of
    // its entry points ran. In the /i:user row this includes DllRegisterServer, which that server
    // does export.
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{DetachAtProcessEnd});
}

INSTANTIATE_TEST_SUITE_P(Registration, MissingEntryPoint,
                         ::testing::ValuesIn(missingEntryPointCases), CaseName);

// An entry point that is called and returns a failing status.
struct FailedStatusCase {
    const char* name;
    const char* commandLine;
    const char* fixtureAction;
    // Used for the expected log; the same name has to appear in errorStart, where it is written
    // out by hand.
    const char* entryPoint;
    // Up to and including the status; the system's text for it may follow.
    const char* errorStart;
};

// 80000000 is the lowest status that fails. Together with 7FFFFFFF in entryPointCases, which
// succeeds, it pins the boundary from both sides.
const FailedStatusCase failedStatusCases[] = {
    {"PerUserRegister", "comenrol \"{servers}\\fixture_both.dll\"", "return=80004005",
     "DllRegisterServerForUser",
     "comenrol: DllRegisterServerForUser of '{servers}\\fixture_both.dll' failed with status "
     "0x80004005"},
    {"MachineWideUnregister", "comenrol /u \"{servers}\\fixture_machine.dll\"", "return=90000001",
     "DllUnregisterServer",
     "comenrol: DllUnregisterServer of '{servers}\\fixture_machine.dll' failed with status "
     "0x90000001"},
    {"LowestStatus", "comenrol /r \"{servers}\\fixture_user.dll\"", "return=80000000",
     "DllRegisterServerForUser",
     "comenrol: DllRegisterServerForUser of '{servers}\\fixture_user.dll' failed with status "
     "0x80000000"},
};

using FailedStatus = ComenrolCases<FailedStatusCase>;

// The message is checked in two parts, a fixed start up to the status and a free remainder,
// because the system may or may not have a text for the number.
TEST_P(FailedStatus, ReportsTheEntryPointAndItsStatus) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine, GetParam().fixtureAction});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 5u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    const std::string& error = outcome.process.standardError;
    std::string start = WithServerFolder(GetParam().errorStart);
    // Has to stop the test on a mismatch: if the output were shorter than start, the substr below
    // would throw.
    ASSERT_EQ(error.substr(0, start.size()), start) << Describe(outcome);
    // Either the line ends here or the system's text follows on the same line.
    std::string rest = error.substr(start.size());
    // The pattern must cover the whole remainder, so it accepts a bare line break or a colon, a
    // space and some text before it, but never a second line.
    EXPECT_TRUE(std::regex_match(rest, std::regex("(: [^\r\n]+)?\r\n"))) << Describe(outcome);
    // A failing status does not unload the library, so the detach line still comes last.
    EXPECT_EQ(outcome.fixtureLog,
              (std::vector<std::string>{GetParam().entryPoint, DetachAtProcessEnd}));
}

INSTANTIATE_TEST_SUITE_P(Registration, FailedStatus, ::testing::ValuesIn(failedStatusCases),
                         CaseName);

// A path that cannot be loaded, and how the error has to show it.
struct LoadFailureCase {
    const char* name;
    // {directory} is a scratch directory whose name has spaces.
    const char* commandLine;
    // Takes the same placeholders as commandLine but has no quotes around it: "/r
    // fixture_both.dll" in quotes arrives as one argument, and the error must show it as one path.
    const char* path;  // as the error must quote it
    // The whole reason when a test knows Wine's text for it, else null for any one-line text.
    const char* reason = nullptr;
};

// The first two rows differ only in case, which shows that the path is echoed as typed. /u alone
// is taken as a path, like any single argument but /?.
const LoadFailureCase loadFailureCases[] = {
    {"MissingFile", "comenrol /r no_such_server.dll", "no_such_server.dll"},
    {"PathCaseKept", "comenrol /U NO_SUCH_SERVER.DLL", "NO_SUCH_SERVER.DLL"},
    {"LoneUnregisterSwitchIsAPath", "comenrol /u", "/u"},
    {"QuotedSwitchAndPathAreOnePath", "comenrol \"/r fixture_both.dll\"", "/r fixture_both.dll"},
    // Wine's text names the file as an insert, filled with the path as given.
    {"FileThatIsNoLibrary", "comenrol \"{directory}\\not a library.dll\"",
     "{directory}\\not a library.dll",
     "Bad EXE format for {directory}\\not a library.dll. (error 193)"},
    // Far longer than any buffer a line could be cut to: the reason still ends the line.
    {"PathOfTwentyThousandCharacters", "comenrol {long name}.dll", "{long name}.dll"},
};

// Gives each case its own scratch directory, which already holds a text file named like a DLL for
// the row that needs one.
class LoadFailure : public ComenrolCases<LoadFailureCase> {
protected:
    void SetUp() override {
        // The share mode of 0 keeps others from opening the file while this handle is open, so the
        // handle has to be gone before the tool tries to load the file. It is local to SetUp for
        // that reason.
        UniqueHandle file(CreateFileA(scratch.PathOf("not a library.dll").c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        // A failed assertion here keeps the test body from running, so a missing file is not
        // mistaken for a wrong message.
        ASSERT_TRUE(file.Valid());
        DWORD written = 0;
        // 12 is the ten characters of the text plus CR and LF, without the terminating zero.
        ASSERT_TRUE(WriteFile(file.Get(), "plain text\r\n", 12, &written, nullptr));
    }

    // Works on its own copy of the text, so the table rows stay as they are. {long name}.dll
    // becomes 20004 characters, which still fits the 32767 that Windows allows for a command line.
    std::string Expanded(std::string text) const {
        ReplacePlaceholder(text, "{directory}", scratch.Path());
        ReplacePlaceholder(text, "{long name}", std::string(20000, 'a'));
        return text;
    }

    TemporaryDirectory scratch{"comenrol scratch"};
};

// Command line and expected path go through the same expansion, so the error is compared with
// exactly what the tool was given.
TEST_P(LoadFailure, QuotesThePathAsGiven) {
    ComenrolOutcome outcome = runner.Run({Expanded(GetParam().commandLine)});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    const std::string& error = outcome.process.standardError;
    std::string start = "comenrol: cannot load '" + Expanded(GetParam().path) + "': ";
    EXPECT_EQ(error.substr(0, start.size()), start) << Describe(outcome);
    // Without a known reason, any text will do as long as it is not empty and the line break after
    // it ends the output. For the very long path this shows that the reason was not cut off.
    if (GetParam().reason != nullptr) {
        EXPECT_EQ(error.substr(start.size()), Expanded(GetParam().reason) + "\r\n")
            << Describe(outcome);
    } else {
        EXPECT_TRUE(std::regex_match(error.substr(start.size()), std::regex("[^\r\n]+\r\n")))
            << Describe(outcome);
    }
    // No fixture may have been loaded, not even for the quoted argument that contains the name of
    // a real one.
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Registration, LoadFailure, ::testing::ValuesIn(loadFailureCases),
                         CaseName);

}  // namespace
