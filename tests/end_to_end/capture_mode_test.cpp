// comenrol /capture:FILE: the file holds what registration writes, imports with reg import into
// this fresh prefix, and the registry is left exactly as it was.

#include "clean_prefix.h"
#include "file_contents.h"
#include "programs_under_test.h"
#include "registry_key.h"
#include "sample_keys.h"
#include "temporary_directory.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const std::wstring SampleClsid = L"{2672708F-417A-400D-AC65-6809F91E42F6}";

std::wstring Escaped(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t character : text) {
        if (character == L'\\' || character == L'"') {
            escaped += L'\\';
        }
        escaped += character;
    }
    return escaped;
}

// The sample's keys as a .reg text, each below classes; parents are the keys above classes
// that the file lists first.
std::wstring SampleRegText(const std::vector<std::wstring>& parents, const std::wstring& classes,
                           const std::wstring& serverPath) {
    std::wstring text = L"Windows Registry Editor Version 5.00\r\n\r\n";
    for (const std::wstring& parent : parents) {
        text += L"[" + parent + L"]\r\n\r\n";
    }
    const std::wstring classKey = classes + L"\\CLSID\\" + SampleClsid;
    text += L"[" + classes + L"\\CLSID]\r\n\r\n";
    text += L"[" + classKey + L"]\r\n@=\"Comenrol Sample\"\r\n\r\n";
    text += L"[" + classKey + L"\\InprocServer32]\r\n@=\"" + Escaped(serverPath) +
            L"\"\r\n\"ThreadingModel\"=\"Both\"\r\n\r\n";
    text += L"[" + classKey + L"\\ProgID]\r\n@=\"Comenrol.Sample.1\"\r\n\r\n";
    text += L"[" + classKey + L"\\VersionIndependentProgID]\r\n@=\"Comenrol.Sample\"\r\n\r\n";
    for (const wchar_t* progId : {L"Comenrol.Sample", L"Comenrol.Sample.1"}) {
        const std::wstring progIdKey = classes + L"\\" + progId;
        text += L"[" + progIdKey + L"]\r\n@=\"Comenrol Sample\"\r\n\r\n";
        text += L"[" + progIdKey + L"\\CLSID]\r\n@=\"" + SampleClsid + L"\"\r\n\r\n";
        if (progId == std::wstring(L"Comenrol.Sample")) {
            text += L"[" + progIdKey + L"\\CurVer]\r\n@=\"Comenrol.Sample.1\"\r\n\r\n";
        }
    }
    return text;
}

struct SampleCaptureCase {
    const char* name;
    const char* options;
    const wchar_t* server;
    std::vector<std::wstring> parents;
    std::wstring classes;
};

const SampleCaptureCase SampleCaptureCases[] = {
    {"MachineOnlySample",
     "",
     L"comenrol_sample_machine.dll",
     {L"HKEY_LOCAL_MACHINE\\Software", L"HKEY_LOCAL_MACHINE\\Software\\Classes"},
     L"HKEY_LOCAL_MACHINE\\Software\\Classes"},
    {"MachineOnlySampleForTheUser",
     "/user",
     L"comenrol_sample_machine.dll",
     {},
     L"HKEY_CURRENT_USER\\Software\\Classes"},
    {"PerUserSample",
     "/r",
     L"comenrol_sample.dll",
     {L"HKEY_CURRENT_USER\\Software", L"HKEY_CURRENT_USER\\Software\\Classes"},
     L"HKEY_CURRENT_USER\\Software\\Classes"},
};

class CaptureMode : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(ScratchKeysLeft(), std::vector<std::wstring>{});
        if (registryUnchanged_) {
            const MachineAndUser after;
            EXPECT_EQ(SnapshotDifferences(before_.machine, after.machine), "")
                << "HKEY_LOCAL_MACHINE changed";
            EXPECT_EQ(SnapshotDifferences(before_.user, after.user), "")
                << "HKEY_CURRENT_USER changed";
        }
    }

    // For the cases that import the file afterwards, on purpose.
    void RegistryChangesFromHere() { registryUnchanged_ = false; }

    ChildResult Capture(const std::string& options, const std::wstring& server,
                        const std::map<std::string, std::string>& environment = {}) const {
        return RunComenrol("/capture:\"" + File() + "\" " + options, server, environment);
    }

    std::string File() const { return directory_.PathOf("captured keys.reg"); }

private:
    TemporaryDirectory directory_{"comenrol capture"};
    MachineAndUser before_;
    bool registryUnchanged_ = true;
};

class SampleCapture : public CaptureMode, public testing::WithParamInterface<SampleCaptureCase> {};

TEST_P(SampleCapture, FileHoldsExactlyTheSamplesKeysAndValues) {
    const std::wstring server = ServerPath(GetParam().server);
    const ChildResult result = Capture(GetParam().options, server);
    ASSERT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(Printed(result), "");
    EXPECT_EQ(ReadWholeFile(File()),
              Utf16FileBytes(SampleRegText(GetParam().parents, GetParam().classes, server)));
}

INSTANTIATE_TEST_SUITE_P(Servers, SampleCapture, testing::ValuesIn(SampleCaptureCases),
                         [](const testing::TestParamInfo<SampleCaptureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CaptureMode, ImportedCaptureOfTheMachineOnlySampleLetsTheClientCreateIt) {
    ASSERT_TRUE(ExitedWith(Capture("", ServerPath(SampleMachineServerFileName.c_str())), 0));
    RegistryChangesFromHere();
    ASSERT_TRUE(ExitedWith(ImportRegFile(File()), 0));
    const ChildResult client = RunSampleClient("Comenrol.Sample");
    EXPECT_TRUE(ExitedWith(client, 0));
    EXPECT_EQ(client.standardOutput.substr(0, 26), "Hello from Comenrol.Sample") << Printed(client);
    DeleteSampleKeys(HKEY_LOCAL_MACHINE);
}

TEST_F(CaptureMode, CaptureOfWinesJscriptImports) {
    ASSERT_TRUE(ExitedWith(Capture("", SystemPath(L"jscript.dll")), 0));
    const std::string file = ReadWholeFile(File());
    EXPECT_NE(file.find(std::string("J\0S\0c\0r\0i\0p\0t\0", 14)), std::string::npos);
    RegistryChangesFromHere();
    const ChildResult import = ImportRegFile(File());
    EXPECT_TRUE(ExitedWith(import, 0));
}

struct ImportedValue {
    const wchar_t* name;
    DWORD type;
    std::string data;
};

std::string Utf16Data(const std::wstring& text) { return Utf16FileBytes(text).substr(2); }

std::string CountingBytes() {
    std::string bytes;
    for (int index = 0; index < 300; ++index) {
        bytes += static_cast<char>(index * 7);
    }
    return bytes;
}

// What the registry fixture writes, written out here rather than taken from its source.
const ImportedValue FixtureValues[] = {
    {L"", REG_SZ, Utf16Data(std::wstring(L"Comenrol fixture values\0", 24))},
    {L"Text", REG_SZ, Utf16Data(std::wstring(L"Gr\u00fc\u00dfe \u65e5\u672c \u20ac\0", 11))},
    {L"Quoted \"name\"", REG_SZ, Utf16Data(std::wstring(L"C:\\Program Files\\a \"b\"\0", 23))},
    {L"Expand", REG_EXPAND_SZ, Utf16Data(std::wstring(L"%SystemRoot%\\fixture\0", 21))},
    {L"Multi", REG_MULTI_SZ, Utf16Data(std::wstring(L"first\0second line\0\u00e4\u20ac\0\0", 22))},
    {L"Binary", REG_BINARY, CountingBytes()},
    {L"Dword", REG_DWORD, std::string("\xEF\xBE\xAD\x0B", 4)},
    {L"Qword", REG_QWORD, std::string("\xEF\xCD\xAB\x89\x67\x45\x23\x01", 8)},
    {L"None", REG_NONE, std::string("\x01\x02", 2)},
};

TEST_F(CaptureMode, EveryValueTypeRoundTripsThroughTheFileByteForByte) {
    ASSERT_TRUE(ExitedWith(Capture("", ServerPath(RegistryFixtureFileName.c_str())), 0));
    RegistryChangesFromHere();
    ASSERT_TRUE(ExitedWith(ImportRegFile(File()), 0));
    const std::wstring key = L"Software\\Classes\\ComenrolFixture.Values";
    RegistryKey imported;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, imported.Receive()),
              ERROR_SUCCESS);
    for (const ImportedValue& value : FixtureValues) {
        DWORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueExW(imported.Get(), value.name, nullptr, &type, nullptr, &size),
                  ERROR_SUCCESS)
            << Narrow(value.name);
        std::string data(size, '\0');
        RegQueryValueExW(imported.Get(), value.name, nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size);
        EXPECT_EQ(type, value.type) << Narrow(value.name);
        EXPECT_EQ(data, value.data) << Narrow(value.name);
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key + L"\\Empty subkey"));
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, L"ComenrolFixture.ThroughRoot", L""),
              L"through HKEY_CLASSES_ROOT");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\ComenrolFixture Vendor\\Settings"));
    for (const wchar_t* written :
         {L"Software\\Classes\\ComenrolFixture.Values",
          L"Software\\Classes\\ComenrolFixture.ThroughRoot", L"Software\\ComenrolFixture Vendor"}) {
        DeleteTree(HKEY_LOCAL_MACHINE, written);
    }
}

TEST_F(CaptureMode, WithUserLeavesOutWhatIsNoClassAndSaysSo) {
    const ChildResult result = Capture("/user", ServerPath(RegistryFixtureFileName.c_str()));
    EXPECT_TRUE(ExitedWith(result, 7));
    EXPECT_EQ(result.standardError, VendorKeysNotKept);
    const std::string file = ReadWholeFile(File());
    EXPECT_NE(
        file.find(Utf16Data(L"[HKEY_CURRENT_USER\\Software\\Classes\\ComenrolFixture.Values]")),
        std::string::npos);
    EXPECT_NE(file.find(Utf16Data(
                  L"[HKEY_CURRENT_USER\\Software\\Classes\\ComenrolFixture.ThroughRoot]")),
              std::string::npos);
    EXPECT_EQ(file.find(Utf16Data(L"Vendor")), std::string::npos);
}

TEST_F(CaptureMode, RecordsWhatAnAtlStyleServerWritesForTheUser) {
    const ChildResult result = Capture("/n /i:user", ServerPath(AtlStyleFixtureFileName.c_str()));
    ASSERT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(Printed(result), "");
    const std::string file = ReadWholeFile(File());
    EXPECT_NE(file.find(Utf16Data(L"[HKEY_CURRENT_USER\\Software\\Classes\\ComenrolFixture."
                                  L"AtlStyle\\CLSID]\r\n@=\"{5B0E6C1D-3A0F-4C55-9E1B-"
                                  L"7D2A6F4C8E31}\"\r\n")),
              std::string::npos);
    EXPECT_EQ(file.find(Utf16Data(L"HKEY_LOCAL_MACHINE")), std::string::npos);
    EXPECT_EQ(file.find(Utf16Data(L"HKEY_CLASSES_ROOT")), std::string::npos);
}

struct NoFileCase {
    const char* name;
    const char* fixtureAction;
    DWORD status;
};

const NoFileCase NoFileCases[] = {
    {"FaultInTheServer", "read-null", 6},
    {"FailureStatus", "return=80004005", 5},
};

class CaptureWithoutFile : public CaptureMode, public testing::WithParamInterface<NoFileCase> {};

TEST_P(CaptureWithoutFile, WritesNoFileAndLeavesNoScratchKey) {
    const ChildResult result = Capture("", ServerPath(L"fixture_machine.dll"),
                                       {{"COMENROL_FIXTURE_ACTION", GetParam().fixtureAction}});
    EXPECT_TRUE(ExitedWith(result, GetParam().status));
    EXPECT_FALSE(FileExists(File()));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CaptureWithoutFile, testing::ValuesIn(NoFileCases),
                         [](const testing::TestParamInfo<NoFileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CaptureMode, ReplacesAnExistingFileWhole) {
    const std::string old(100000, 'x');
    {
        FILE* file = std::fopen(File().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(old.data(), 1, old.size(), file);
        std::fclose(file);
    }
    const std::wstring server = ServerPath(SampleMachineServerFileName.c_str());
    ASSERT_TRUE(ExitedWith(Capture("", server), 0));
    EXPECT_EQ(ReadWholeFile(File()),
              Utf16FileBytes(SampleRegText(SampleCaptureCases[0].parents,
                                           SampleCaptureCases[0].classes, server)));
}

TEST_F(CaptureMode, FileThatCannotBeWrittenIsAFailureOfTheTool) {
    const std::string missing = File() + "\\no such folder\\keys.reg";
    const ChildResult result = RunComenrol("/capture:\"" + missing + "\"",
                                           ServerPath(SampleMachineServerFileName.c_str()));
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_EQ(result.standardError.rfind("comenrol: cannot write '" + missing + "': ", 0), 0u)
        << Printed(result);
    EXPECT_FALSE(FileExists(missing));
}

TEST_F(CaptureMode, ReadOnlyFileIsRefusedAsWindowsRefusesIt) {
    const std::string old = "kept as it was";
    {
        FILE* file = std::fopen(File().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(old.data(), 1, old.size(), file);
        std::fclose(file);
    }
    ASSERT_TRUE(SetFileAttributesA(File().c_str(), FILE_ATTRIBUTE_READONLY));
    const ChildResult result = Capture("", ServerPath(SampleMachineServerFileName.c_str()));
    SetFileAttributesA(File().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(ExitedWith(result, 1));
    const std::string line = "comenrol: cannot write '" + File() + "': ";
    EXPECT_EQ(result.standardError.substr(0, line.size()), line) << Printed(result);
    EXPECT_NE(result.standardError.find("(error 5)\r\n"), std::string::npos) << Printed(result);
    EXPECT_EQ(ReadWholeFile(File()), old);
}

TEST_F(CaptureMode, FileOfTheLongestPathWindowsAcceptsIsWritten) {
    const std::string folder = File().substr(0, File().rfind('\\') + 1);
    const std::string longest = folder + std::string(MAX_PATH - 1 - folder.size(), 'k');
    ASSERT_LT(longest.size() - folder.size(), 256u) << "a name longer than Windows takes";
    const std::wstring server = ServerPath(SampleMachineServerFileName.c_str());
    const ChildResult result =
        RunComenrol("/capture:\"" + longest + "\"", server);
    EXPECT_TRUE(ExitedWith(result, 0));
    EXPECT_EQ(ReadWholeFile(longest),
              Utf16FileBytes(SampleRegText(SampleCaptureCases[0].parents,
                                           SampleCaptureCases[0].classes, server)));
}

// Where FILE is looked for: the test's own folder, and the folder of the tool, which holds both
// tools and their bridges.
struct FileNamePlaces {
    std::string folder;
    std::string tools;
};

std::string WithForwardSlashes(std::string path) {
    for (char& character : path) {
        if (character == '\\') {
            character = '/';
        }
    }
    return path;
}

std::string ShortPathOf(const std::string& path) {
    char shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? path : std::string(shortPath, length);
}

struct FileNameCase {
    const char* name;
    std::string (*file)(const FileNamePlaces& places);
    DWORD status;
    // What standard error starts with, after "comenrol: '/capture:FILE' " or "comenrol: cannot
    // write 'FILE': "; empty for a file that is written.
    const char* reason;
};

const char* const EndsInADot = "ends in a dot, which Windows drops from a file's name";
const char* const EndsInASpace = "ends in a space, which Windows drops from a file's name";
const char* const InUse = "Access denied";

const FileNameCase FileNameCases[] = {
    {"EndingInADot", [](const FileNamePlaces& at) { return at.folder + "\\keys.wxs."; }, 2,
     EndsInADot},
    {"EndingInASpace", [](const FileNamePlaces& at) { return at.folder + "\\keys.reg "; }, 2,
     EndsInASpace},
    {"ToolByFullPath", [](const FileNamePlaces& at) { return at.tools + "\\comenrol.exe"; }, 1,
     InUse},
    {"ToolInAnotherCase", [](const FileNamePlaces& at) { return at.tools + "\\COMENROL.EXE"; },
     1, InUse},
    {"BridgeWithForwardSlashes",
     [](const FileNamePlaces& at) { return WithForwardSlashes(at.tools + "\\comenrol_bridge.dll"); },
     1, InUse},
    {"BridgeByItsShortName",
     [](const FileNamePlaces& at) { return ShortPathOf(at.tools + "\\comenrol_bridge.dll"); }, 1,
     InUse},
    {"TwinByFullPath", [](const FileNamePlaces& at) { return at.tools + "\\comenrol64.exe"; }, 1,
     InUse},
    {"TwinsBridgeByFullPath",
     [](const FileNamePlaces& at) { return at.tools + "\\comenrol64_bridge.dll"; }, 1, InUse},
    {"GoodName", [](const FileNamePlaces& at) { return at.folder + "\\v1.2 keys.reg"; }, 0, ""},
};

class CaptureFileName : public CaptureMode, public testing::WithParamInterface<FileNameCase> {};

// A refused FILE is refused before the server is loaded, and nothing is written: not under the
// name given, not under the name Windows makes of it, not over the tool's files.
TEST_P(CaptureFileName, IsRefusedBeforeTheServerIsLoadedOrWritten) {
    const std::string folder = File().substr(0, File().rfind('\\'));
    const std::string tools = Narrow(ToolPath().substr(0, ToolPath().rfind(L'\\')));
    const std::string file = GetParam().file({folder, tools});
    const std::vector<std::string> toolFiles = {"comenrol.exe", "comenrol_bridge.dll",
                                                "comenrol64.exe", "comenrol64_bridge.dll"};
    std::vector<std::string> before;
    for (const std::string& name : toolFiles) {
        before.push_back(ReadWholeFile(tools + "\\" + name));
        ASSERT_FALSE(before.back().empty()) << name;
    }
    const std::string log = folder + "\\fixture.log";
    const ChildResult result = RunComenrol("/capture:\"" + file + "\"",
                                           ServerPath(L"fixture_machine.dll"),
                                           {{"COMENROL_FIXTURE_LOG", log}});
    EXPECT_TRUE(ExitedWith(result, GetParam().status)) << Printed(result);
    for (std::size_t index = 0; index < toolFiles.size(); ++index) {
        EXPECT_EQ(ReadWholeFile(tools + "\\" + toolFiles[index]), before[index]) << toolFiles[index];
    }
    if (GetParam().status == 0) {
        EXPECT_NE(ReadWholeFile(file), "");
        EXPECT_TRUE(FileExists(log));
        return;
    }
    const std::string line = GetParam().status == 2
                                 ? "comenrol: '/capture:" + file + "' " + GetParam().reason
                                 : "comenrol: cannot write '" + file + "': " + GetParam().reason;
    EXPECT_EQ(result.standardError.substr(0, line.size()), line) << Printed(result);
    EXPECT_FALSE(FileExists(log)) << "the server was loaded";
    if (GetParam().status == 2) {
        const std::string trimmed = file.substr(0, file.size() - 1);
        EXPECT_FALSE(FileExists(trimmed)) << trimmed;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CaptureFileName, testing::ValuesIn(FileNameCases),
                         [](const testing::TestParamInfo<FileNameCase>& info) {
                             return std::string(info.param.name);
                         });

// A file that turns out not to be writable after the server has written is not written, and what
// it would have left out is not named either.
TEST_F(CaptureMode, LeavesOutNoLineForAFileThatIsNotWritten) {
    const std::string missing = File() + "\\no such folder\\keys.manifest";
    const ChildResult result =
        RunComenrol("/capture:\"" + missing + "\"", SystemPath(L"jscript.dll"));
    EXPECT_TRUE(ExitedWith(result, 1));
    const std::string line = "comenrol: cannot write '" + missing + "': ";
    EXPECT_EQ(result.standardError.substr(0, line.size()), line) << Printed(result);
    EXPECT_EQ(result.standardError.find("not in the manifest"), std::string::npos)
        << Printed(result);
}

}  // namespace
