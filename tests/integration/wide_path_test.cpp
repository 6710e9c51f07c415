// Servers and capture files in folders whose names the ANSI code page cannot hold: the tool
// reads its command line wide and hands every path to the system as it was given. Each run
// starts the tool with CreateProcessW and the server's full path, from the servers' folder.

#include "ansi_text.h"
#include "comenrol_runner.h"
#include "file_contents.h"
#include "foreign_folder_server.h"
#include "program_directory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct ForeignPlace {
    const char* name;
    const wchar_t* folder;
    const wchar_t* serverName;  // without .dll
    const wchar_t* captureName;
};

const ForeignPlace foreignPlaces[] = {
    // Дмитрий, просмотр, захват
    {"Cyrillic", L"\u0414\u043C\u0438\u0442\u0440\u0438\u0439",
     L"\u043F\u0440\u043E\u0441\u043C\u043E\u0442\u0440", L"\u0437\u0430\u0445\u0432\u0430\u0442"},
    // 用户 数据, 查看器, 捕获
    {"Cjk", L"\u7528\u6237 \u6570\u636E", L"\u67E5\u770B\u5668", L"\u6355\u83B7"},
    // A folder beyond the basic plane and a Western letter, which both code pages hold; a server
    // named in Greek that the OEM code page 437 holds and the ANSI one does not (Γατα), so that
    // its fault message shows whether the name was read wide.
    {"BeyondTheBasicPlane", L"Caf\u00E9 \U0001F4C1", L"\u0393\u03B1\u03C4\u03B1", L"caf\u00E9"},
};

bool AnsiCodePageHolds(const std::wstring& text) {
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr,
                        &usedDefault);
    return !usedDefault;
}

// What a pipe shows of text: each character in the OEM code page, or its default character.
std::string InOemCodePage(const std::wstring& text) {
    CPINFO codePage{};
    GetCPInfo(CP_OEMCP, &codePage);
    std::string oem;
    for (std::size_t at = 0; at < text.size();) {
        // A surrogate pair is one character.
        const int units = IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() ? 2 : 1;
        char bytes[4];
        BOOL usedDefault = FALSE;
        const int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, &text[at], units,
                                               bytes, sizeof bytes, nullptr, &usedDefault);
        at += units;
        oem += usedDefault || length <= 0
                   ? std::string(1, static_cast<char>(codePage.DefaultChar[0]))
                   : std::string(bytes, length);
    }
    return oem;
}

std::string RegexEscaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The place's server: a fixture copied into a folder of the place's name.
class ServerInForeignFolder : public ForeignFolderServer {
public:
    ServerInForeignFolder(const ForeignPlace& place, const std::string& fixtureFileName)
        : ForeignFolderServer(ServerDirectory(), fixtureFileName, place.folder,
                              std::wstring(place.serverName) + L".dll"),
          place_(place) {}

    std::wstring CapturePath() const { return Folder() + L"\\" + place_.captureName + L".reg"; }

private:
    const ForeignPlace& place_;
};

ComenrolOutcome RunWide(ComenrolRunner& runner, const std::wstring& commandLine,
                        const std::string& fixtureAction = {}) {
    ComenrolCall call("", fixtureAction);
    call.wideCommandLine = commandLine;
    return runner.Run(call);
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

using ForeignFolder = ComenrolCases<ForeignPlace>;

TEST_P(ForeignFolder, RegistersAndUnregistersAServerThere) {
    ServerInForeignFolder server(GetParam(), "fixture_both.dll");
    ASSERT_FALSE(AnsiCodePageHolds(server.ServerPath())) << "the test needs a path ANSI lacks";
    ExpectSilentCallOf(RunWide(runner, L"comenrol " + Quoted(server.ServerPath())),
                       "DllRegisterServerForUser");
    ExpectSilentCallOf(RunWide(runner, L"comenrol /u " + Quoted(server.ServerPath())),
                       "DllUnregisterServerForUser");
}

TEST_P(ForeignFolder, NamesTheModuleOfAFaultInTheOemCodePage) {
    ServerInForeignFolder server(GetParam(), "fixture_both.dll");
    ComenrolOutcome outcome =
        RunWide(runner, L"comenrol " + Quoted(server.ServerPath()), "read-null");
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 6u) << Describe(outcome);
    const std::string pattern = "Access violation at address {address} in module '" +
                                RegexEscaped(InOemCodePage(server.ServerFileName())) +
                                "'\\. Read of address {0}\r\n";
    EXPECT_TRUE(
        std::regex_match(outcome.process.standardOutput, std::regex(AddressesOfThisBuild(pattern))))
        << Describe(outcome);
    EXPECT_EQ(outcome.process.standardError, "");
}

TEST_P(ForeignFolder, CapturesIntoAFileThere) {
    ServerInForeignFolder server(GetParam(), "fixture_registry.dll");
    ComenrolOutcome outcome = RunWide(runner, L"comenrol /capture:" + Quoted(server.CapturePath()) +
                                                  L" " + Quoted(server.ServerPath()));
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardError, "");
    HANDLE file = CreateFileW(server.CapturePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no capture file";
    std::wstring text(32768, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    EXPECT_EQ(text.rfind(L"\xFEFFWindows Registry Editor Version 5.00\r\n", 0), 0u);
    EXPECT_NE(text.find(L"ComenrolFixture.Values"), std::wstring::npos);
    // Nothing but the server, its runtime and the file: the temporary file went into place.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((server.Folder() + L"\\*.comenrol-*").c_str(), &entry);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file was left";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST_P(ForeignFolder, SaysOnStandardErrorWhatItCannotLoad) {
    ServerInForeignFolder server(GetParam(), "fixture_both.dll");
    const std::wstring missing = server.Folder() + L"\\" + GetParam().captureName + L".dll";
    ComenrolOutcome outcome = RunWide(runner, L"comenrol " + Quoted(missing));
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    const std::string start = "comenrol: cannot load '" + InOemCodePage(missing) + "': ";
    EXPECT_EQ(outcome.process.standardError.rfind(start, 0), 0u) << Describe(outcome);
}

INSTANTIATE_TEST_SUITE_P(Places, ForeignFolder, ::testing::ValuesIn(foreignPlaces), CaseName);

// The tests above are worth their name only where the ANSI code page is a Western one.
TEST(WidePathPrefix, HasTheWesternAnsiCodePage) { EXPECT_EQ(GetACP(), 1252u); }

// DllInstall gets the text after /i: as the command line held it, whatever code page lacks it.
TEST(WideInstallText, ReachesDllInstallUnchanged) {
    ComenrolRunner runner;
    // ёлка, 捕获 and a character beyond the basic plane
    const std::wstring text = L"\u0451\u043B\u043A\u0430 \u6355\u83B7\U0001F600";
    ComenrolOutcome outcome =
        RunWide(runner, L"comenrol /n \"/i:" + text + L"\" " +
                            Quoted(Widen(ComenrolRunner::FixturePath("fixture_install.dll"))));
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    char utf8[128];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           utf8, sizeof utf8, nullptr, nullptr);
    EXPECT_EQ(outcome.fixtureLog,
              (std::vector<std::string>{"DllInstall(TRUE, \"" + std::string(utf8, length) + "\")",
                                        DetachAtProcessEnd}));
}

}  // namespace
