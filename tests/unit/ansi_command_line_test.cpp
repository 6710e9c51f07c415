#include "core/command.h"
#include "ansi_splitter.h"
#include "command_arguments.h"
#include "platform/wide_command_line.h"
#include "platform/wide_text.h"

#include "ansi_text.h"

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

// The tool reads its command line wide: every line of the table, widened from the ANSI code
// page, gives the same arguments widened.
TEST_P(ArgumentSplitting, CutsTheSameArgumentsFromTheWideLine) {
    const SplitCase& split = GetParam();
    std::vector<std::string> widened;
    for (const std::string& argument : split.arguments) {
        widened.push_back(Utf8FromAnsi(argument));
    }
    EXPECT_EQ(ArgumentsOf(Widen(split.commandLine).c_str()), widened);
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

struct WideSplitCase {
    const char* name;
    const wchar_t* commandLine;
    std::vector<std::wstring> arguments;
};

class WideArgumentSplitting : public testing::TestWithParam<WideSplitCase> {};

// Each argument comes back from its UTF-8 form exactly as the line held it.
TEST_P(WideArgumentSplitting, CutsArgumentsThatNoCodePageCouldHold) {
    std::vector<std::wstring> arguments;
    for (const std::string& argument : ArgumentsOf(GetParam().commandLine)) {
        arguments.push_back(WideFromUtf8(argument));
    }
    EXPECT_EQ(arguments, GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, WideArgumentSplitting,
    testing::Values(
        WideSplitCase{"CyrillicFolder",
                      L"comenrol \"C:\\Users\\\u0414\u043C\u0438\u0442\u0440\u0438\u0439"
                      L"\\a b.dll\"",
                      {L"C:\\Users\\\u0414\u043C\u0438\u0442\u0440\u0438\u0439\\a b.dll"}},
        WideSplitCase{"CjkCaptureFile",
                      L"comenrol /capture:\u6355\u83B7.reg x.dll",
                      {L"/capture:\u6355\u83B7.reg", L"x.dll"}},
        WideSplitCase{"SurrogatePairKeptWhole", L"comenrol \U0001F600\"a b\"", {L"\U0001F600a b"}},
        WideSplitCase{"LoneSurrogatesKept",
                      L"comenrol \xD800 a\xDC00" L"b",
                      {std::wstring(1, L'\xD800'), L"a\xDC00" L"b"}},
        WideSplitCase{"WideSpacesAreNoSeparators",
                      L"comenrol a\u3000b\u00A0c\u2028d",
                      {L"a\u3000b\u00A0c\u2028d"}},
        WideSplitCase{"QuotedRunsAcrossScripts",
                      L"comenrol \u0416\"\u4E2D \u6587\"\u0416 /u",
                      {L"\u0416\u4E2D \u6587\u0416", L"/u"}},
        WideSplitCase{"QuotedProgramNameOutsideTheCodePage",
                      L"\"C:\\\u5DE5\u5177\\comenrol.exe\" /u x.dll",
                      {L"/u", L"x.dll"}}),
    CaseName);

struct CodePageLineCase {
    const char* name;
    unsigned codePage;
    const char* commandLine;
};

class CodePageLine : public testing::TestWithParam<CodePageLineCase> {};

// What the ANSI splitter cuts, character by character of the code page, the wide one cuts from
// the same line widened.
TEST_P(CodePageLine, SplitsWideAsItSplitsInTheCodePage) {
    const unsigned codePage = GetParam().codePage;
    const char* line = GetParam().commandLine;
    auto widen = [codePage](const std::string& text) {
        std::wstring wide(text.size(), L'\0');
        wide.resize(MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data(), static_cast<int>(wide.size())));
        return wide;
    };
    const CharacterStepper step =
        codePage == 932 ? +[](const char* at) { return NextCharacterInCodePage(932, at); }
                        : +[](const char* at) { return NextCharacterInCodePage(1252, at); };
    std::vector<std::wstring> expected;
    for (int index = 1; index <= ArgumentCount(line, step); ++index) {
        expected.push_back(widen(ArgumentAt(line, index, step)));
    }
    std::vector<std::wstring> arguments;
    for (const std::string& argument : ArgumentsOf(widen(line).c_str())) {
        arguments.push_back(WideFromUtf8(argument));
    }
    EXPECT_EQ(arguments, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CodePageLine,
    testing::Values(
        CodePageLineCase{"SecondByteIsAQuote", 932, "comenrol \x81\" \x81 x"},
        CodePageLineCase{"SecondByteIsABackslash", 932, "comenrol \"C:\\\x95\\\\a b.dll\" /u"},
        CodePageLineCase{"KatakanaAndQuotes", 932, "comenrol /i:\"\x83\x65 \x83\x58\" \xB1.dll"},
        CodePageLineCase{"WesternLetters", 1252, "comenrol \"C:\\Caf\xE9\\\x80 x.dll\" /r"}),
    CaseName);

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

TEST(ArgumentSplittingOfTheProcess, ReadsThisProcessWideCommandLine) {
    EXPECT_EQ(CommandLineArguments(), ArgumentsOf(GetCommandLineW()));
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
