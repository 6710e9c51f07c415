// Runs the tool as unpacked from the release package, where nothing of the build tree can
// stand in for what the package lacks.
#include "child_process.h"
#include "exclusive_sample_registry.h"
#include "manifest_resource.h"
#include "program_directory.h"
#include "twin_places.h"
#include "version_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes GetSystemDirectoryA or GetWindowsDirectoryA, which share this signature, and gives an
// empty string when the call fails or the path does not fit.
std::string SystemFolder(UINT(WINAPI* query)(LPSTR, UINT)) {
    char folder[MAX_PATH];
    UINT length = query(folder, MAX_PATH);
    // On success the call returns the length without the null, 10 for "C:\Windows". If the buffer
    // is too small it returns the size needed, at least MAX_PATH + 1, and on failure 0; both are
    // turned away here.
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// Runs a program from its own folder with a PATH of only the system folders, so the DLLs it loads
// can come from nowhere but its folder, a server's folder and the system.
ChildResult RunIsolated(const fs::path& program, const std::string& arguments = {},
                        const std::string& fixtureAction = {}) {
    ChildLaunch launch;
    launch.applicationPath = program.string();
    // The quoted path serves as the program's own name on its command line. The arguments are
    // appended directly, so callers begin them with a space, as in " /r".
    launch.commandLine = '"' + program.string() + '"' + arguments;
    launch.workingDirectory = program.parent_path().string();
    launch.environment["PATH"] =
        SystemFolder(GetSystemDirectoryA) + ";" + SystemFolder(GetWindowsDirectoryA);
    launch.environment["COMENROL_FIXTURE_ACTION"] = fixtureAction;
    return RunChild(launch);
}

// Made absolute because the child starts in a different working directory, where a relative path
// would point elsewhere.
fs::path PackageFolder() { return fs::absolute(PACKAGE_FOLDER); }

// Both tools of the package, each with its bridge and the servers of its architecture.
struct PackagedTool {
    const char* fileName;
    // Names the file that one test leaves out of the copy and then looks for in the tool's
    // complaint.
    const char* bridgeFileName;
    // Selects the folder of test servers, since a process can load only DLLs of its own
    // architecture.
    Tool architecture;
};

const PackagedTool PackagedTools[] = {
    {"comenrol.exe", "comenrol_bridge.dll", Tool::X86},
    {"comenrol64.exe", "comenrol64_bridge.dll", Tool::X64},
};

// A copy of the unpacked package without one of its files, in a folder of its own.
fs::path PackageCopyWithout(const fs::path& leftOut) {
    // Lies under the current directory and is named after the missing file, as in
    // "without-comenrol64_bridge.dll", so the copies for the two tools never mix.
    fs::path copy = fs::absolute("without-" + leftOut.filename().string());
    // Clears what an interrupted run may have left, which could include the very file that must be
    // missing. A folder that does not exist is no error.
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(PackageFolder())) {
        // Only the top level of the package is compared. A subfolder is copied whole, even if it
        // holds a file of the same name.
        if (entry.path().filename() != leftOut.filename()) {
            fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::recursive);
        }
    }
    return copy;
}

}  // namespace

TEST(PackagedTools, PrintUsageAndSucceedWithoutArguments) {
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        ChildResult outcome = RunIsolated(PackageFolder() / tool.fileName);

        ASSERT_TRUE(outcome.started) << outcome.failure;
        ASSERT_FALSE(outcome.timedOut);
        // Shown in hex because a program the loader gives up on ends with an NTSTATUS, such as
        // 0xC0000135 for a DLL that was not found, which is what an incomplete package would
        // cause.
        EXPECT_EQ(outcome.exitStatus, 0u) << std::hex << "exit code 0x" << outcome.exitStatus;
        EXPECT_EQ(outcome.standardOutput, "comenrol [/r|/u] dllname\r\n");
        EXPECT_EQ(outcome.standardError, "");
    }
}

TEST(PackagedTools, RegisterTheSampleServerByItsFullPathFromAnotherFolder) {
    // Declared outside the loop so that it lives through the register and unregister runs of both
    // tools.
    ExclusiveSampleRegistry sampleKeys;
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        fs::path program = PackageFolder() / tool.fileName;
        const std::string sample =
            " \"" + ServerDirectoryOf(tool.architecture) + "\\comenrol_sample.dll\"";
        ChildResult outcome = RunIsolated(program, " /r" + sample);
        ASSERT_TRUE(outcome.started) << outcome.failure;
        EXPECT_EQ(outcome.exitStatus, 0u) << outcome.standardError;
        EXPECT_EQ(outcome.standardOutput, "");
        EXPECT_EQ(outcome.standardError, "");
        // Takes the registration back before the next tool registers the same sample. Its result
        // is not checked, as the test is about /r.
        RunIsolated(program, " /u" + sample);
    }
}

// Shows that the bridge in the package is found and works: only with it can the exception's own
// text reach standard output. Exit status 6 marks the fault, and standard error stays empty
// because nothing is missing.
TEST(PackagedTools, ReportTheMessageOfAServersCppException) {
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        ChildResult outcome =
            RunIsolated(PackageFolder() / tool.fileName,
                        " /r \"" + ServerDirectoryOf(tool.architecture) + "\\fixture_both.dll\"",
                        "throw-runtime-error");
        ASSERT_TRUE(outcome.started) << outcome.failure;
        EXPECT_EQ(outcome.exitStatus, 6u) << outcome.standardError;
        EXPECT_EQ(outcome.standardOutput, "fixture server failed\r\n");
        EXPECT_EQ(outcome.standardError, "");
    }
}

// Without the bridge only a C++ exception of the server goes unreported; the registration still
// runs, and the user is told what is missing.
TEST(PackagedTools, RegisterWithoutTheBridgeAndSayItIsMissing) {
    ExclusiveSampleRegistry sampleKeys;
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        // Only this tool's own bridge is left out; the other tool's stays in the copy and must not
        // be taken in its place.
        fs::path copy = PackageCopyWithout(tool.bridgeFileName);
        fs::path program = copy / tool.fileName;
        const std::string sample =
            " \"" + ServerDirectoryOf(tool.architecture) + "\\comenrol_sample.dll\"";
        ChildResult outcome = RunIsolated(program, " /r" + sample);
        ASSERT_TRUE(outcome.started) << outcome.failure;
        EXPECT_EQ(outcome.exitStatus, 0u) << outcome.standardError;
        EXPECT_EQ(outcome.standardOutput, "");
        // rfind with position 0 can match only at the very start, so this tests a prefix. The path
        // and the system's reason that follow are left open.
        EXPECT_EQ(
            outcome.standardError.rfind("comenrol: cannot load the C++ exception bridge '", 0), 0u)
            << outcome.standardError;
        EXPECT_NE(outcome.standardError.find(tool.bridgeFileName), std::string::npos);
        RunIsolated(program, " /u" + sample);
        // Comes after the /u run, which still starts the program from this copy.
        fs::remove_all(copy);
    }
}

TEST(PackagedTools, FixedVersionIsTheProjectVersion) {
    std::optional<std::pair<DWORD, DWORD>> expected = BinaryVersion(PROJECT_VERSION_TEXT);
    ASSERT_TRUE(expected) << "unusable project version " << PROJECT_VERSION_TEXT;
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        std::string program = (PackageFolder() / tool.fileName).string();
        std::optional<VersionResource> resource = VersionResource::Of(program);
        ASSERT_TRUE(resource) << "no version resource in " << program;
        const VS_FIXEDFILEINFO* fixed = resource->Fixed();
        ASSERT_NE(fixed, nullptr);

        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, expected->first);
        EXPECT_EQ(fixed->dwFileVersionLS, expected->second);
        EXPECT_EQ(fixed->dwProductVersionMS, expected->first);
        EXPECT_EQ(fixed->dwProductVersionLS, expected->second);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    }
}

TEST(PackagedTools, VersionTextsNameTheProjectVersionAndTheTool) {
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        std::string program = (PackageFolder() / tool.fileName).string();
        std::optional<VersionResource> resource = VersionResource::Of(program);
        ASSERT_TRUE(resource) << "no version resource in " << program;

        // Compared as optionals, so a string missing from the resource fails the expectation
        // without an empty optional being dereferenced.
        EXPECT_EQ(resource->Text("FileVersion"), std::optional<std::string>(PROJECT_VERSION_TEXT));
        EXPECT_EQ(resource->Text("ProductVersion"),
                  std::optional<std::string>(PROJECT_VERSION_TEXT));
        EXPECT_EQ(resource->Text("ProductName"), std::optional<std::string>("comenrol"));
        EXPECT_EQ(resource->Text("OriginalFilename"), std::optional<std::string>(tool.fileName));
        // Both tools carry the same description and product name; of the texts checked here, only
        // OriginalFilename tells them apart.
        EXPECT_EQ(resource->Text("FileDescription"),
                  std::optional<std::string>(PROJECT_DESCRIPTION_TEXT));
        std::optional<std::string> copyright = resource->Text("LegalCopyright");
        // Must stop the test when the text is missing, because the next line dereferences it.
        ASSERT_TRUE(copyright);
        EXPECT_NE(copyright->find("The comenrol developers"), std::string::npos) << *copyright;
    }
}

// asInvoker keeps a denied registry write from landing in a virtual store; supportedOS lets the
// server see the true Windows version; the ANSI code page stays the system's.
TEST(PackagedTools, ManifestRunsAsInvokerOnEverySupportedWindows) {
    for (const PackagedTool& tool : PackagedTools) {
        SCOPED_TRACE(tool.fileName);
        std::string program = (PackageFolder() / tool.fileName).string();
        std::optional<std::string> manifest = ManifestOf(program);
        ASSERT_TRUE(manifest) << "no manifest in " << program;

        // Searches for the literal text, so a manifest with other spacing or attribute order fails
        // even if it means the same.
        EXPECT_NE(
            manifest->find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
            std::string::npos)
            << *manifest;
        for (const char* windows : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",     // 7
                                    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",     // 8
                                    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",     // 8.1
                                    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // 10 and 11
            EXPECT_NE(manifest->find("<supportedOS Id=\"" + std::string(windows) + "\"/>"),
                      std::string::npos)
                << windows;
        }
        // Any mention of the element fails, whatever value it sets.
        EXPECT_EQ(manifest->find("activeCodePage"), std::string::npos);
    }
}

// Each component fills 16 bits, the earlier one of a pair in the high word: 1 and 2 give 1 * 65536
// + 2 = 0x10002. A lone "65535" is the largest component and lands in the high word as 0xFFFF0000,
// with the rest zero.
TEST(BinaryVersion, PacksComponentsAndFillsAbsentOnesWithZero) {
    using Packed = std::optional<std::pair<DWORD, DWORD>>;
    EXPECT_EQ(BinaryVersion("1.2.3.4"), Packed({0x10002, 0x30004}));
    EXPECT_EQ(BinaryVersion("7.0"), Packed({0x70000, 0}));
    EXPECT_EQ(BinaryVersion("65535"), Packed({0xFFFF0000, 0}));
}

// One case for each rule: no text, an empty component in the middle or at the end, a fifth
// component, a number one above the 16-bit limit, and a character that is no digit.
TEST(BinaryVersion, RejectsWhatIsNotAVersion) {
    EXPECT_FALSE(BinaryVersion(""));
    EXPECT_FALSE(BinaryVersion("1..2"));
    EXPECT_FALSE(BinaryVersion("1.2."));
    EXPECT_FALSE(BinaryVersion("1.2.3.4.5"));
    EXPECT_FALSE(BinaryVersion("1.65536"));
    EXPECT_FALSE(BinaryVersion("v1"));
}
