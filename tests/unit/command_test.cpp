#include "core/command.h"

#include "core/capture/capture_formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    Operation operation;
    std::string library;
    bool perUser;
    bool initializeOle;
    std::string captureFile;
};

class CommandParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandParsing, GivesTheOperationAndItsOptions) {
    const ParseCase& parse = GetParam();
    const Command command = ParseCommand(parse.arguments);
    EXPECT_EQ(command.operation, parse.operation);
    EXPECT_EQ(command.library, parse.library);
    EXPECT_EQ(command.perUser, parse.perUser);
    EXPECT_EQ(command.initializeOle, parse.initializeOle);
    // A capture is a registration into FILE.
    EXPECT_EQ(command.captureFile, parse.captureFile.empty()
                                       ? std::nullopt
                                       : std::optional<std::string>(parse.captureFile));
    EXPECT_EQ(command.wrongUseReason, "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandParsing,
    testing::Values(
        ParseCase{"NoArguments", {}, Operation::Usage, "", false, false, ""},
        ParseCase{"HelpAlone", {"/?"}, Operation::Help, "", false, false, ""},
        ParseCase{"PathAlone", {"x.dll"}, Operation::Register, "x.dll", false, false, ""},
        ParseCase{"LoneOptionIsAPath", {"/user"}, Operation::Register, "/user", false, false, ""},
        ParseCase{"LoneCaptureIsAPath",
                  {"/capture:a.reg"},
                  Operation::Register,
                  "/capture:a.reg",
                  false,
                  false,
                  ""},
        ParseCase{"Register", {"/r", "x.dll"}, Operation::Register, "x.dll", false, false, ""},
        ParseCase{"Unregister", {"/U", "x.dll"}, Operation::Unregister, "x.dll", false, false, ""},
        ParseCase{"UserAlone", {"/user", "x.dll"}, Operation::Register, "x.dll", true, false, ""},
        ParseCase{"UnregisterForUser",
                  {"/u", "/USER", "x.dll"},
                  Operation::Unregister,
                  "x.dll",
                  true,
                  false,
                  ""},
        ParseCase{"EveryOptionInAnyOrder",
                  {"/Ole", "/user", "/R", "x.dll"},
                  Operation::Register,
                  "x.dll",
                  true,
                  true,
                  ""},
        ParseCase{"CaptureKeepsTheCaseOfItsFile",
                  {"/CAPTURE:C:\\Out\\Server.reg", "x.dll"},
                  Operation::Register,
                  "x.dll",
                  false,
                  false,
                  "C:\\Out\\Server.reg"},
        ParseCase{"CaptureFileWithDotsAndSpacesInside",
                  {"/capture:v1.2 keys.wxs", "x.dll"},
                  Operation::Register,
                  "x.dll",
                  false,
                  false,
                  "v1.2 keys.wxs"},
        ParseCase{"CaptureWithRegisterAndOptions",
                  {"/r", "/capture:a b.reg", "/user", "/ole", "x.dll"},
                  Operation::Register,
                  "x.dll",
                  true,
                  true,
                  "a b.reg"},
        ParseCase{"LastArgumentIsAlwaysTheLibrary",
                  {"/user", "/ole"},
                  Operation::Register,
                  "/ole",
                  true,
                  false,
                  ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

struct WrongUseCase {
    const char* name;
    std::vector<std::string> arguments;
    // Empty where the command line has none of the options and keeps the old answer.
    std::string reason;
};

class WrongCommand : public testing::TestWithParam<WrongUseCase> {};

TEST_P(WrongCommand, NamesTheOffendingArgument) {
    const Command command = ParseCommand(GetParam().arguments);
    EXPECT_EQ(command.operation, Operation::WrongUse);
    // The reason comes without the prefix that the tool writes before it.
    EXPECT_EQ(command.wrongUseReason.empty() ? "" : "comenrol: " + command.wrongUseReason,
              GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WrongCommand,
    testing::Values(WrongUseCase{"UnknownSwitchAlone", {"/x", "x.dll"}, ""},
                    WrongUseCase{"TwoPaths", {"a.dll", "b.dll"}, ""},
                    WrongUseCase{"RegisterTwice", {"/r", "/R", "x.dll"}, ""},
                    WrongUseCase{"RegisterAndUnregister", {"/r", "/u", "x.dll"}, ""},
                    WrongUseCase{"UnknownSwitchBesideAnOption",
                                 {"/user", "/x", "x.dll"},
                                 "comenrol: '/x' is not a switch of comenrol"},
                    WrongUseCase{"HelpIsNoSwitchBeforeALibrary",
                                 {"/?", "x.dll"},
                                 "comenrol: '/?' is not a switch of comenrol"},
                    WrongUseCase{"OptionTwice",
                                 {"/user", "/USER", "x.dll"},
                                 "comenrol: '/USER' is given more than once"},
                    WrongUseCase{"OleTwice",
                                 {"/ole", "/ole", "x.dll"},
                                 "comenrol: '/ole' is given more than once"},
                    WrongUseCase{"RegisterAndUnregisterBesideAnOption",
                                 {"/ole", "/u", "/r", "x.dll"},
                                 "comenrol: '/r' cannot go with '/u'"},
                    WrongUseCase{"CaptureAfterUnregister",
                                 {"/u", "/capture:a.reg", "x.dll"},
                                 "comenrol: '/capture:a.reg' cannot go with '/u'"},
                    WrongUseCase{"UnregisterAfterCapture",
                                 {"/capture:a.reg", "/U", "x.dll"},
                                 "comenrol: '/U' cannot go with '/capture:'"},
                    WrongUseCase{"CaptureWithoutFile",
                                 {"/capture:", "x.dll"},
                                 "comenrol: '/capture:' needs a file name after the colon"},
                    WrongUseCase{"CaptureFileEndingInADot",
                                 {"/capture:x.wxs.", "x.dll"},
                                 "comenrol: '/capture:x.wxs.' ends in a dot, which Windows drops "
                                 "from a file's name"},
                    WrongUseCase{"CaptureFileEndingInASpace",
                                 {"/user", "/capture:a.reg ", "x.dll"},
                                 "comenrol: '/capture:a.reg ' ends in a space, which Windows drops "
                                 "from a file's name"},
                    WrongUseCase{"CaptureFileOfDotsAlone",
                                 {"/capture:..", "x.dll"},
                                 "comenrol: '/capture:..' ends in a dot, which Windows drops from "
                                 "a file's name"},
                    WrongUseCase{"CaptureTwice",
                                 {"/capture:a.reg", "/capture:b.reg", "x.dll"},
                                 "comenrol: '/capture:b.reg' is given more than once"},
                    WrongUseCase{"OptionWithoutSlash",
                                 {"user", "/ole", "x.dll"},
                                 "comenrol: 'user' is not a switch of comenrol"}),
    [](const testing::TestParamInfo<WrongUseCase>& info) { return std::string(info.param.name); });

struct InstallParseCase {
    const char* name;
    std::vector<std::string> arguments;
    Operation operation;
    bool callInstall;
    std::string installCommandLine;
    bool skipRegistration;
};

class InstallSwitchParsing : public testing::TestWithParam<InstallParseCase> {};

TEST_P(InstallSwitchParsing, GivesDllInstallsCallAndWhetherToRegisterToo) {
    const InstallParseCase& parse = GetParam();
    const Command command = ParseCommand(parse.arguments);
    EXPECT_EQ(command.operation, parse.operation);
    EXPECT_EQ(command.library, "x.dll");
    EXPECT_EQ(command.install.has_value(), parse.callInstall);
    EXPECT_EQ(command.install ? command.install->commandLine : "", parse.installCommandLine);
    EXPECT_EQ(command.install && !command.install->withRegistration, parse.skipRegistration);
    EXPECT_EQ(command.wrongUseReason, "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InstallSwitchParsing,
    testing::Values(
        InstallParseCase{
            "SilentIsAccepted", {"/s", "x.dll"}, Operation::Register, false, "", false},
        InstallParseCase{
            "SilentUnregister", {"/u", "/S", "x.dll"}, Operation::Unregister, false, "", false},
        InstallParseCase{
            "BareInstallPassesNothing", {"/i", "x.dll"}, Operation::Register, true, "", false},
        InstallParseCase{"InstallKeepsTheCaseOfItsText",
                         {"/I:User", "x.dll"},
                         Operation::Register,
                         true,
                         "User",
                         false},
        InstallParseCase{
            "InstallWithEmptyText", {"/i:", "x.dll"}, Operation::Register, true, "", false},
        InstallParseCase{"InstallTextKeepsColonsAndSpaces",
                         {"/i:a b:c", "x.dll"},
                         Operation::Register,
                         true,
                         "a b:c",
                         false},
        InstallParseCase{"NoRegistrationBeforeInstall",
                         {"/N", "/i:user", "x.dll"},
                         Operation::Register,
                         true,
                         "user",
                         true},
        InstallParseCase{"UninstallAlone",
                         {"/i", "/n", "/u", "/s", "x.dll"},
                         Operation::Unregister,
                         true,
                         "",
                         true},
        InstallParseCase{"BesideEveryOtherSwitch",
                         {"/s", "/user", "/capture:a.reg", "/ole", "/n", "/i:user", "x.dll"},
                         Operation::Register,
                         true,
                         "user",
                         true}),
    [](const testing::TestParamInfo<InstallParseCase>& info) {
        return std::string(info.param.name);
    });

INSTANTIATE_TEST_SUITE_P(
    InstallSwitches, WrongCommand,
    testing::Values(
        WrongUseCase{"NoRegistrationWithoutInstall",
                     {"/N", "x.dll"},
                     "comenrol: '/N' goes only with '/i': without DllInstall it leaves nothing to "
                     "call"},
        WrongUseCase{"NoRegistrationBesideUnregister",
                     {"/u", "/n", "/s", "x.dll"},
                     "comenrol: '/n' goes only with '/i': without DllInstall it leaves nothing to "
                     "call"},
        WrongUseCase{"InstallTwice",
                     {"/i", "/I:user", "x.dll"},
                     "comenrol: '/I:user' is given more than once"},
        WrongUseCase{
            "SilentTwice", {"/s", "/S", "x.dll"}, "comenrol: '/S' is given more than once"},
        WrongUseCase{"NoRegistrationTwice",
                     {"/n", "/i", "/n", "x.dll"},
                     "comenrol: '/n' is given more than once"},
        WrongUseCase{"InstallWithoutColon",
                     {"/s", "/iuser", "x.dll"},
                     "comenrol: '/iuser' is not a switch of comenrol"},
        WrongUseCase{"UnknownSwitchBesideSilent",
                     {"/s", "/x", "x.dll"},
                     "comenrol: '/x' is not a switch of comenrol"}),
    [](const testing::TestParamInfo<WrongUseCase>& info) { return std::string(info.param.name); });

TEST(Help, StartsWithTheCommandLineFormsAndEndsWithTheExitStatuses) {
    const std::vector<std::string>& lines = HelpLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "comenrol [/r|/u] [/user] [/ole] dllname");
    EXPECT_EQ(lines[1], "comenrol /capture:FILE [/user] [/ole] dllname");
    EXPECT_EQ(lines[2], "comenrol /?");
    for (const char* status : {"  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  5 ", "  6 ", "  7 ", "  8 "}) {
        bool listed = false;
        for (const std::string& line : lines) {
            listed = listed || line.rfind(status, 0) == 0;
        }
        EXPECT_TRUE(listed) << "exit status" << status;
    }
}

TEST(Help, ListsEveryCaptureFormatAndWhatItLeavesOut) {
    for (const CaptureFormat& format : CaptureFormats()) {
        std::size_t lines = 0;
        for (const std::string& line : HelpLines()) {
            lines += line.find(std::string(" ") + format.extension + " ") != std::string::npos ||
                             line.find(std::string(" ") + format.extension + ": ") != std::string::npos
                         ? 1
                         : 0;
        }
        EXPECT_EQ(lines, format.leftOut == nullptr ? 1u : 2u) << format.extension;
    }
}

TEST(Help, ListsRegsvr32sSwitches) {
    for (const char* listed : {"  /s ", "  /i[:cmdline] ", "  /n "}) {
        bool found = false;
        for (const std::string& line : HelpLines()) {
            found = found || line.rfind(listed, 0) == 0;
        }
        EXPECT_TRUE(found) << listed;
    }
}

}  // namespace
