// Each tool hands a library of the other architecture to its twin beside it, which does the job
// and says everything itself; without a twin that can start, or for a third architecture, the
// tool refuses with one line.

#include "comenrol_runner.h"
#include "file_contents.h"
#include "foreign_folder_server.h"
#include "platform/unique_handle.h"
#include "temporary_directory.h"
#include "twin_places.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The library each tool is given lies with the other architecture's servers, beside the runtime
// DLLs they need; the tool starts in a folder of its own.
std::string LibraryDirectoryFor(Tool tool) { return ServerDirectoryOf(TwinOf(tool)); }

// What the twin's fixture writes before each of its lines.
std::string TwinOrigin(Tool tool) {
    return tool == Tool::X86 ? "x64 comenrol64.exe: " : "x86 comenrol.exe: ";
}

const std::map<std::string, std::string> ProcessLogged = {{"COMENROL_FIXTURE_LOG_PROCESS", "1"}};

std::string RegexEscaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
}

void ReplaceEvery(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::string::size_type at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

struct HandOverCase {
    const char* name;
    Tool tool;  // the tool started; the library is for its twin
    // {library} is the full path of the fixture named next, {tools} the tools' directory; in the
    // log, {directory} is the current folder the tool starts in, which is not the library's.
    const char* commandLine;
    const char* fixture;
    const char* fixtureAction;
    OutputTarget standardOutput;
    DWORD exitStatus;
    // Regular expressions for all of standard output and of standard error; {path} is the
    // library's path as the tool quotes it.
    const char* output;
    const char* error;
    std::vector<std::string> twinLog;  // each line after the twin's origin
};

const std::string Detach = DetachAtProcessEnd;

const HandOverCase handOverCases[] = {
    {"X86ToolRegistersThroughTheX64Twin",
     Tool::X86,
     "comenrol \"{library}\"",
     "fixture_both.dll",
     "",
     OutputTarget::CapturedPipe,
     0,
     "",
     "",
     {"DllRegisterServerForUser", Detach}},
    {"X86ToolUnregistersMachineWideThroughTheX64Twin",
     Tool::X86,
     "comenrol /U \"{library}\"",
     "fixture_machine.dll",
     "",
     OutputTarget::CapturedPipe,
     0,
     "",
     "",
     {"DllUnregisterServer", Detach}},
    {"X64ToolRegistersThroughTheX86Twin",
     Tool::X64,
     "comenrol64 /r \"{library}\"",
     "fixture_user.dll",
     "",
     OutputTarget::CapturedPipe,
     0,
     "",
     "",
     {"DllRegisterServerForUser", Detach}},
    {"X64ToolUnregistersThroughTheX86Twin",
     Tool::X64,
     "comenrol64 /u \"{library}\"",
     "fixture_both.dll",
     "",
     OutputTarget::CapturedPipe,
     0,
     "",
     "",
     {"DllUnregisterServerForUser", Detach}},
    {"ArgumentsReachTheX64TwinByteForByte",
     Tool::X86,
     "comenrol.exe \t \"/u\"  \"{library}\"\t \"",
     "fixture_both.dll",
     "log-process",
     OutputTarget::CapturedPipe,
     0,
     "",
     "",
     {"DllUnregisterServerForUser",
      "command line: \"{tools}\\comenrol64.exe\" \t \"/u\"  \"{library}\"\t \"",
      "current directory: {directory}", Detach}},
    {"ArgumentsReachTheX86TwinByteForByte",
     Tool::X64,
     "\"{tools}\\comenrol64.exe\" /r\x01{library}",
     "fixture_machine.dll",
     "log-process",
     OutputTarget::CapturedPipe,
     0,
     "",
     "",
     {"DllRegisterServer", "command line: \"{tools}\\comenrol.exe\" /r\x01{library}",
      "current directory: {directory}", Detach}},
    {"FaultLineOfTheX64Twin",
     Tool::X86,
     "comenrol \"{library}\"",
     "fixture_both.dll",
     "read-null",
     OutputTarget::CapturedPipe,
     6,
     R"(Access violation at address [0-9A-F]{16} in module 'fixture_both\.dll'\. Read of address 0{16}\r\n)",
     "",
     {"DllRegisterServerForUser", Detach}},
    {"FaultLineOfTheX86Twin",
     Tool::X64,
     "comenrol64 \"{library}\"",
     "fixture_both.dll",
     "read-null",
     OutputTarget::CapturedPipe,
     6,
     R"(Access violation at address [0-9A-F]{8} in module 'fixture_both\.dll'\. Read of address 0{8}\r\n)",
     "",
     {"DllRegisterServerForUser", Detach}},
    {"FailedStatusOfTheX64Twin",
     Tool::X86,
     "comenrol \"{library}\"",
     "fixture_both.dll",
     "return=80004005",
     OutputTarget::CapturedPipe,
     5,
     "",
     "comenrol: DllRegisterServerForUser of '{path}' failed with status 0x80004005(: "
     "[^\r\n]+)?\r\n",
     {"DllRegisterServerForUser", Detach}},
    {"MissingEntryPointInTheX86Twin",
     Tool::X64,
     "comenrol64 /u \"{library}\"",
     "fixture_none.dll",
     "",
     OutputTarget::CapturedPipe,
     4,
     "",
     "comenrol: '{path}' exports neither DllUnregisterServerForUser nor DllUnregisterServer\r\n",
     {Detach}},
    // The twin's standard output is this tool's: missing, so the fault line ends the twin in its
    // unhandled-fault report.
    {"UnhandledFaultOfTheX64Twin",
     Tool::X86,
     "comenrol \"{library}\"",
     "fixture_both.dll",
     "raise=E0001234",
     OutputTarget::Missing,
     1,
     "",
     "comenrol: unhandled fault: [^\r\n]* in module 'comenrol64\\.exe'[^\r\n]*\r\n",
     {"DllRegisterServerForUser", Detach}},
};

class HandOver : public ComenrolCases<HandOverCase> {
protected:
    std::string Expanded(std::string text) const {
        const HandOverCase& handOver = GetParam();
        ReplaceEvery(text, "{library}",
                     LibraryDirectoryFor(handOver.tool) + "\\" + handOver.fixture);
        ReplaceEvery(text, "{tools}", ToolDirectory());
        ReplaceEvery(text, "{directory}", elsewhere.Path());
        return text;
    }

    TemporaryDirectory elsewhere{"comenrol current folder"};

    std::string ExpandedPattern(const std::string& pattern) const {
        std::string text = pattern;
        ReplaceEvery(text, "{path}", RegexEscaped(Expanded("{library}")));
        return text;
    }
};

TEST_P(HandOver, TheTwinDoesTheJobAndSaysEverything) {
    const HandOverCase& handOver = GetParam();
    ComenrolOutcome outcome = runner.Run(
        {Expanded(handOver.commandLine), handOver.fixtureAction, "", handOver.standardOutput},
        ToolPathOf(handOver.tool), elsewhere.Path(), ProcessLogged);
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, handOver.exitStatus) << Describe(outcome);
    EXPECT_TRUE(std::regex_match(outcome.process.standardOutput,
                                 std::regex(ExpandedPattern(handOver.output))))
        << Describe(outcome);
    EXPECT_TRUE(std::regex_match(outcome.process.standardError,
                                 std::regex(ExpandedPattern(handOver.error))))
        << Describe(outcome);
    std::vector<std::string> log;
    for (const std::string& line : handOver.twinLog)
        log.push_back(TwinOrigin(handOver.tool) + Expanded(line));
    EXPECT_EQ(outcome.fixtureLog, log);
}

INSTANTIATE_TEST_SUITE_P(Twins, HandOver, ::testing::ValuesIn(handOverCases), CaseName);

using WideHandOver = ComenrolCases<Tool>;

// The twin gets the wide command line unchanged: a library in a folder whose name the ANSI code
// page cannot hold reaches it whole.
TEST_P(WideHandOver, GivesTheTwinALibraryOutsideTheAnsiCodePage) {
    const Tool tool = GetParam();
    // Дмитрий 数据, 查看器.dll
    ForeignFolderServer server(LibraryDirectoryFor(tool), "fixture_both.dll",
                               L"\u0414\u043C\u0438\u0442\u0440\u0438\u0439 \u6570\u636E",
                               L"\u67E5\u770B\u5668.dll");
    ComenrolCall call("");
    call.wideCommandLine = L"comenrol \"" + server.ServerPath() + L"\"";
    const TemporaryDirectory elsewhere("comenrol current folder");
    ComenrolOutcome outcome = runner.Run(call, ToolPathOf(tool), elsewhere.Path(), ProcessLogged);
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_EQ(outcome.process.standardError, "");
    EXPECT_EQ(outcome.fixtureLog,
              (std::vector<std::string>{TwinOrigin(tool) + "DllRegisterServerForUser",
                                        TwinOrigin(tool) + Detach}));
}

INSTANTIATE_TEST_SUITE_P(Twins, WideHandOver, ::testing::Values(Tool::X86, Tool::X64),
                         [](const testing::TestParamInfo<Tool>& info) {
                             return std::string(info.param == Tool::X86 ? "X86Tool" : "X64Tool");
                         });

// A tool copied alone into a fresh directory, with a file of the twin's name beside it or not.
class LoneTool {
public:
    LoneTool(Tool tool, const char* twinContents) : directory_("comenrol lone tool") {
        if (!CopyFileA(ToolPathOf(tool).c_str(), Path(tool).c_str(), TRUE))
            throw std::runtime_error("cannot copy " + ToolFileNameOf(tool));
        if (twinContents != nullptr) {
            UniqueHandle file(CreateFileA(directory_.PathOf(ToolFileNameOf(TwinOf(tool))).c_str(),
                                          GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            if (!file.Valid() ||
                !WriteFile(file.Get(), twinContents, lstrlenA(twinContents), &written, nullptr))
                throw std::runtime_error("cannot write the twin's file");
        }
    }

    const std::string& Directory() const { return directory_.Path(); }
    std::string Path(Tool tool) const { return directory_.PathOf(ToolFileNameOf(tool)); }

private:
    TemporaryDirectory directory_;
};

struct UnavailableTwinCase {
    const char* name;
    Tool tool;
    const char* twinContents;  // a file of the twin's name holding this; none when null
    const char* libraryArchitecture;
    const char* twinFileName;
    // A regular expression for the system's reason; {twin} is the twin's path. Never a bare %1.
    const char* reason;
};

const char* const ReasonNamingNoFile = "[^%\r\n]+";

const UnavailableTwinCase unavailableTwinCases[] = {
    {"X64TwinMissing", Tool::X86, nullptr, "x64", "comenrol64.exe", ReasonNamingNoFile},
    {"X86TwinMissing", Tool::X64, nullptr, "x86", "comenrol.exe", ReasonNamingNoFile},
    // "Bad EXE format for %1." in Wine, "%1 is not a valid Win32 application." in Windows.
    {"X64TwinIsNoProgram", Tool::X86, "plain text\r\n", "x64", "comenrol64.exe",
     "[^%\r\n]*{twin}[^%\r\n]*"},
};

using UnavailableTwin = ComenrolCases<UnavailableTwinCase>;

TEST_P(UnavailableTwin, NamesTheLibrarysArchitectureAndTheProgramThatWouldRegisterIt) {
    const UnavailableTwinCase& unavailable = GetParam();
    LoneTool lone(unavailable.tool, unavailable.twinContents);
    std::string library = LibraryDirectoryFor(unavailable.tool) + "\\fixture_both.dll";
    const TemporaryDirectory elsewhere("comenrol current folder");
    ComenrolOutcome outcome =
        runner.Run({"comenrol \"" + library + "\""}, lone.Path(unavailable.tool), elsewhere.Path(),
                   ProcessLogged);
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    const std::string twin = lone.Directory() + "\\" + unavailable.twinFileName;
    std::string start = "comenrol: cannot load '" + library + "': it is a library for " +
                        unavailable.libraryArchitecture + ", which " + unavailable.twinFileName +
                        " registers, but '" + twin + "' cannot be started: ";
    const std::string& error = outcome.process.standardError;
    EXPECT_EQ(error.substr(0, start.size()), start) << Describe(outcome);
    std::string reason = unavailable.reason;
    ReplaceEvery(reason, "{twin}", RegexEscaped(twin));
    EXPECT_TRUE(std::regex_match(error.substr(start.size()), std::regex(reason + "\r\n")))
        << Describe(outcome);
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Twins, UnavailableTwin, ::testing::ValuesIn(unavailableTwinCases),
                         CaseName);

// An x64 fixture that says it is for ARM64.
void WriteArm64Library(const std::string& path) {
    std::string image = ReadWholeFile(ServerDirectoryOf(Tool::X64) + "\\fixture_both.dll");
    if (image.size() < 0x40)
        throw std::runtime_error("no x64 fixture to copy");
    std::size_t newHeader =
        static_cast<unsigned char>(image[0x3C]) | static_cast<unsigned char>(image[0x3D]) << 8;
    image[newHeader + 4] = '\x64';
    image[newHeader + 5] = '\xAA';
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.Valid() ||
        !WriteFile(file.Get(), image.data(), static_cast<DWORD>(image.size()), &written, nullptr))
        throw std::runtime_error("cannot write " + path);
}

void WriteTextFile(const std::string& path) {
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.Valid() || !WriteFile(file.Get(), "plain text\r\n", 12, &written, nullptr))
        throw std::runtime_error("cannot write " + path);
}

struct RefusedLibraryCase {
    const char* name;
    Tool tool;
    const char* library;  // the file in the scratch directory, or {twin} for the twin's fixture
    bool startedByTheTwin;
    const char* errorAfterPath;  // a regular expression for what follows the quoted path
};

// Today's line when no architecture is named: the loader's reason alone.
const char* const LoaderReason = "(?!it is a library)[^%\r\n]+\r\n";
const char* const ThirdArchitecture =
    "it is a library for ARM64, which neither comenrol\\.exe nor comenrol64\\.exe can load\r\n";

const RefusedLibraryCase refusedLibraryCases[] = {
    {"Arm64ForTheX86Tool", Tool::X86, "arm64 server.dll", false, ThirdArchitecture},
    {"Arm64ForTheX64Tool", Tool::X64, "arm64 server.dll", false, ThirdArchitecture},
    {"NoPeImageForTheX86Tool", Tool::X86, "not a library.dll", false, LoaderReason},
    {"NoPeImageForTheX64Tool", Tool::X64, "not a library.dll", false, LoaderReason},
    // What the twin cannot load either, it never hands back.
    {"TwinKeepsALibraryOfTheOtherArchitecture", Tool::X86, "{twin}", true, LoaderReason},
};

class RefusedLibrary : public ComenrolCases<RefusedLibraryCase> {
protected:
    void SetUp() override {
        WriteArm64Library(scratch.PathOf("arm64 server.dll"));
        WriteTextFile(scratch.PathOf("not a library.dll"));
    }

    TemporaryDirectory scratch{"comenrol scratch"};
};

TEST_P(RefusedLibrary, ExitsWithOneLineNamingWhatIsWrong) {
    const RefusedLibraryCase& refused = GetParam();
    std::string library = std::string(refused.library) == "{twin}"
                              ? LibraryDirectoryFor(refused.tool) + "\\fixture_both.dll"
                              : scratch.PathOf(refused.library);
    std::map<std::string, std::string> environment = ProcessLogged;
    if (refused.startedByTheTwin)
        environment["COMENROL_HANDED_OVER"] = "1";
    ComenrolOutcome outcome = runner.Run({"comenrol \"" + library + "\""}, ToolPathOf(refused.tool),
                                         scratch.Path(), environment);
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_TRUE(std::regex_match(outcome.process.standardError,
                                 std::regex("comenrol: cannot load '" + RegexEscaped(library) +
                                            "': " + refused.errorAfterPath)))
        << Describe(outcome);
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Twins, RefusedLibrary, ::testing::ValuesIn(refusedLibraryCases), CaseName);

// The twin searches for the cause of a failed load of its own architecture and names it.
TEST(HandOverOfAServerMissingItsDependency, TheTwinNamesTheMissingDll) {
    for (Tool tool : {Tool::X86, Tool::X64}) {
        SCOPED_TRACE(tool == Tool::X86 ? "comenrol.exe" : "comenrol64.exe");
        const TemporaryDirectory folder("comenrol viewer");
        const TemporaryDirectory elsewhere("comenrol current folder");
        const std::string server = folder.PathOf("fixture_needs_dependency.dll");
        ASSERT_TRUE(
            CopyFileA((LibraryDirectoryFor(tool) + "\\fixture_needs_dependency.dll").c_str(),
                      server.c_str(), TRUE));
        ComenrolRunner runner;
        ComenrolOutcome outcome =
            runner.Run({"comenrol \"" + server + "\""}, ToolPathOf(tool), elsewhere.Path(), {});
        ASSERT_TRUE(Completed(outcome));
        EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
        EXPECT_EQ(outcome.process.standardError,
                  "comenrol: cannot load '" + server +
                      "': it needs 'fixture_dependency.dll', which is in none of the folders the "
                      "loader searched (error 126)\r\n");
    }
}

}  // namespace
