#include "core/command.h"
#include "platform/ansi_command_line.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

struct SplitCase {
    const char* name;
    const char* commandLine;
    std::vector<std::string> arguments;
};

class ArgumentSplitting : public testing::TestWithParam<SplitCase> {};

TEST_P(ArgumentSplitting, CutsTheExpectedArguments) {
    const SplitCase& split = GetParam();
    int count = static_cast<int>(split.arguments.size());
    EXPECT_EQ(ArgumentCount(split.commandLine), count);
    for (int index = 1; index <= count; ++index) {
        EXPECT_EQ(ArgumentAt(split.commandLine, index), split.arguments[index - 1])
            << "argument " << index;
    }
    EXPECT_EQ(ArgumentAt(split.commandLine, count + 1), "");
    EXPECT_EQ(ArgumentAt(split.commandLine, count + 5), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ArgumentSplitting,
    testing::Values(
        SplitCase{"ProgramNameOnly", "comenrol", {}},
        SplitCase{"TrailingSpaces", "comenrol   ", {}},
        SplitCase{"SwitchAndPath", "comenrol /r x.dll", {"/r", "x.dll"}},
        SplitCase{"RunsOfSeparators", "  comenrol \t /u \r\n x.dll  ", {"/u", "x.dll"}},
        SplitCase{"ControlBytesSeparate", "comenrol\x01/r\x1Fx.dll", {"/r", "x.dll"}},
        SplitCase{"QuotedPathWithSpaces",
                  "comenrol \"C:\\Program Files\\viewer.dll\"",
                  {"C:\\Program Files\\viewer.dll"}},
        SplitCase{"QuotedRunInsideArgument",
                  "comenrol C:\\\"Program Files\"\\viewer.dll",
                  {"C:\\Program Files\\viewer.dll"}},
        SplitCase{"AlternatingRuns", "comenrol a\"b c\"d\" e\"f", {"ab cd ef"}},
        SplitCase{"AdjacentQuotedRuns", "comenrol \"a\"\"b\"", {"ab"}},
        SplitCase{"ControlBytesInsideQuotes", "comenrol \"a\tb\x01\" c", {"a\tb\x01", "c"}},
        SplitCase{"EmptyPairBeforeArgument", "comenrol \"\" x.dll", {"x.dll"}},
        SplitCase{"EmptyPairsAlone", "comenrol \"\" \"\"\"\"", {}},
        SplitCase{"EmptyPairsGlued", "comenrol \"\"\"\"x", {"x"}},
        SplitCase{"EmptyPairBetweenArguments", "comenrol x \"\" y", {"x", "y"}},
        SplitCase{"EmptyPairInsideArgumentIsDropped", "comenrol a\"\"b", {"ab"}},
        SplitCase{"LoneQuoteAtEnd", "comenrol x.dll \"", {"x.dll"}},
        SplitCase{"UnterminatedQuoteRunsToTheEnd", "comenrol \"a b", {"a b"}},
        SplitCase{"BackslashEscapesNothing", "comenrol \"a\\\" b", {"a\\", "b"}},
        SplitCase{"HighBytesAreNotSeparators", "comenrol \xA0x\xFF y", {"\xA0x\xFF", "y"}},
        SplitCase{"QuotedProgramNameWithSpaces",
                  "\"C:\\My Tools\\comenrol.exe\" /u \"x.dll\"",
                  {"/u", "x.dll"}},
        SplitCase{"QuotedProgramNameGluedToArgument", "\"comenrol\"x y", {"y"}},
        SplitCase{"QuotedSwitch", "comenrol \"/r\" x.dll", {"/r", "x.dll"}},
        SplitCase{"ThreeArguments", "comenrol /r a.dll b.dll", {"/r", "a.dll", "b.dll"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// In this stand-in code page 0x81 leads a two-byte character, whatever its second byte is.
const char* StepWithLeadByte81(const char* position) {
    return position +
           (static_cast<unsigned char>(*position) == 0x81 && position[1] != '\0' ? 2 : 1);
}

TEST(ArgumentSplittingByCharacter, SecondByteOfADoubleByteCharacterIsNeverAQuoteOrSeparator) {
    const char* commandLine = "comenrol \x81\" \x81 x";
    EXPECT_EQ(ArgumentCount(commandLine, StepWithLeadByte81), 2);
    EXPECT_EQ(ArgumentAt(commandLine, 1, StepWithLeadByte81), "\x81\"");
    EXPECT_EQ(ArgumentAt(commandLine, 2, StepWithLeadByte81), "\x81 x");
}

struct StepCase {
    const char* name;
    const char* text;
    int step;
};

class CharacterStepping : public testing::TestWithParam<StepCase> {};

// Code page 932 has lead bytes, unlike the ANSI code page of a Western prefix.
TEST_P(CharacterStepping, TakesADoubleByteCharacterWholeButNeverTheTerminatingZero) {
    const char* text = GetParam().text;
    EXPECT_EQ(NextCharacterInCodePage(932, text) - text, GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(CodePage932, CharacterStepping,
                         testing::Values(StepCase{"SingleByte", "ab", 1},
                                         StepCase{"LeadAndTrailByte", "\x82\xA0x", 2},
                                         StepCase{"LeadByteWhoseSecondByteIsAQuote", "\x81\"x", 2},
                                         StepCase{"LeadByteBeforeTheEnd", "\x82", 1},
                                         StepCase{"TerminatingZero", "", 0}),
                         CaseName);

TEST(ArgumentSplittingOfTheProcess, ReadsThisProcessCommandLine) {
    EXPECT_EQ(ArgumentCount(), ArgumentCount(GetCommandLineA()));
    EXPECT_EQ(ArgumentAt(1), ArgumentAt(GetCommandLineA(), 1));
}

struct SwitchCase {
    const char* argument;
    const char* literal;
    bool matches;
};

class SwitchComparison : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchComparison, MatchesOnlyTheExactUpperCasedLiteral) {
    EXPECT_EQ(IsSwitch(GetParam().argument, GetParam().literal), GetParam().matches)
        << '"' << GetParam().argument << "\" against " << GetParam().literal;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchComparison,
    testing::Values(SwitchCase{"/u", "/U", true}, SwitchCase{"/U", "/U", true},
                    SwitchCase{"/r", "/R", true}, SwitchCase{"/R", "/R", true},
                    SwitchCase{"/r", "/U", false}, SwitchCase{"-u", "/U", false},
                    SwitchCase{"\\u", "/U", false}, SwitchCase{"/un", "/U", false},
                    SwitchCase{"/U.", "/U", false}, SwitchCase{" /U", "/U", false},
                    SwitchCase{"/", "/U", false}, SwitchCase{"", "/U", false}));

TEST(UpperCasing, ChangesOnlyTheLettersAToZByteByByte) {
    EXPECT_EQ(UpperCaseAscii("azAZ09`{@[/\xE4\xFC\x81\x61"), "AZAZ09`{@[/\xE4\xFC\x81\x41");
    EXPECT_EQ(UpperCaseAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
