// comenrol /capture:FILE.manifest: with the assembly manifest it writes, and nothing registered,
// a client creates the server's classes, calls the typelib fixture from another apartment and
// loads its type libraries, through its own application manifest or through CreateActCtx.

#include "ansi_text.h"
#include "clean_prefix.h"
#include "programs_under_test.h"
#include "registration_free_folder.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char SampleClsid[] = "{2672708F-417A-400D-AC65-6809F91E42F6}";
const char CounterClsid[] = "{69FAE0EB-7E3F-4532-8B8E-6D788D2F255D}";
const char CounterLibrary[] = "{7CAB90DF-105E-4B92-A815-E054AA50BC17}";
const char LabelsLibrary[] = "{8E71BB7D-DAD9-41C7-B723-A841666FC382}";

// Below HKEY_CLASSES_ROOT: what registering the servers would write. Wine's type library
// marshaler writes the TypeLib and Interface keys itself once it has found a library through an
// activation context, so the crossing cases remove those afterwards.
const std::vector<std::wstring> SampleKeys = {
    L"CLSID\\{2672708F-417A-400D-AC65-6809F91E42F6}", L"Comenrol.Sample", L"Comenrol.Sample.1"};
const std::vector<std::wstring> MarshalerKeys = {
    L"TypeLib\\{7CAB90DF-105E-4B92-A815-E054AA50BC17}",
    L"TypeLib\\{8E71BB7D-DAD9-41C7-B723-A841666FC382}",
    L"Interface\\{5037E63D-82E7-4ECB-AE6A-E18AC8845AB3}",
    L"Interface\\{36EADDF7-E1F7-4DB6-8942-5594F34FEBA5}"};
const std::vector<std::wstring> CounterKeys = {
    L"CLSID\\{69FAE0EB-7E3F-4532-8B8E-6D788D2F255D}", L"Comenrol.FixtureCounter",
    L"Comenrol.FixtureCounter.1", MarshalerKeys[0], MarshalerKeys[1], MarshalerKeys[2],
    MarshalerKeys[3]};

// The registered keys among these, in either view of the registry, for the machine or the user
// (Wine does not merge the user's classes into HKEY_CLASSES_ROOT).
std::vector<std::wstring> Registered(const std::vector<std::wstring>& keys) {
    std::vector<std::wstring> found;
    for (const std::wstring& key : keys) {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            if (KeyExists(HKEY_CLASSES_ROOT, key, view) ||
                KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\" + key, view)) {
                found.push_back(key);
                break;
            }
        }
    }
    return found;
}

void RemoveMarshalerKeys() {
    for (const std::wstring& key : MarshalerKeys) {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            EXPECT_EQ(DeleteTree(HKEY_CLASSES_ROOT, key, view), ERROR_SUCCESS) << Narrow(key);
        }
    }
}

// The tools a run captures with: comenrol.exe, which hands an x64 server to comenrol64.exe, and
// in the x64 run comenrol64.exe itself too.
std::vector<std::string> ToolsUnderTest() {
    if (ThisServerBuild().x64) {
        return {"comenrol.exe", "comenrol64.exe"};
    }
    return {"comenrol.exe"};
}

std::string IdentityOf(const AssemblyIdentity& assembly) {
    return "<assemblyIdentity type=\"win32\" name=\"" + assembly.name + "\" version=\"" +
           assembly.version + "\" processorArchitecture=\"" + ThisServerBuild().architecture +
           "\"/>";
}

struct ServerCase {
    const char* name;
    std::string server;
    std::vector<std::string> shipped;
    AssemblyIdentity assembly;
    std::vector<std::string> classes;  // each {CLSID} and ProgID
    const std::vector<std::wstring>* keys;
};

const ServerCase ServerCases[] = {
    {"Sample",
     "comenrol_sample_machine.dll",
     {},
     {"comenrol_sample_machine.sxs", "1.0.0.0"},
     {SampleClsid, "Comenrol.Sample.1", "Comenrol.Sample"},
     &SampleKeys},
    // Its per-user entry point writes the classes under HKEY_CURRENT_USER.
    {"PerUserSample",
     "comenrol_sample.dll",
     {},
     {"comenrol_sample.sxs", "1.0.0.0"},
     {SampleClsid, "Comenrol.Sample.1", "Comenrol.Sample"},
     &SampleKeys},
    {"TypelibFixture",
     "fixture_typelib.dll",
     {"fixture_labels.tlb"},
     {"fixture_typelib.sxs", "2.3.4.5"},
     {CounterClsid, "Comenrol.FixtureCounter.1", "Comenrol.FixtureCounter"},
     &CounterKeys},
};

void PrintTo(const ServerCase& server, std::ostream* stream) { *stream << server.name; }

std::string CreateArguments(const std::vector<std::string>& classes) {
    std::string arguments = "create";
    for (const std::string& name : classes) {
        arguments += ' ' + name;
    }
    return arguments;
}

std::string CreatedLines(const std::vector<std::string>& classes) {
    std::string lines;
    for (const std::string& name : classes) {
        lines += "created " + name + "\r\n";
    }
    return lines;
}

class ClassCreation
    : public testing::TestWithParam<std::tuple<ServerCase, Activation, std::string>> {
protected:
    void SetUp() override {
        ASSERT_EQ(Registered(*Server().keys), std::vector<std::wstring>{}) << "registered already";
    }
    void TearDown() override {
        EXPECT_EQ(Registered(*Server().keys), std::vector<std::wstring>{})
            << "creating the classes registered them";
    }
    static const ServerCase& Server() { return std::get<0>(GetParam()); }
};

TEST_P(ClassCreation, EveryClassByClsidAndEachProgIdWithNothingRegistered) {
    const auto& [server, activation, tool] = GetParam();
    AssemblyFolder folder(server.server, server.shipped);
    const ChildResult capture = folder.Capture(tool, server.assembly.name);
    ASSERT_TRUE(ExitedWith(capture, 0));
    EXPECT_EQ(Printed(capture), "");
    EXPECT_NE(folder.Manifest().find(IdentityOf(server.assembly)), std::string::npos)
        << folder.Manifest();

    const ChildResult created =
        folder.RunClient(activation, server.assembly, CreateArguments(server.classes));
    ASSERT_TRUE(ExitedWith(created, 0)) << folder.Manifest();
    EXPECT_EQ(created.standardOutput, CreatedLines(server.classes));
}

std::string ActivationName(Activation activation) {
    return activation == Activation::ApplicationManifest ? "ApplicationManifest" : "CreateActCtx";
}

std::string ClassCreationName(
    const testing::TestParamInfo<std::tuple<ServerCase, Activation, std::string>>& info) {
    const auto& [server, activation, tool] = info.param;
    return server.name + ActivationName(activation) + (tool == "comenrol.exe" ? "" : "Comenrol64");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ClassCreation,
    testing::Combine(testing::ValuesIn(ServerCases),
                     testing::Values(Activation::ApplicationManifest, Activation::CreateActCtx),
                     testing::ValuesIn(ToolsUnderTest())),
    ClassCreationName);

class Unregistered : public testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(Registered(*GetParam().keys), std::vector<std::wstring>{}) << "registered already";
    }
};

// Without the context the same client finds none of the classes: they are nowhere in the registry.
TEST_P(Unregistered, NoClassWithoutTheContext) {
    const ServerCase& server = GetParam();
    AssemblyFolder folder(server.server, server.shipped);
    for (const std::string& name : server.classes) {
        const ChildResult created =
            folder.RunClient(Activation::None, server.assembly, "create " + name);
        ASSERT_TRUE(ExitedWith(created, 1));
        const std::string failure = name[0] == '{'
                                        ? "CoCreateInstance " + name + " failed: 0x80040154"
                                        : "CLSIDFromProgID " + name + " failed: 0x800401F3";
        EXPECT_EQ(created.standardError, "registration_free_client: " + failure + "\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, Unregistered, testing::ValuesIn(ServerCases),
                         [](const testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });

const ServerCase& CounterCase = ServerCases[2];

// What the manifest of the legacy fixture leaves out, in the registry's order of the keys.
const std::string LegacyClassKey =
    "HKEY_CLASSES_ROOT\\CLSID\\{0799AE02-63DB-4EA7-B6D4-DAC3934B7ED9}";
const std::string LegacyLines =
    "comenrol: left out of the manifest, an AppID: " + LegacyClassKey + ", value AppID\r\n"
    "comenrol: in the manifest without a threading model, so COM creates it on the main thread: " +
    LegacyClassKey + "\\InprocServer32\r\n"
    "comenrol: left out of the manifest, the categories of a class: " + LegacyClassKey +
    "\\Implemented Categories\r\n"
    "comenrol: left out of the manifest, an AppID: "
    "HKEY_CLASSES_ROOT\\AppID\\{6C23D2B8-89DA-4820-AA21-F1D4E45C424A}\r\n";

// The counter created in the client's first apartment (an STA), its two interfaces marshalled by
// the type library marshaler to a thread of the MTA and called there; each manifest leaves out
// what the call needs or not.
struct CrossingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> leftOut;  // element, text it holds
    DWORD status;
    std::string standardOutput;
    std::string standardError;
};

void PrintTo(const CrossingCase& crossing, std::ostream* stream) { *stream << crossing.name; }

const std::string ClientLine = "registration_free_client: ";

const CrossingCase CrossingCases[] = {
    {"WholeManifest",
     {},
     0,
     "2 + 3 = 5, served on the object's own thread\r\nlabel: fixture counter\r\n",
     ""},
    {"WithoutExternalProxyStubs",
     {{"comInterfaceExternalProxyStub", ""}},
     1,
     "",
     ClientLine + "CoMarshalInterThreadInterfaceInStream IFixtureCounter failed: 0x80004002\r\n"},
    {"WithoutTypeLibraries",
     {{"typelib", ""}},
     1,
     "",
     ClientLine + "CoMarshalInterThreadInterfaceInStream IFixtureCounter failed: 0x80004005\r\n"},
    {"WithoutTheFileOfTheSecondLibrary",
     {{"file", "fixture_labels.tlb"}},
     1,
     "",
     ClientLine + "CoMarshalInterThreadInterfaceInStream IFixtureLabel failed: 0x80004005\r\n"},
};

class CallAcrossApartments : public testing::TestWithParam<std::tuple<CrossingCase, Activation>> {
protected:
    void SetUp() override {
        ASSERT_EQ(Registered(CounterKeys), std::vector<std::wstring>{}) << "registered already";
    }
    void TearDown() override { RemoveMarshalerKeys(); }
};

TEST_P(CallAcrossApartments, WorksWithTheTypeLibraryAndProxyEntriesOnly) {
    const auto& [crossing, activation] = GetParam();
    AssemblyFolder folder(CounterCase.server, CounterCase.shipped);
    ASSERT_TRUE(ExitedWith(folder.Capture(ToolsUnderTest().front(), CounterCase.assembly.name), 0));
    std::string manifest = folder.Manifest();
    for (const auto& [element, holding] : crossing.leftOut) {
        ASSERT_FALSE(ElementsNamed(manifest, element).empty()) << element << " in\n" << manifest;
        manifest = WithoutElements(manifest, element, holding);
    }
    folder.ReplaceManifest(manifest);

    const ChildResult called = folder.RunClient(activation, CounterCase.assembly, "across");
    EXPECT_TRUE(ExitedWith(called, crossing.status)) << manifest;
    EXPECT_EQ(called.standardOutput, crossing.standardOutput);
    EXPECT_EQ(called.standardError, crossing.standardError);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, CallAcrossApartments,
    testing::Combine(testing::ValuesIn(CrossingCases),
                     testing::Values(Activation::ApplicationManifest, Activation::CreateActCtx)),
    [](const testing::TestParamInfo<std::tuple<CrossingCase, Activation>>& info) {
        return std::get<0>(info.param).name + ActivationName(std::get<1>(info.param));
    });

// LoadRegTypeLib finds both of the server's libraries in the context, and neither outside it.
struct LookupCase {
    const char* name;
    Activation activation;
    DWORD status;
};

const LookupCase LookupCases[] = {
    {"ApplicationManifest", Activation::ApplicationManifest, 0},
    {"CreateActCtx", Activation::CreateActCtx, 0},
    {"WithoutContext", Activation::None, 1},
};

void PrintTo(const LookupCase& lookup, std::ostream* stream) { *stream << lookup.name; }

class TypeLibraryLookup : public testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(Registered(CounterKeys), std::vector<std::wstring>{}) << "registered already";
    }
    void TearDown() override {
        EXPECT_EQ(Registered(CounterKeys), std::vector<std::wstring>{})
            << "loading the libraries registered them";
    }
};

TEST_P(TypeLibraryLookup, LoadRegTypeLibInTheContextOnly) {
    AssemblyFolder folder(CounterCase.server, CounterCase.shipped);
    ASSERT_TRUE(ExitedWith(folder.Capture(ToolsUnderTest().front(), CounterCase.assembly.name), 0));
    for (const std::string library : {CounterLibrary, LabelsLibrary}) {
        const ChildResult loaded = folder.RunClient(GetParam().activation, CounterCase.assembly,
                                                    "typelib " + library + " 1 0");
        EXPECT_TRUE(ExitedWith(loaded, GetParam().status));
        if (GetParam().status == 0) {
            EXPECT_EQ(loaded.standardOutput, "loaded " + library + " 1.0\r\n");
        } else {
            EXPECT_EQ(loaded.standardError,
                      ClientLine + "LoadRegTypeLib " + library + " failed: 0x8002801D\r\n");
        }
    }
}

// A server registered as old ones are, with its library's version in the registry's hex, a class
// without a threading model, an AppID and a category: the manifest holds the version in decimal
// and the class as it is, and the lines name what it leaves out, with status 7.
TEST(LegacyRegistration, ManifestHoldsWhatItCanAndTheLinesNameTheRest) {
    const std::string legacyClass = "{0799AE02-63DB-4EA7-B6D4-DAC3934B7ED9}";
    AssemblyFolder folder("fixture_typelib_legacy.dll", {"fixture_labels.tlb"});
    const ChildResult capture = folder.Capture(ToolsUnderTest().back(), "fixture_typelib_legacy.sxs");
    ASSERT_TRUE(ExitedWith(capture, 7));
    const std::string manifest = folder.Manifest();
    EXPECT_NE(manifest.find(IdentityOf({"fixture_typelib_legacy.sxs", "1.0.0.0"})), std::string::npos)
        << manifest;
    const std::vector<std::string> libraries = ElementsNamed(manifest, "typelib");
    ASSERT_EQ(libraries.size(), 2U) << manifest;
    EXPECT_NE(libraries[0].find("tlbid=\"{11F3B207-3751-43EC-8826-C517721ACC4B}\""), std::string::npos);
    EXPECT_NE(libraries[0].find("version=\"10.0\""), std::string::npos) << libraries[0];
    const std::vector<std::string> classes = ElementsNamed(manifest, "comClass");
    ASSERT_EQ(classes.size(), 1U) << manifest;
    EXPECT_NE(classes[0].find("clsid=\"" + legacyClass + "\""), std::string::npos) << classes[0];
    EXPECT_EQ(classes[0].find("threadingModel"), std::string::npos) << classes[0];
    EXPECT_EQ(manifest.find("6C23D2B8"), std::string::npos) << "the AppID in\n" << manifest;
    EXPECT_EQ(manifest.find("C5BB565C"), std::string::npos) << "the category in\n" << manifest;
    EXPECT_EQ(capture.standardOutput, "");
    EXPECT_EQ(capture.standardError, LegacyLines);
}

INSTANTIATE_TEST_SUITE_P(Counter, TypeLibraryLookup, testing::ValuesIn(LookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
