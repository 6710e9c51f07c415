#include "core/pe_image.h"
#include "registration/twin_hand_over.h"

#include "ansi_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A DOS header pointing at a PE signature and a file header of the machine, at newHeader.
std::string ImageFor(WORD machine, std::size_t newHeader = 0x80) {
    std::string image(newHeader + 24, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    for (int byte = 0; byte < 4; ++byte)
        image[0x3C + byte] = static_cast<char>(newHeader >> (8 * byte));
    image.replace(newHeader, 4, std::string("PE\0\0", 4));
    image[newHeader + 4] = static_cast<char>(machine & 0xFF);
    image[newHeader + 5] = static_cast<char>(machine >> 8);
    return image;
}

std::optional<WORD> MachineOf(const std::string& image) { return ReadPeMachine(image); }

struct ImageCase {
    const char* name;
    std::string image;
    std::optional<WORD> machine;
};

class MachineOfImage : public testing::TestWithParam<ImageCase> {};

TEST_P(MachineOfImage, IsReadOnlyFromAWholePeHeader) {
    EXPECT_EQ(MachineOf(GetParam().image), GetParam().machine);
}

const std::string X64Image = ImageFor(0x8664);

INSTANTIATE_TEST_SUITE_P(
    Headers, MachineOfImage,
    testing::Values(
        ImageCase{"X86", ImageFor(0x014C), 0x014C}, ImageCase{"X64", X64Image, 0x8664},
        ImageCase{"Arm64", ImageFor(0xAA64), 0xAA64},
        ImageCase{"HeaderRightAfterTheDosHeader", ImageFor(0x8664, 0x40), 0x8664},
        ImageCase{"MachineFieldIsTheLastByteRead", X64Image.substr(0, 0x80 + 6), 0x8664},
        ImageCase{"MachineFieldCutShort", X64Image.substr(0, 0x80 + 5), std::nullopt},
        ImageCase{"NoDosSignature", "ZM" + X64Image.substr(2), std::nullopt},
        ImageCase{"NoPeSignature",
                  [] {
                      std::string image = X64Image;
                      image[0x81] = 'X';
                      return image;
                  }(),
                  std::nullopt},
        ImageCase{"NewHeaderBeyondTheEnd", ImageFor(0x8664, 0x80).substr(0, 0x80), std::nullopt},
        ImageCase{"NewHeaderOffsetThatWrapsAround",
                  [] {
                      std::string image = X64Image;
                      image.replace(0x3C, 4, "\xFE\xFF\xFF\xFF");
                      return image;
                  }(),
                  std::nullopt},
        ImageCase{"TooShortForADosHeader", "MZ", std::nullopt},
        ImageCase{"PlainText", std::string(200, 'x'), std::nullopt}),
    [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(MachineName, NamesTheArchitecturesUsersKnowAndNumbersTheRest) {
    EXPECT_EQ(MachineName(0x014C), "x86");
    EXPECT_EQ(MachineName(0x8664), "x64");
    EXPECT_EQ(MachineName(0xAA64), "ARM64");
    EXPECT_EQ(MachineName(0x01C4), "32-bit ARM");
    EXPECT_EQ(MachineName(0x0200), "Itanium");
    EXPECT_EQ(MachineName(0x5064), "machine 0x5064");
}

struct TwinCommandLineCase {
    const char* name;
    const char* commandLine;
    const char* twinCommandLine;
};

class TwinCommandLineOf : public testing::TestWithParam<TwinCommandLineCase> {};

TEST_P(TwinCommandLineOf, ReplacesOnlyTheProgramName) {
    EXPECT_EQ(TwinCommandLine(Widen(GetParam().commandLine).c_str(),
                              L"C:\\My Tools\\comenrol64.exe"),
              Widen(GetParam().twinCommandLine));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, TwinCommandLineOf,
    testing::Values(
        TwinCommandLineCase{"SwitchAndPath", "comenrol /u x.dll",
                            "\"C:\\My Tools\\comenrol64.exe\" /u x.dll"},
        TwinCommandLineCase{"ProgramNameAlone", "comenrol", "\"C:\\My Tools\\comenrol64.exe\""},
        TwinCommandLineCase{"QuotedProgramNameWithSpaces",
                            "\"C:\\Program Files\\comenrol.exe\" \"a b.dll\"",
                            "\"C:\\My Tools\\comenrol64.exe\" \"a b.dll\""},
        TwinCommandLineCase{"SeparatorsBeforeTheProgramName", " \tcomenrol x.dll",
                            "\"C:\\My Tools\\comenrol64.exe\" x.dll"},
        TwinCommandLineCase{"SeparatorsAndQuotesKept", "comenrol\t \"/u\"\x01x.dll  \"",
                            "\"C:\\My Tools\\comenrol64.exe\"\t \"/u\"\x01x.dll  \""},
        TwinCommandLineCase{"ProgramNameOfAlternatingRuns", "com\"enrol tool\".exe /r x.dll",
                            "\"C:\\My Tools\\comenrol64.exe\" /r x.dll"},
        TwinCommandLineCase{"QuotedProgramNameGluedToArgument", "\"comenrol\"x y",
                            "\"C:\\My Tools\\comenrol64.exe\" y"}),
    [](const testing::TestParamInfo<TwinCommandLineCase>& info) {
        return std::string(info.param.name);
    });

// What follows the program name reaches the twin code unit for code unit, whatever no code page
// holds: Cyrillic, a lone surrogate, a character beyond the basic plane.
TEST(TwinCommandLineOfWideText, KeepsEveryCodeUnitAfterTheProgramName) {
    const std::wstring arguments =
        L" /i:\u0451\xD800 \"C:\\\u0414\u043C \U0001F4C1\\x.dll\"\t";
    EXPECT_EQ(TwinCommandLine((L"\"C:\\\u5DE5\u5177\\comenrol.exe\"" + arguments).c_str(),
                              L"C:\\\u5DE5\u5177\\comenrol64.exe"),
              L"\"C:\\\u5DE5\u5177\\comenrol64.exe\"" + arguments);
}

}  // namespace
