// Faults raised inside an entry point: the tool catches each one, writes its message as a line
// on standard output and ends with status 6, the server still loaded.

#include "comenrol_runner.h"
#include "copied_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Longer than the 128-byte output buffer, so it goes out in more than one write.
const std::string LongMessage = [] {
    std::string text;
    for (int part = 0; part < 30; ++part)
        text += "long text " + std::to_string(part) + ";";
    return text;
}();

struct FaultCase {
    const char* name;
    const char* commandLine;
    const char* fixtureAction;
    std::string fixtureMessage;
    std::string entryPoint;
    std::string messagePattern;  // a regular expression for the line without its CR LF
};

const FaultCase faultCases[] = {
    {"ReadOfNullInServer", "comenrol \"{servers}\\fixture_both.dll\"", "read-null", "",
     "DllRegisterServerForUser",
     R"(Access violation at address {address} in module 'fixture_both\.dll'\. Read of address {0})"},
    {"WriteOfFixedAddressInServer", "comenrol /u \"{servers}\\fixture_machine.dll\"", "write-fixed",
     "", "DllUnregisterServer",
     R"(Access violation at address {address} in module 'fixture_machine\.dll'\. Write of address {BEEF})"},
    {"ExecuteOfNull", "comenrol \"{servers}\\fixture_both.dll\"", "execute-null", "",
     "DllRegisterServerForUser", R"(Access violation at address {0}\. Execute of address {0})"},
    {"IntegerDivisionByZero", "comenrol \"{servers}\\fixture_both.dll\"", "divide-by-zero", "",
     "DllRegisterServerForUser", "Division by zero"},
#if !defined(_WIN64)
    // x64 has no instruction that traps on an overflow flag.
    {"IntegerOverflow", "comenrol \"{servers}\\fixture_both.dll\"", "integer-overflow", "",
     "DllRegisterServerForUser", "Integer overflow"},
#endif
    // x87 arithmetic in the x86 fixtures, SSE in the x64 ones.
    {"FloatingPointDivisionByZero", "comenrol \"{servers}\\fixture_both.dll\"",
     "fpu-divide-by-zero", "", "DllRegisterServerForUser", "Floating point division by zero"},
    {"FloatingPointOverflow", "comenrol \"{servers}\\fixture_both.dll\"", "fpu-overflow", "",
     "DllRegisterServerForUser", "Floating point overflow"},
    {"FloatingPointInvalidOperation", "comenrol \"{servers}\\fixture_both.dll\"", "fpu-invalid", "",
     "DllRegisterServerForUser", "Invalid floating point operation"},
    // Codes the floating-point unit does not raise under the tool's control words.
    {"RaisedFloatInexactResult", "comenrol \"{servers}\\fixture_both.dll\"", "raise=C000008F", "",
     "DllRegisterServerForUser", "Invalid floating point operation"},
    {"RaisedFloatStackCheck", "comenrol \"{servers}\\fixture_both.dll\"", "raise=C0000092", "",
     "DllRegisterServerForUser", "Invalid floating point operation"},
#if !defined(_WIN64)
    // Wine x64 ends the process on a stack overflow before any handler runs.
    {"StackOverflow", "comenrol \"{servers}\\fixture_both.dll\"", "stack-overflow", "",
     "DllRegisterServerForUser", "Stack overflow"},
#endif
    {"RaisedApplicationException", "comenrol \"{servers}\\fixture_both.dll\"", "raise=E0001234", "",
     "DllRegisterServerForUser", "External exception E0001234"},
    {"RaisedCodeWithLeadingZeros", "comenrol /u \"{servers}\\fixture_user.dll\"", "raise=0000ABCD",
     "", "DllUnregisterServerForUser", "External exception ABCD"},
    {"StandardExceptionGivesItsText", "comenrol \"{servers}\\fixture_both.dll\"",
     "throw-runtime-error", "", "DllRegisterServerForUser", "fixture server failed"},
    {"StandardExceptionLongerThanTheOutputBuffer", "comenrol \"{servers}\\fixture_both.dll\"",
     "throw-runtime-error", LongMessage, "DllRegisterServerForUser", LongMessage},
    // A server's text is shown on one line, as every name is.
    {"StandardExceptionTextOnOneLine", "comenrol \"{servers}\\fixture_both.dll\"",
     "throw-runtime-error", "first\nsecond\r\nthird\x7F", "DllRegisterServerForUser",
     R"(first<U\+000A>second<U\+000D><U\+000A>third<U\+007F>)"},
    {"OtherCppException", "comenrol /u \"{servers}\\fixture_both.dll\"", "throw-int", "",
     "DllUnregisterServerForUser", R"(Unknown C\+\+ exception)"},
};

using Fault = ComenrolCases<FaultCase>;

TEST_P(Fault, WritesItsMessageAndKeepsTheLibraryLoaded) {
    const FaultCase& fault = GetParam();
    ComenrolOutcome outcome =
        runner.Run({fault.commandLine, fault.fixtureAction, fault.fixtureMessage});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 6u) << Describe(outcome);
    std::string pattern = AddressesOfThisBuild(fault.messagePattern);
    EXPECT_TRUE(std::regex_match(outcome.process.standardOutput, std::regex(pattern + "\r\n")))
        << "expected: " << pattern << "\n"
        << Describe(outcome);
    EXPECT_EQ(outcome.process.standardError, "");
    EXPECT_EQ(outcome.fixtureLog, (std::vector<std::string>{fault.entryPoint, DetachAtProcessEnd}));
}

INSTANTIATE_TEST_SUITE_P(Faults, Fault, ::testing::ValuesIn(faultCases), CaseName);

class FaultLocation : public ::testing::Test {
protected:
    ComenrolRunner runner;
};

// The fixture logs where it put the code, so the instruction address can be checked exactly.
TEST_F(FaultLocation, InstructionInNoModuleNamesNone) {
    ComenrolOutcome outcome =
        runner.Run({"comenrol \"{servers}\\fixture_both.dll\"", "execute-outside-module"});
    ASSERT_TRUE(Completed(outcome));
    ASSERT_EQ(outcome.fixtureLog.size(), 3u) << Describe(outcome);
    std::smatch code;
    ASSERT_TRUE(std::regex_match(outcome.fixtureLog[1], code,
                                 std::regex(AddressesOfThisBuild("code at ({address})"))))
        << Describe(outcome);
    EXPECT_EQ(outcome.process.exitStatus, 6u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput,
              "Access violation at address " + code[1].str() +
                  AddressesOfThisBuild(". Read of address {0}\r\n"));
    EXPECT_EQ(outcome.process.standardError, "");
    EXPECT_EQ(outcome.fixtureLog[2], DetachAtProcessEnd);
}

TEST_F(FaultLocation, ModuleIsNamedWithoutItsDirectory) {
    CopiedServer server("fixture_both.dll", "server copy.dll");
    ComenrolOutcome outcome = runner.Run({"comenrol \"" + server.Path() + "\"", "read-null"});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 6u) << Describe(outcome);
    EXPECT_TRUE(std::regex_match(
        outcome.process.standardOutput,
        std::regex(AddressesOfThisBuild(
            R"(Access violation at address {address} in module 'server copy\.dll'\. )"
            "Read of address {0}\r\n"))))
        << Describe(outcome);
}

}  // namespace
