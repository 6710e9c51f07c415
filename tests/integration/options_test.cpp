// The switches that go beside the operation: /? help, wrong use naming the offending argument,
// which entry point each form calls, and the hint that a server needs /ole.

#include "comenrol_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the start, a few listed entries and the line end instead of the whole text, so
// descriptions can be reworded without touching this test.
TEST(Help, AloneWritesTheFormsTheSwitchesAndTheStatusesToStandardOutput) {
    ComenrolRunner runner;
    ComenrolOutcome outcome = runner.Run({"comenrol /?"});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardError, "");
    const std::string& help = outcome.process.standardOutput;
    const std::string forms =
        "comenrol [/r|/u] [/user] [/ole] dllname\r\n"
        "comenrol /capture:FILE [/user] [/ole] dllname\r\n"
        "comenrol /?\r\n";
    EXPECT_EQ(help.substr(0, forms.size()), forms);
    // The leading line break and two spaces tie each entry to the start of a line in the lists. A
    // plain search for /ole would already succeed on the forms at the top.
    for (const char* listed :
         {"\r\n  /user ", "\r\n  /capture:FILE ", "\r\n  /ole ", "\r\n  6  ", "\r\n  7  "}) {
        EXPECT_NE(help.find(listed), std::string::npos) << listed << " in\n" << help;
    }
    EXPECT_EQ(help.substr(help.size() - 2), "\r\n");
}

// A command line the tool must refuse, with the reason it has to give.
struct OptionWrongUseCase {
    const char* name;
    const char* commandLine;
    // Without its line end; the test adds that and the usage text.
    const char* reason;
};

// Where two switches exclude each other, the later one is named as the offender: /r /u reports /u,
// and /capture:x.reg /u reports /u as well. /? is help only when it stands alone, so before a
// library it counts as an unknown switch.
const OptionWrongUseCase optionWrongUseCases[] = {
    {"UnknownSwitchBesideUser", "comenrol /user /x \"{servers}\\fixture_both.dll\"",
     "comenrol: '/x' is not a switch of comenrol"},
    {"HelpBeforeALibrary", "comenrol /? \"{servers}\\fixture_both.dll\"",
     "comenrol: '/?' is not a switch of comenrol"},
    {"OleTwice", "comenrol /OLE /ole \"{servers}\\fixture_both.dll\"",
     "comenrol: '/ole' is given more than once"},
    {"CaptureWithUnregister", "comenrol /capture:x.reg /u \"{servers}\\fixture_both.dll\"",
     "comenrol: '/u' cannot go with '/capture:'"},
    {"CaptureWithoutFile", "comenrol /capture: \"{servers}\\fixture_both.dll\"",
     "comenrol: '/capture:' needs a file name after the colon"},
    {"RegisterAndUnregisterForUser", "comenrol /user /r /u \"{servers}\\fixture_both.dll\"",
     "comenrol: '/u' cannot go with '/r'"},
    // The argument is echoed by the rule of every name, so that the line stays one.
    {"UnknownSwitchWithALineFeed", "comenrol /user \"/x\ny\" \"{servers}\\fixture_both.dll\"",
     "comenrol: '/x<U+000A>y' is not a switch of comenrol"},
};

using OptionWrongUse = ComenrolCases<OptionWrongUseCase>;

TEST_P(OptionWrongUse, NamesTheArgumentThenTheUsageLineAndLoadsNothing) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 2u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    // The parentheses matter: reason is a plain pointer, and it can only be joined to something
    // that is already a std::string.
    EXPECT_EQ(outcome.process.standardError, GetParam().reason + ("\r\n" + UsageOutput));
    // The fixture named on the command line exists, so an empty log shows that the arguments are
    // judged before anything is loaded.
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Options, OptionWrongUse, ::testing::ValuesIn(optionWrongUseCases),
                         CaseName);

// A valid combination of switches and the single entry point it must lead to.
struct OptionDispatchCase {
    const char* name;
    const char* commandLine;
    std::string entryPoint;
};

// The per-user entry points need no redirection, so these leave the registry alone.
const OptionDispatchCase optionDispatchCases[] = {
    {"UserTakesThePerUserEntryPoint", "comenrol /user \"{servers}\\fixture_both.dll\"",
     "DllRegisterServerForUser"},
    {"UnregisterForUser", "comenrol /U /User \"{servers}\\fixture_user.dll\"",
     "DllUnregisterServerForUser"},
    {"OleRegisters", "comenrol /ole \"{servers}\\fixture_both.dll\"", "DllRegisterServerForUser"},
    {"OleUnregisters", "comenrol /u /ole \"{servers}\\fixture_both.dll\"",
     "DllUnregisterServerForUser"},
    {"MachineWideUnderUser", "comenrol /user \"{servers}\\fixture_machine.dll\"",
     "DllRegisterServer"},
    {"MachineWideUnregisterUnderUser", "comenrol /user /u \"{servers}\\fixture_machine.dll\"",
     "DllUnregisterServer"},
};

using OptionDispatch = ComenrolCases<OptionDispatchCase>;

// The rows show that /ole does not change which entry point is chosen, and that /user still falls
// back to the machine-wide one when the server exports nothing else.
TEST_P(OptionDispatch, CallsTheEntryPointOfTheOperation) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine});
    ExpectSilentCallOf(outcome, GetParam().entryPoint);
}

INSTANTIATE_TEST_SUITE_P(Options, OptionDispatch, ::testing::ValuesIn(optionDispatchCases),
                         CaseName);

// A single argument other than /? is a path even if it looks like a switch. The run therefore ends
// with the load failure status 3, not with 2 for wrong use.
TEST(LoneOption, IsTakenAsALibraryPath) {
    ComenrolRunner runner;
    ComenrolOutcome outcome = runner.Run({"comenrol /user"});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the system's reason after the colon is left open.
    EXPECT_EQ(outcome.process.standardError.rfind("comenrol: cannot load '/user': ", 0), 0u)
        << Describe(outcome);
}

struct OleHintCase {
    const char* name;
    const char* commandLine;
    const char* fixtureAction;
    // The expected end of the error line, line break included.
    std::string error;
};

const std::string NotInitializedStart =
    "comenrol: DllRegisterServerForUser of '{servers}\\fixture_both.dll' failed with status "
    "0x800401F0";
// Begins with a semicolon because it continues the status line, after the number or after the
// system's text for it.
const std::string OleHintEnd = "; the server expects COM to be initialised: try /ole\r\n";

// Both rows make the fixture return the same status, so /ole is the only thing that can account
// for the hint being there or not.
const OleHintCase oleHintCases[] = {
    {"WithoutOleHints", "comenrol \"{servers}\\fixture_both.dll\"", "return=800401F0", OleHintEnd},
    {"WithOleNoHint", "comenrol /ole \"{servers}\\fixture_both.dll\"", "return=800401F0", "\r\n"},
};

using OleHintLine = ComenrolCases<OleHintCase>;

TEST_P(OleHintLine, EndsTheStatusLineOfANotInitialisedServer) {
    ComenrolOutcome outcome = runner.Run({GetParam().commandLine, GetParam().fixtureAction});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 5u) << Describe(outcome);
    const std::string& error = outcome.process.standardError;
    // Stops the test on a mismatch, since the checks of the line's end mean nothing for a
    // different message.
    ASSERT_EQ(error.rfind(WithServerFolder(NotInitializedStart), 0), 0u) << Describe(outcome);
    // The system's text for the status may stand between the number and the end.
    ASSERT_GE(error.size(), GetParam().error.size());
    // The size check above keeps this subtraction from wrapping around when the line is shorter
    // than the expected end.
    EXPECT_EQ(error.substr(error.size() - GetParam().error.size()), GetParam().error)
        << Describe(outcome);
    // The end alone cannot prove the hint absent: a line with the hint also ends in CR LF and
    // would pass the /ole row. This demands the hint exactly where the row expects it.
    EXPECT_EQ(error.find("try /ole") != std::string::npos, GetParam().error == OleHintEnd)
        << Describe(outcome);
}

INSTANTIATE_TEST_SUITE_P(Options, OleHintLine, ::testing::ValuesIn(oleHintCases), CaseName);

}  // namespace
