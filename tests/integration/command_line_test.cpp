// How the tool splits its command line and reads the switch, seen from which entry point of
// fixture_both.dll it ends up calling.

#include "comenrol_runner.h"
#include "copied_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These two must stay above dispatchCases, which copies them during start-up: objects in one
// source file are initialised in the order they are defined.
const std::string Register = "DllRegisterServerForUser";
const std::string Unregister = "DllUnregisterServerForUser";

struct DispatchCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    // {directory} is the copied server's directory, {parent} and {leaf} its two halves.
    const char* commandLine;
    // The first line expected in the fixture log; the second is the detach at process end.
    std::string entryPoint;
};

// Quotes may open and close inside one argument, and the pieces join:
// "{servers}\fix"ture_"both.dll" is a single path ending in fixture_both.dll. In the last row the
// backslashes stand outside the quotes, directly before an opening one, and must count as path
// separators, not as escapes for the quote.
const DispatchCase dispatchCases[] = {
    {"LowerCaseRegisterSwitch", "comenrol /r \"{servers}\\fixture_both.dll\"", Register},
    {"UpperCaseRegisterSwitch", "comenrol /R \"{servers}\\fixture_both.dll\"", Register},
    {"QuotedRegisterSwitch", "comenrol \"/r\" \"{servers}\\fixture_both.dll\"", Register},
    {"LowerCaseUnregisterSwitch", "comenrol /u \"{servers}\\fixture_both.dll\"", Unregister},
    {"UpperCaseUnregisterSwitch", "comenrol /U \"{servers}\\fixture_both.dll\"", Unregister},
    {"SwitchOfAlternatingRuns", "comenrol /\"u\" \"{servers}\\fixture_both.dll\"", Unregister},
    {"PathAloneRegisters", "comenrol {servers}\\fixture_both.dll", Register},
    {"EmptyQuotesBeforeAnArgumentAreSkipped", "comenrol \"\" \"{servers}\\fixture_both.dll\"",
     Register},
    {"LoneQuoteAtTheEndEndsTheList", "comenrol \"{servers}\\fixture_both.dll\" \"", Register},
    {"LoneQuoteAfterSwitchAndPath", "comenrol /u \"{servers}\\fixture_both.dll\" \"", Unregister},
    {"QuotedPath", "comenrol /u \"{servers}\\fixture_both.dll\"", Unregister},
    {"PathOfAlternatingRuns", "comenrol \"{servers}\\fix\"ture_\"both.dll\"", Register},
    {"ControlBytesSeparate",
     "comenrol\t/u\x01\x1f"
     "\"{servers}\\fixture_both.dll\"\t",
     Unregister},
    {"RunsOfSpacesSeparate", "comenrol   /u    \"{servers}\\fixture_both.dll\"   ", Unregister},
    {"QuotedProgramNameWithSpaces",
     "\"C:\\Program Files\\comenrol.exe\" /u \"{servers}\\fixture_both.dll\"", Unregister},
    {"ProgramNameOfAlternatingRuns", "com\"enrol tool\".exe /u \"{servers}\\fixture_both.dll\"",
     Unregister},
    {"QuotedFullPathWithSpaces", "comenrol /u \"{directory}\\fixture_both.dll\"", Unregister},
    {"FullPathWithSpacesInAlternatingRuns",
     "comenrol \"{parent}\"\\\"{leaf}\"\\\"fixture_both.dll\"", Register},
};

class Dispatch : public ComenrolCases<DispatchCase> {
protected:
    // Splits at the last backslash: for C:\tmp\my servers, {parent} is C:\tmp and {leaf} is my
    // servers. Each placeholder is replaced once, so a row may use it only once; {servers} is left
    // for Run to fill in.
    std::string Expanded(std::string commandLine) const {
        const std::string& directory = server.Directory();
        std::string::size_type split = directory.find_last_of('\\');
        ReplacePlaceholder(commandLine, "{directory}", directory);
        ReplacePlaceholder(commandLine, "{parent}", directory.substr(0, split));
        ReplacePlaceholder(commandLine, "{leaf}", directory.substr(split + 1));
        return commandLine;
    }

    // Made afresh for each case, also for those that name the server through {servers}.
    CopiedServer server{"fixture_both.dll", "fixture_both.dll"};
};

TEST_P(Dispatch, CallsOnlyTheEntryPointTheSwitchNames) {
    ComenrolOutcome outcome = runner.Run({Expanded(GetParam().commandLine)});
    ExpectSilentCallOf(outcome, GetParam().entryPoint);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Dispatch, ::testing::ValuesIn(dispatchCases), CaseName);

// Holds no expected result: the fixture a table is bound to decides which outcome its rows must
// have.
struct ArgumentCase {
    const char* name;
    const char* commandLine;
};

// Nothing is left after the program name in these rows: trailing separators and a lone closing
// quote do not count as an argument, and a quoted program name is not split at its space.
const ArgumentCase usageCases[] = {
    {"ProgramNameAlone", "comenrol"},
    {"TrailingSeparators", "comenrol  \t "},
    {"QuotedProgramNameWithSpaces", "\"C:\\Program Files\\comenrol.exe\""},
    {"LoneQuoteAtTheEnd", "comenrol \""},
};

using Usage = ComenrolCases<ArgumentCase>;

TEST_P(Usage, NoArgumentWritesTheUsageLineToStandardOutput) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    // Compared byte for byte, including the \r\n at the end.
    EXPECT_EQ(outcome.process.standardOutput, UsageOutput);
    EXPECT_EQ(outcome.process.standardError, "");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Usage, ::testing::ValuesIn(usageCases), CaseName);

// With two arguments the first must be exactly a switch: "/r " keeps its quoted space and so
// differs from /r, and a path in first place is refused as well. Three arguments are refused even
// when the first is a valid switch.
const ArgumentCase wrongUseCases[] = {
    {"UnknownSwitch", "comenrol /x \"{servers}\\fixture_both.dll\""},
    {"DashInsteadOfSlash", "comenrol -r \"{servers}\\fixture_both.dll\""},
    {"LongerSwitch", "comenrol /reg \"{servers}\\fixture_both.dll\""},
    {"SwitchWithTrailingDot", "comenrol /U. \"{servers}\\fixture_both.dll\""},
    {"SwitchWithQuotedSpace", "comenrol \"/r \" \"{servers}\\fixture_both.dll\""},
    {"SlashAlone", "comenrol / \"{servers}\\fixture_both.dll\""},
    {"TwoPaths", "comenrol \"{servers}\\fixture_both.dll\" \"{servers}\\fixture_both.dll\""},
    {"ThreeArguments",
     "comenrol /r \"{servers}\\fixture_both.dll\" \"{servers}\\fixture_both.dll\""},
};

using WrongUse = ComenrolCases<ArgumentCase>;

// The usage line is the same as for a call without arguments; the stream and status 2 tell a
// mistake from a request for help.
TEST_P(WrongUse, WritesTheUsageLineToStandardErrorAndLoadsNothing) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 2u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_EQ(outcome.process.standardError, UsageOutput);
    // The fixture also logs its detach, so an empty log rules out a library that was loaded but
    // never called.
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{});
}

// WrongUse and Usage are two names for one type; GoogleTest keeps the suites apart by the name
// written in the macros.
INSTANTIATE_TEST_SUITE_P(CommandLine, WrongUse, ::testing::ValuesIn(wrongUseCases), CaseName);

}  // namespace
