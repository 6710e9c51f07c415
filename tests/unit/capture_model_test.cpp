#include "core/capture/capture_model.h"

#include "core/capture/server_path.h"
#include "core/windows_case.h"

#include "registry_value_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::u16string Folder = u"C:\\Program Files\\Viewer Suite\\";

RegistryValueData String(const std::u16string& name, const std::u16string& text) {
    return {name, RegString, Utf16Data(text + u'\0')};
}

RegistryTree Key(const std::u16string& name, std::vector<RegistryValueData> values,
                 std::vector<RegistryTree> subkeys = {}) {
    return {name, std::move(values), std::move(subkeys)};
}

// A class whose in-process server is the text given.
RegistryTree Class(const std::u16string& clsid, const std::u16string& server,
                   std::vector<RegistryValueData> values = {}) {
    return Key(clsid, std::move(values), {Key(u"InprocServer32", {String(u"", server)})});
}

CapturedServer Server(bool perUser = false) {
    CapturedServer server;
    server.path = Folder + u"viewer.dll";
    server.shortPath = u"C:\\PROGRA~1\\VIEWER~1\\viewer.dll";
    server.perUser = perUser;
    return server;
}

const char* RoleName(KeyRole role) {
    switch (role) {
    case KeyRole::Section: return "section";
    case KeyRole::Own: return "own";
    case KeyRole::InOwn: return "in own";
    case KeyRole::WrittenIn: return "written in";
    case KeyRole::Container: return "container";
    }
    return "?";
}

struct RoleCase {
    const char* name;
    std::u16string section;
    RegistryTree tree;
    std::u16string path;  // below the section's root
    KeyRole role;
};

const std::u16string Classes = u"HKEY_CLASSES_ROOT";
const RegistryTree OwnClass = Class(u"{1}", Folder + u"viewer.dll", {String(u"AppID", u"{A}")});

const RoleCase RoleCases[] = {
    {"ClassServedByTheFile", Classes, Key(u"", {}, {Key(u"CLSID", {}, {OwnClass})}),
     u"CLSID\\{1}", KeyRole::Own},
    {"BelowAClassOfItsOwn", Classes, Key(u"", {}, {Key(u"CLSID", {}, {OwnClass})}),
     u"CLSID\\{1}\\InprocServer32", KeyRole::InOwn},
    {"ContainerOfClasses", Classes, Key(u"", {}, {Key(u"CLSID", {}, {OwnClass})}), u"CLSID",
     KeyRole::Container},
    {"ClassByShortFormSlashesAndCase", Classes,
     Key(u"", {}, {Key(u"CLSID", {}, {Class(u"{1}", u"c:/progra~1/viewer~1/VIEWER.DLL")})}),
     u"CLSID\\{1}", KeyRole::Own},
    {"ClassByAFileOfItsFolder", Classes,
     Key(u"", {}, {Key(u"CLSID", {}, {Class(u"{1}", Folder + u"viewerps.dll")})}), u"CLSID\\{1}",
     KeyRole::Own},
    {"ClassByAFileOfASubfolder", Classes,
     Key(u"", {}, {Key(u"CLSID", {}, {Class(u"{1}", Folder + u"x86\\viewerps.dll")})}),
     u"CLSID\\{1}", KeyRole::WrittenIn},
    {"ClassInAFolderOfALongerName", Classes,
     Key(u"", {},
         {Key(u"CLSID", {}, {Class(u"{1}", u"C:\\Program Files\\Viewer Suite 2\\viewer.dll")})}),
     u"CLSID\\{1}", KeyRole::WrittenIn},
    {"ClassByItsBareName", Classes,
     Key(u"", {}, {Key(u"CLSID", {}, {Class(u"{1}", u"VIEWER.dll")})}), u"CLSID\\{1}",
     KeyRole::Own},
    {"LocalServerQuotedWithArguments", Classes,
     Key(u"", {},
         {Key(u"CLSID", {},
              {Key(u"{1}", {},
                   {Key(u"LocalServer32",
                        {String(u"", u"\"" + Folder + u"viewer.exe\" /automation")})})})}),
     u"CLSID\\{1}", KeyRole::Own},
    // A category's class key, into which every filter writes its instance.
    {"ClassOfAnotherServer", Classes,
     Key(u"", {},
         {Key(u"CLSID", {},
              {Key(u"{083863F1}", {},
                   {Key(u"InprocServer32", {String(u"", u"C:\\Windows\\quartz.dll")}),
                    Key(u"Instance", {}, {Key(u"{1}", {String(u"FriendlyName", u"V")})})})})}),
     u"CLSID\\{083863F1}", KeyRole::WrittenIn},
    {"ProgIdOfItsClass", Classes,
     Key(u"", {},
         {Key(u"CLSID", {}, {OwnClass}),
          Key(u"Viewer.1", {}, {Key(u"CLSID", {String(u"", u"{1}")})})}),
     u"Viewer.1", KeyRole::Own},
    {"ProgIdOfAnotherClass", Classes,
     Key(u"", {},
         {Key(u"CLSID", {}, {OwnClass}),
          Key(u"xmlfile", {}, {Key(u"CLSID", {String(u"", u"{9}")})})}),
     u"xmlfile", KeyRole::WrittenIn},
    {"TypeLibraryVersionInItsFile", Classes,
     Key(u"", {},
         {Key(u"TypeLib", {},
              {Key(u"{T}", {},
                   {Key(u"1.0", {},
                        {Key(u"0", {}, {Key(u"win32", {String(u"", Folder + u"viewer.dll\\2")})})}),
                    Key(u"2.0", {},
                        {Key(u"0", {},
                             {Key(u"win32", {String(u"", u"C:\\Windows\\other.tlb")})})})})})}),
     u"TypeLib\\{T}\\1.0", KeyRole::Own},
    {"TypeLibraryIdSharedWithAnotherVersion", Classes,
     Key(u"", {},
         {Key(u"TypeLib", {},
              {Key(u"{T}", {},
                   {Key(u"1.0", {},
                        {Key(u"0", {}, {Key(u"win64", {String(u"", Folder + u"viewer.dll")})})}),
                    Key(u"2.0", {},
                        {Key(u"0", {},
                             {Key(u"win32", {String(u"", u"C:\\Windows\\other.tlb")})})})})})}),
     u"TypeLib\\{T}", KeyRole::WrittenIn},
    {"AppIdOnlyItsClassesName", Classes,
     Key(u"", {}, {Key(u"CLSID", {}, {OwnClass}), Key(u"AppID", {}, {Key(u"{A}", {String(u"", u"V")})})}),
     u"AppID\\{A}", KeyRole::Own},
    {"AppIdAnotherClassNamesToo", Classes,
     Key(u"", {},
         {Key(u"CLSID", {},
              {OwnClass, Class(u"{9}", u"C:\\Windows\\other.dll", {String(u"AppID", u"{a}")})}),
          Key(u"AppID", {}, {Key(u"{A}", {String(u"", u"V")})})}),
     u"AppID\\{A}", KeyRole::WrittenIn},
    {"InterfaceEvenOfItsProxy", Classes,
     Key(u"", {},
         {Key(u"CLSID", {}, {OwnClass}),
          Key(u"Interface", {}, {Key(u"{I}", {}, {Key(u"ProxyStubClsid32", {String(u"", u"{1}")})})})}),
     u"Interface\\{I}", KeyRole::WrittenIn},
    {"EmptyContainer", Classes, Key(u"", {}, {Key(u"Interface", {})}), u"Interface",
     KeyRole::Container},
    {"FileType", Classes, Key(u"", {}, {Key(u".txt", {String(u"", u"Viewer.1")})}), u".txt",
     KeyRole::Container},
    {"KeyCreatedEmptyElsewhere", u"HKEY_LOCAL_MACHINE",
     Key(u"", {}, {Key(u"Software", {}, {Key(u"Vendor", {}, {Key(u"Empty", {})})})}),
     u"Software\\Vendor\\Empty", KeyRole::Container},
    // Made empty below the server's values, it is part of its data and goes with it.
    {"KeyCreatedEmptyBelowTheServersValues", Classes,
     Key(u"", {},
         {Key(u"CLSID", {},
              {Key(u"{9}", {String(u"", u"V")}, {Key(u"Values", {String(u"A", u"b")}, {Key(u"Empty", {})})})})}),
     u"CLSID\\{9}\\Values\\Empty", KeyRole::WrittenIn},
    {"KeyOnTheWayElsewhere", u"HKEY_LOCAL_MACHINE",
     Key(u"", {}, {Key(u"Software", {}, {Key(u"Vendor", {}, {Key(u"V", {String(u"A", u"b")})})})}),
     u"Software\\Vendor", KeyRole::WrittenIn},
    {"TopOfAHive", u"HKEY_LOCAL_MACHINE",
     Key(u"", {}, {Key(u"Software", {String(u"A", u"b")}, {Key(u"Vendor", {String(u"A", u"b")})})}),
     u"Software", KeyRole::Container},
    {"ClassInTheMachinesClasses", u"HKEY_LOCAL_MACHINE",
     Key(u"", {}, {Key(u"Software", {}, {Key(u"Classes", {}, {Key(u"CLSID", {}, {OwnClass})})})}),
     u"Software\\Classes\\CLSID\\{1}", KeyRole::Own},
    {"MachinesClasses", u"HKEY_LOCAL_MACHINE",
     Key(u"", {}, {Key(u"Software", {}, {Key(u"Classes", {}, {Key(u"CLSID", {}, {OwnClass})})})}),
     u"Software\\Classes", KeyRole::Container},
    {"ClassInTheThirtyTwoBitView", Classes,
     Key(u"", {}, {Key(u"Wow6432Node", {}, {Key(u"CLSID", {}, {OwnClass})})}),
     u"Wow6432Node\\CLSID\\{1}", KeyRole::Own},
    {"ClassInAUsersClasses", u"HKEY_USERS",
     Key(u"", {}, {Key(u"S-1-5-21-1_Classes", {}, {Key(u"CLSID", {}, {OwnClass})})}),
     u"S-1-5-21-1_Classes\\CLSID\\{1}", KeyRole::Own},
    {"WhereASectionStandsIn", u"HKEY_CURRENT_USER\\Software\\Classes",
     Key(u"", {}, {Key(u"CLSID", {}, {OwnClass})}), u"Software\\Classes", KeyRole::Section},
    {"ClassBelowASection", u"HKEY_CURRENT_USER\\Software\\Classes",
     Key(u"", {}, {Key(u"CLSID", {}, {OwnClass})}), u"Software\\Classes\\CLSID\\{1}",
     KeyRole::Own},
};

class OwnershipRule : public testing::TestWithParam<RoleCase> {};

TEST_P(OwnershipRule, SaysWhatAnUninstallMayTake) {
    const CaptureModel model = BuildCaptureModel({{GetParam().section, &GetParam().tree}}, Server());
    ASSERT_EQ(model.roots.size(), 1u);
    const ModelKey* key = FindKey(model.roots[0], GetParam().path);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(RoleName(key->role), RoleName(GetParam().role));
}

INSTANTIATE_TEST_SUITE_P(Keys, OwnershipRule, testing::ValuesIn(RoleCases),
                         [](const testing::TestParamInfo<RoleCase>& info) {
                             return std::string(info.param.name);
                         });

struct UserCase {
    const char* name;
    std::u16string section;
    std::u16string path;
    bool perUser;           // /user
    bool machineToo;        // the server also wrote a key of the machine's
    bool forUser;
};

const UserCase UserCases[] = {
    {"UsersOwnKeys", u"HKEY_CURRENT_USER", u"Environment", false, true, true},
    {"UsersSoftware", u"HKEY_CURRENT_USER", u"Software\\Vendor", false, true, true},
    {"UsersClasses", u"HKEY_CURRENT_USER", u"Software\\Classes\\Viewer.1", false, true, false},
    {"OtherUsers", u"HKEY_USERS", u".Default\\Environment", false, false, true},
    {"TheMachines", u"HKEY_LOCAL_MACHINE", u"Software\\Vendor", false, false, false},
    {"PerUserPackage", u"HKEY_CURRENT_USER", u"Environment", true, true, false},
    // A per-user server writes only the user's keys: its package is the user's.
    {"PerUserServer", u"HKEY_CURRENT_USER", u"Environment", false, false, false},
};

class CapturingUsersData : public testing::TestWithParam<UserCase> {};

TEST_P(CapturingUsersData, IsMarkedOnlyInAMachineWideCapture) {
    RegistryTree tree;
    RegistryTree* key = &tree;
    std::u16string path = GetParam().path;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(u'\\', start);
        end = end == std::u16string::npos ? path.size() : end;
        key->subkeys.push_back(Key(path.substr(start, end - start), {}));
        key = &key->subkeys.back();
        start = end + 1;
    }
    key->values.push_back(String(u"TEMP", u"C:\\users\\me\\Temp"));
    RegistryTree machine = Key(u"", {}, {Key(u"Software", {}, {Key(u"Viewer", {String(u"A", u"b")})})});
    std::vector<WrittenSection> sections = {{GetParam().section, &tree}};
    if (GetParam().machineToo) {
        sections.push_back({u"HKEY_LOCAL_MACHINE", &machine});
    }
    const CaptureModel model = BuildCaptureModel(sections, Server(GetParam().perUser));
    const ModelKey* found = FindKey(model.roots[0], GetParam().path);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->forUser, GetParam().forUser);
}

INSTANTIATE_TEST_SUITE_P(Keys, CapturingUsersData, testing::ValuesIn(UserCases),
                         [](const testing::TestParamInfo<UserCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CaptureModel, MergesAKeyWrittenThroughTwoSectionsAsWindowsComparesNames) {
    RegistryTree first = Key(u"", {}, {Key(u"Viewer.\u00E91", {String(u"", u"first"), String(u"A", u"a")})});
    RegistryTree second =
        Key(u"", {}, {Key(u"VIEWER.\u00C91", {String(u"b", u"b"), String(u"", u"second")})});
    const std::u16string section = u"HKEY_CURRENT_USER\\Software\\Classes";
    const CaptureModel model = BuildCaptureModel({{section, &first}, {section, &second}}, Server(true));
    ASSERT_EQ(model.roots.size(), 1u);
    const ModelKey* classes = FindKey(model.roots[0], u"Software\\Classes");
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->subkeys.size(), 1u);
    const ModelKey& key = classes->subkeys[0];
    EXPECT_EQ(key.name, u"Viewer.\u00E91");
    EXPECT_EQ(key.path, u"HKEY_CURRENT_USER\\Software\\Classes\\Viewer.\u00E91");
    EXPECT_EQ(key.below, u"Software\\Classes\\Viewer.\u00E91");
    ASSERT_EQ(key.values.size(), 3u);
    EXPECT_EQ(key.values[0].name, u"");
    EXPECT_EQ(key.values[0].text, std::optional<std::u16string>(u"second"));
    EXPECT_EQ(key.values[1].name, u"A");
    EXPECT_EQ(key.values[2].name, u"b");
}

struct DecodingCase {
    const char* name;
    RegistryValueData value;
    std::optional<std::u16string> text;
    std::optional<std::vector<std::u16string>> strings;
    std::optional<std::uint32_t> number;
};

const DecodingCase DecodingCases[] = {
    {"String", String(u"", u"text"), u"text", std::nullopt, std::nullopt},
    {"EmptyString", String(u"", u""), u"", std::nullopt, std::nullopt},
    {"StringWithoutItsZero", {u"", RegString, Utf16Data(u"ab")}, std::nullopt, std::nullopt,
     std::nullopt},
    {"StringWithAZeroInside", {u"", RegExpandString, Utf16Data(std::u16string(u"a\0b\0", 4))},
     std::nullopt, std::nullopt, std::nullopt},
    {"StringOfAnOddSize", {u"", RegString, {0x61, 0x00, 0x00}}, std::nullopt, std::nullopt,
     std::nullopt},
    {"MultiString", {u"", RegMultiString, Utf16Data(std::u16string(u"a\0bc\0\0", 6))},
     std::nullopt, std::vector<std::u16string>{u"a", u"bc"}, std::nullopt},
    {"EmptyMultiString", {u"", RegMultiString, {}}, std::nullopt, std::vector<std::u16string>{},
     std::nullopt},
    {"MultiStringWithoutItsEnd", {u"", RegMultiString, Utf16Data(std::u16string(u"a\0", 2))},
     std::nullopt, std::nullopt, std::nullopt},
    {"Dword", {u"", RegDword, {0xEF, 0xBE, 0xAD, 0x0B}}, std::nullopt, std::nullopt, 0x0BADBEEFu},
    {"ShortDword", {u"", RegDword, {1, 2}}, std::nullopt, std::nullopt, std::nullopt},
    {"BinaryIsNoText", {u"", RegBinary, Utf16Data(std::u16string(u"a\0", 2))}, std::nullopt,
     std::nullopt, std::nullopt},
};

class ValueDecoding : public testing::TestWithParam<DecodingCase> {};

TEST_P(ValueDecoding, GivesTheKindOfDataOnlyWhenTheDataIsExactlyIt) {
    RegistryTree tree = Key(u"", {}, {Key(u"K", {GetParam().value})});
    const CaptureModel model = BuildCaptureModel({{u"HKEY_LOCAL_MACHINE", &tree}}, Server());
    const ModelValue& value = model.roots[0].subkeys[0].values[0];
    EXPECT_EQ(value.text, GetParam().text);
    EXPECT_EQ(value.strings, GetParam().strings);
    EXPECT_EQ(value.number, GetParam().number);
    EXPECT_EQ(value.data, GetParam().value.data);
}

INSTANTIATE_TEST_SUITE_P(Values, ValueDecoding, testing::ValuesIn(DecodingCases),
                         [](const testing::TestParamInfo<DecodingCase>& info) {
                             return std::string(info.param.name);
                         });

struct CaseCase {
    const char* name;
    char16_t lower;
    char16_t upper;
};

class WindowsUpperCasing : public testing::TestWithParam<CaseCase> {};

TEST_P(WindowsUpperCasing, MapsEachUnitAsWindowsCompares) {
    EXPECT_EQ(static_cast<unsigned>(WindowsUpperCase(GetParam().lower)),
              static_cast<unsigned>(GetParam().upper));
}

INSTANTIATE_TEST_SUITE_P(
    Units, WindowsUpperCasing,
    testing::Values(CaseCase{"Ascii", u'q', u'Q'}, CaseCase{"Digit", u'7', u'7'},
                    CaseCase{"Latin1", 0xE4, 0xC4}, CaseCase{"YWithDiaeresis", 0xFF, 0x178},
                    CaseCase{"LatinExtendedPair", 0x101, 0x100},
                    CaseCase{"LatinExtendedUpper", 0x100, 0x100},
                    CaseCase{"OddPairs", 0x13A, 0x139}, CaseCase{"DotlessIStays", 0x131, 0x131},
                    CaseCase{"SharpSStays", 0xDF, 0xDF}, CaseCase{"Greek", 0x3B1, 0x391},
                    CaseCase{"FinalSigma", 0x3C2, 0x3A3}, CaseCase{"Cyrillic", 0x44F, 0x42F},
                    CaseCase{"CyrillicIo", 0x451, 0x401}, CaseCase{"Armenian", 0x561, 0x531},
                    CaseCase{"FullWidth", 0xFF41, 0xFF21}, CaseCase{"Multiplication", 0xF7, 0xF7}),
    [](const testing::TestParamInfo<CaseCase>& info) { return std::string(info.param.name); });

struct NamesFileCase {
    const char* name;
    std::u16string text;
    bool orFileOfItsFolder;
    bool names;
};

class ServerEntry : public testing::TestWithParam<NamesFileCase> {};

TEST_P(ServerEntry, NamesTheServersFileByWindowsRules) {
    CapturedServer server = Server();
    server.path = u"C:\\\u041F\u0443\u0442\u044C\\viewer.dll";  // Путь
    server.shortPath.clear();
    EXPECT_EQ(NamesServerFile(GetParam().text, server, GetParam().orFileOfItsFolder),
              GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ServerEntry,
    testing::Values(
        NamesFileCase{"FullPath", u"C:\\\u041F\u0443\u0442\u044C\\viewer.dll", false, true},
        NamesFileCase{"CyrillicInUpperCase", u"c:/\u041F\u0423\u0422\u042C/VIEWER.DLL", false, true},
        NamesFileCase{"Quoted", u"\"C:\\\u041F\u0443\u0442\u044C\\viewer.dll\"", false, true},
        NamesFileCase{"ResourceOfATypeLibrary", u"C:\\\u041F\u0443\u0442\u044C\\viewer.dll\\3", false,
                      true},
        NamesFileCase{"AnotherFileOfItsFolder", u"C:\\\u041F\u0443\u0442\u044C\\proxy.dll", false,
                      false},
        NamesFileCase{"AnotherFileWhenThatCounts", u"C:\\\u041F\u0443\u0442\u044C\\proxy.dll", true,
                      true},
        NamesFileCase{"FolderAlone", u"C:\\\u041F\u0443\u0442\u044C", true, false},
        NamesFileCase{"LongerFolderName", u"C:\\\u041F\u0443\u0442\u044C2\\viewer.dll", true, false},
        NamesFileCase{"BareName", u"Viewer.DLL", false, true},
        NamesFileCase{"OtherBareName", u"ole32.dll", true, false}),
    [](const testing::TestParamInfo<NamesFileCase>& info) { return std::string(info.param.name); });

}  // namespace
