/*
 * Checks the WiX source made from captured registry trees. WixDocument takes sections, each a
 * root's name with a pointer to its tree, and the server's description. It gives either a
 * CaptureDocument, with the source's bytes and a line for what was left out, or a CaptureRefusal
 * with its line. Tables of cases cover the values, the roots and the identifiers; the tests
 * between them build small trees by hand and look at the document's frame, key paths, escapes and
 * refusals.
 */
#include "core/wix_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In the expected text the folder becomes [INSTALLFOLDER] and the whole path [#viewer.dll], so the
// paths spelled out in the cases have to change along with this one.
const std::u16string ServerPath = u"C:\\Program Files\\Viewer\\viewer.dll";

// The short path has to name the same file as ServerPath, since a value may hold either spelling.
// The machine stays at its default, for which the component gets no Bitness attribute.
CapturedServer Server(bool perUser = false) {
    CapturedServer server;
    server.path = ServerPath;
    server.shortPath = u"C:\\PROGRA~1\\Viewer\\viewer.dll";
    server.perUser = perUser;
    return server;
}

// Puts the low byte of each unit first, as Windows stores registry strings, so u"a" gives 61 00.
// No zero is added, which lets a case give data that lacks one.
std::vector<std::uint8_t> Bytes(const std::u16string& units) {
    std::vector<std::uint8_t> data;
    for (char16_t unit : units) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return data;
}

// The data of a REG_SZ: the text and its terminating zero.
std::vector<std::uint8_t> Text(const std::u16string& text) {
    // The zero is given by count, since appending the literal u"\0" would stop at that zero and
    // add nothing.
    return Bytes(text + std::u16string(1, u'\0'));
}

// All the units of a literal but its own terminating zero, the zeros inside it kept.
template <std::size_t Size>
std::u16string Units(const char16_t (&literal)[Size]) {
    // The size is passed because a string built from the pointer alone would end at the first
    // zero. For u"a\0\0" the array has four units, and three are kept.
    return std::u16string(literal, Size - 1);
}

// Must match the subkeys built in Written, as the left-out and refusal lines name the key by its
// full path.
const std::string Key = "HKEY_CLASSES_ROOT\\CLSID\\{C0FFEE23-0000-4E57-A11E-5A1DC0DE0023}";

// One value in a CLSID key written through HKEY_CLASSES_ROOT.
CaptureResult Written(const RegistryValueData& value) {
    RegistryTree classes;
    // A tree is given as its name, values and subkeys. CLSID has no value of its own and gets no
    // element, so the document holds a single RegistryKey, the one that ValueLines looks for.
    classes.subkeys.push_back({u"CLSID", {}, {{u"{C0FFEE23-0000-4E57-A11E-5A1DC0DE0023}", {value}, {}}}});
    // The section points at the local tree, so the result has to stand without it once this
    // returns.
    return WixDocument({{u"HKEY_CLASSES_ROOT", &classes}}, Server());
}

// LeftOut still gives a document, with the value reported in its leftOut lines. Refused gives no
// document, so a single such value stops the whole capture.
enum class Expect { Element, LeftOut, Refused };

struct ValueCase {
    const char* name;
    // Given as name, type and raw data bytes. An empty name means the key's default value, which
    // is written without a Name attribute.
    RegistryValueData value;
    Expect expect;
    // The element's lines without their indentation, or the left-out or refusal line.
    std::string text;
};

// The document's lines between the RegistryKey's opening and closing lines, unindented.
std::string ValueLines(const std::string& document) {
    const std::size_t open = document.find("<RegistryKey ");
    const std::size_t start = document.find("\r\n", open) + 2;
    // Needs a key that holds a value: an empty one is closed within its own line and has no
    // closing line to find. The eight spaces are that line's indentation, so the search ends where
    // the last value's line has ended.
    const std::size_t end = document.find("        </RegistryKey>", start);
    std::string lines;
    // Each step takes one line up to its CR LF, drops the leading spaces and ends it with a line
    // feed, so the cases need not repeat the layout. A line break inside a value cannot split a
    // line, as it is written as &#xD;&#xA;.
    for (std::size_t at = start; at < end;) {
        const std::size_t lineEnd = document.find("\r\n", at);
        const std::size_t text = document.find_first_not_of(' ', at);
        lines += document.substr(text, lineEnd - text) + "\n";
        at = lineEnd + 2;
    }
    return lines;
}

// Malformed data is refused: a string needs whole units and one zero, at its end; a list needs a
// zero after each string and one more; a REG_DWORD needs four bytes. Characters that XML cannot
// hold are refused as well, in a name or in a string. Well-formed data that WiX or Windows
// Installer has no way to write, or would write as something else, such as a list of one string,
// is left out instead.
class WixValues : public testing::TestWithParam<ValueCase> {};

TEST_P(WixValues, AreWrittenExactlyOrLeftOutOrRefused) {
    const ValueCase& param = GetParam();
    const CaptureResult result = Written(param.value);
    if (param.expect == Expect::Refused) {
        // Asserted first because std::get throws when the variant holds the other kind.
        ASSERT_TRUE(std::holds_alternative<CaptureRefusal>(result));
        EXPECT_EQ(std::get<CaptureRefusal>(result).line, param.text);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(result));
    const CaptureDocument& document = std::get<CaptureDocument>(result);
    if (param.expect == Expect::LeftOut) {
        // Comparing the whole vector also rules out a second line about the same value.
        EXPECT_EQ(document.leftOut, std::vector<std::string>{param.text});
        // The key is still created, empty.
        EXPECT_NE(document.bytes.find("ForceCreateOnInstall=\"yes\" ForceDeleteOnUninstall=\"yes\""),
                  std::string::npos);
        return;
    }
    // A value that is written must not be reported as left out too.
    EXPECT_TRUE(document.leftOut.empty());
    EXPECT_EQ(ValueLines(document.bytes), param.text);
}

// The bytes EF BE AD 0B are read low byte first, as 0x0BADBEEF, and written in decimal as
// 195935983; FE FF FF FF is written signed, as -2. Square brackets are escaped, since Windows
// Installer would take them for a reference. Braces stay plain in a text with neither brackets nor
// a replaced path, and are escaped beside either. A dollar sign is doubled, but an exclamation
// mark only when a parenthesis follows. Paths are matched without regard to case, in long or short
// form and with either slash.
INSTANTIATE_TEST_SUITE_P(
    Values, WixValues,
    testing::Values(
        ValueCase{"String", {u"ThreadingModel", RegString, Text(u"Both")}, Expect::Element,
                  "<RegistryValue Name=\"ThreadingModel\" Type=\"string\" Value=\"Both\" />\n"},
        ValueCase{"DefaultValue", {u"", RegString, Text(u"Viewer")}, Expect::Element,
                  "<RegistryValue Type=\"string\" Value=\"Viewer\" />\n"},
        ValueCase{"Expandable", {u"E", RegExpandString, Text(u"%SystemRoot%\\x")}, Expect::Element,
                  "<RegistryValue Name=\"E\" Type=\"expandable\" Value=\"%SystemRoot%\\x\" />\n"},
        ValueCase{"Dword", {u"D", RegDword, {0xEF, 0xBE, 0xAD, 0x0B}}, Expect::Element,
                  "<RegistryValue Name=\"D\" Type=\"integer\" Value=\"195935983\" />\n"},
        ValueCase{"DwordWithTheHighBit", {u"D", RegDword, {0xFE, 0xFF, 0xFF, 0xFF}},
                  Expect::Element,
                  "<RegistryValue Name=\"D\" Type=\"integer\" Value=\"-2\" />\n"},
        ValueCase{"Binary", {u"B", RegBinary, {0x00, 0x7F, 0x80, 0xFF}}, Expect::Element,
                  "<RegistryValue Name=\"B\" Type=\"binary\" Value=\"007F80FF\" />\n"},
        ValueCase{"MultiString", {u"M", RegMultiString, Bytes(Units(u"a b\0[c]\0\0"))},
                  Expect::Element,
                  "<RegistryValue Name=\"M\" Type=\"multiString\">\n"
                  "<MultiStringValue Value=\"a b\" />\n"
                  "<MultiStringValue Value=\"[\\[]c[\\]]\" />\n"
                  "</RegistryValue>\n"},
        ValueCase{"ServerPath", {u"", RegString, Text(ServerPath)}, Expect::Element,
                  "<RegistryValue Type=\"string\" Value=\"[#viewer.dll]\" />\n"},
        ValueCase{"ShortPathQuoted", {u"", RegString, Text(u"\"c:\\progra~1\\viewer\\VIEWER.DLL\",1")},
                  Expect::Element,
                  "<RegistryValue Type=\"string\" Value=\"&quot;[#viewer.dll]&quot;,1\" />\n"},
        ValueCase{"FolderAndOtherFile",
                  {u"P", RegMultiString,
                   Bytes(Units(u"C:\\Program Files\\Viewer\0C:/Program Files/Viewer/viewer.tlb\0\0"))},
                  Expect::Element,
                  "<RegistryValue Name=\"P\" Type=\"multiString\">\n"
                  "<MultiStringValue Value=\"[INSTALLFOLDER]\" />\n"
                  "<MultiStringValue Value=\"[INSTALLFOLDER]viewer.tlb\" />\n"
                  "</RegistryValue>\n"},
        ValueCase{"PathInAName", {ServerPath, RegDword, {1, 0, 0, 0}}, Expect::Element,
                  "<RegistryValue Name=\"[#viewer.dll]\" Type=\"integer\" Value=\"1\" />\n"},
        ValueCase{"BracesAloneStand", {u"{x}", RegString, Text(u"{2672708F}")}, Expect::Element,
                  "<RegistryValue Name=\"{x}\" Type=\"string\" Value=\"{2672708F}\" />\n"},
        ValueCase{"BracesBesideBrackets", {u"", RegString, Text(u"{a} [INSTALLFOLDER] ][ [~]")},
                  Expect::Element,
                  "<RegistryValue Type=\"string\" Value=\"[\\{]a[\\}] [\\[]INSTALLFOLDER[\\]] "
                  "[\\]][\\[] [\\[]~[\\]]\" />\n"},
        ValueCase{"BracesBesideAPath", {u"", RegString, Text(u"{" + ServerPath + u",0}")},
                  Expect::Element,
                  "<RegistryValue Type=\"string\" Value=\"[\\{][#viewer.dll],0[\\}]\" />\n"},
        ValueCase{"XmlCharacters", {u"<&>\"", RegString, Text(u"a\tb\r\nc'd")}, Expect::Element,
                  "<RegistryValue Name=\"&lt;&amp;&gt;&quot;\" Type=\"string\" "
                  "Value=\"a&#x9;b&#xD;&#xA;c'd\" />\n"},
        ValueCase{"PreprocessorAndBinderVariables", {u"$(var.X)", RegString, Text(u"$$ $x !(bind.y) !x")},
                  Expect::Element,
                  "<RegistryValue Name=\"$$(var.X)\" Type=\"string\" "
                  "Value=\"$$$$ $$x !!(bind.y) !x\" />\n"},
        ValueCase{"NonAscii", {u"\u00e9", RegString, Text(u"\u65e5\U0001F600")}, Expect::Element,
                  "<RegistryValue Name=\"\xC3\xA9\" Type=\"string\" "
                  "Value=\"\xE6\x97\xA5\xF0\x9F\x98\x80\" />\n"},
        ValueCase{"Qword", {u"Q", RegQword, {1, 2, 3, 4, 5, 6, 7, 8}}, Expect::LeftOut,
                  "left out of the WiX source: the value \"Q\" of " + Key +
                      ", a REG_QWORD, which WiX has no type for"},
        ValueCase{"None", {u"", RegNone, {}}, Expect::LeftOut,
                  "left out of the WiX source: the default value of " + Key +
                      ", a REG_NONE, which WiX has no type for"},
        ValueCase{"OtherType", {u"T", 0x12345678, {1}}, Expect::LeftOut,
                  "left out of the WiX source: the value \"T\" of " + Key +
                      ", a type 0x12345678, which WiX has no type for"},
        ValueCase{"EmptyString", {u"S", RegString, Text(u"")}, Expect::LeftOut,
                  "left out of the WiX source: the value \"S\" of " + Key +
                      ", an empty REG_SZ, which Windows Installer writes as no value"},
        ValueCase{"EmptyBinary", {u"B", RegBinary, {}}, Expect::LeftOut,
                  "left out of the WiX source: the value \"B\" of " + Key +
                      ", an empty REG_BINARY, which Windows Installer writes as no value"},
        ValueCase{"MultiStringOfOne", {u"M", RegMultiString, Bytes(Units(u"a\0\0"))},
                  Expect::LeftOut,
                  "left out of the WiX source: the value \"M\" of " + Key +
                      ", a REG_MULTI_SZ of fewer than two strings, which WiX writes as a REG_SZ"},
        ValueCase{"EmptyMultiString", {u"M", RegMultiString, Bytes(Units(u"\0"))},
                  Expect::LeftOut,
                  "left out of the WiX source: the value \"M\" of " + Key +
                      ", a REG_MULTI_SZ of fewer than two strings, which WiX writes as a REG_SZ"},
        ValueCase{"MultiStringWithAnEmptyOne", {u"M", RegMultiString, Bytes(Units(u"a\0\0b\0\0"))},
                  Expect::LeftOut,
                  "left out of the WiX source: the value \"M\" of " + Key +
                      ", a REG_MULTI_SZ holding an empty string, which Windows Installer cannot "
                      "write"},
        ValueCase{"StringWithoutItsZero", {u"S", RegString, Bytes(u"ab")}, Expect::Refused,
                  "nothing captured, a WiX source cannot hold the value \"S\" of " + Key +
                      " exactly: its data is not a string of characters XML holds, ended by one "
                      "zero"},
        ValueCase{"StringWithAZeroInside", {u"S", RegString, Bytes(Units(u"a\0b\0"))},
                  Expect::Refused,
                  "nothing captured, a WiX source cannot hold the value \"S\" of " + Key +
                      " exactly: its data is not a string of characters XML holds, ended by one "
                      "zero"},
        ValueCase{"StringOfAnOddSize", {u"S", RegString, {0x41, 0, 0, 0, 0}}, Expect::Refused,
                  "nothing captured, a WiX source cannot hold the value \"S\" of " + Key +
                      " exactly: its data is not a string of characters XML holds, ended by one "
                      "zero"},
        ValueCase{"ControlCharacterInAString", {u"", RegExpandString, Text(u"a\x01")},
                  Expect::Refused,
                  "nothing captured, a WiX source cannot hold the default value of " + Key +
                      " exactly: its data is not a string of characters XML holds, ended by one "
                      "zero"},
        ValueCase{"NoncharacterInAName", {u"\xFFFF", RegDword, {1, 0, 0, 0}}, Expect::Refused,
                  "nothing captured, a WiX source cannot hold the value \"<U+FFFF>\" of " +
                      Key + " exactly: its name holds a character XML cannot"},
        ValueCase{"ShortDword", {u"D", RegDword, {1, 0, 0}}, Expect::Refused,
                  "nothing captured, a WiX source cannot hold the value \"D\" of " + Key +
                      " exactly: a REG_DWORD whose data is not four bytes"},
        ValueCase{"MultiStringWithoutItsLastZero", {u"M", RegMultiString, Bytes(Units(u"a\0b\0"))},
                  Expect::Refused,
                  "nothing captured, a WiX source cannot hold the value \"M\" of " + Key +
                      " exactly: its data is not a list of strings, each ended by a zero, and a "
                      "zero more"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

struct RootCase {
    const char* name;
    // May hold a path below the root, as HKEY_CURRENT_USER\Software\Classes does; that path then
    // begins the Key attribute.
    std::u16string section;
    std::string registryKey;  // the element's opening, or empty when the key is left out
    std::string leftOut;
};

class WixRoots : public testing::TestWithParam<RootCase> {};

// Puts the same key, Viewer with a default value, under each section, so the expected elements
// differ in root and path alone.
TEST_P(WixRoots, FollowTheSection) {
    RegistryTree tree;
    tree.subkeys.push_back({u"Viewer", {{u"", RegString, Text(u"v")}}, {}});
    const CaptureResult result = WixDocument({{GetParam().section, &tree}}, Server());
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(result));
    const CaptureDocument& document = std::get<CaptureDocument>(result);
    // Leaving out a whole key is no refusal: there is still a document, here without a RegistryKey
    // element.
    if (GetParam().registryKey.empty()) {
        EXPECT_EQ(document.bytes.find("<RegistryKey"), std::string::npos);
        EXPECT_EQ(document.leftOut, std::vector<std::string>{GetParam().leftOut});
    } else {
        // The > straight after the Key attribute shows that a key with a value gets no
        // ForceCreateOnInstall, as writing the value creates the key.
        EXPECT_NE(document.bytes.find(GetParam().registryKey + ">\r\n"), std::string::npos);
        EXPECT_TRUE(document.leftOut.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, WixRoots,
    testing::Values(
        RootCase{"ClassesRoot", u"HKEY_CLASSES_ROOT", "<RegistryKey Root=\"HKCR\" Key=\"Viewer\"", ""},
        RootCase{"LocalMachine", u"HKEY_LOCAL_MACHINE", "<RegistryKey Root=\"HKLM\" Key=\"Viewer\"",
                 ""},
        RootCase{"UsersClasses", u"HKEY_CURRENT_USER\\Software\\Classes",
                 "<RegistryKey Root=\"HKCU\" Key=\"Software\\Classes\\Viewer\"", ""},
        RootCase{"Users", u"HKEY_USERS", "<RegistryKey Root=\"HKU\" Key=\"Viewer\"", ""},
        RootCase{"CurrentConfig", u"HKEY_CURRENT_CONFIG", "",
                 "left out of the WiX source, since Windows Installer writes no keys there: "
                 "HKEY_CURRENT_CONFIG\\Viewer"}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

// The reference points into the result. A temporary lasts to the end of the full expression, which
// is enough for a find or a comparison, but a caller that keeps the text has to copy it. For a
// refusal std::get throws, which fails the test.
const std::string& DocumentBytes(const CaptureResult& result) {
    return std::get<CaptureDocument>(result).bytes;
}

// The innermost key has no values, so no value's writing would create it. It is written as an
// element that closes itself, with the two Force attributes to have it created and removed.
TEST(WixDocument, IsOneFragmentWithTheServersFileInItsComponent) {
    RegistryTree machine;
    // Software and Classes only lead to the class: no element of their own.
    RegistryTree programmable{u"Programmable", {}, {}};
    // Built from the innermost key outwards, because each key is copied into its parent's list; a
    // later change to progId would not reach machine.
    RegistryTree progId{u"Viewer.1", {}, {programmable}};
    RegistryTree classes{u"Classes", {}, {progId}};
    machine.subkeys.push_back({u"Software", {}, {classes}});
    // The whole document is compared here, which fixes the indentation, the CR LF line ends and
    // the order of the attributes. ValueLines and the searches in the other tests depend on the
    // same layout.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<Wix xmlns=\"http://wixtoolset.org/schemas/v4/wxs\">\r\n"
        "  <Fragment>\r\n"
        "    <ComponentGroup Id=\"viewer.dll\" Directory=\"INSTALLFOLDER\">\r\n"
        "      <Component Id=\"viewer.dll\" Guid=\"*\">\r\n"
        "        <File Id=\"viewer.dll\" Source=\"viewer.dll\" KeyPath=\"yes\" />\r\n"
        "        <RegistryKey Root=\"HKLM\" Key=\"Software\\Classes\\Viewer.1\\Programmable\" "
        "ForceCreateOnInstall=\"yes\" ForceDeleteOnUninstall=\"yes\" />\r\n"
        "      </Component>\r\n"
        "    </ComponentGroup>\r\n"
        "  </Fragment>\r\n"
        "</Wix>\r\n";
    EXPECT_EQ(DocumentBytes(WixDocument({{u"HKEY_LOCAL_MACHINE", &machine}}, Server())), expected);
}

TEST(WixDocument, NamesTheOtherFilesOfTheFolderThatValuesName) {
    RegistryTree classes;
    // Both values name files in the server's folder other than the server itself. They are listed
    // in the order of the values.
    classes.subkeys.push_back(
        {u"Viewer.1",
         {{u"TypeLib", RegString, Text(u"C:\\Program Files\\Viewer\\viewer.tlb")},
          {u"Help", RegString, Text(u"C:\\Program Files\\Viewer\\a--b.chm")}},
         {}});
    // XML allows no two hyphens in a row inside a comment, so a--b.chm appears as a- -b.chm.
    EXPECT_NE(DocumentBytes(WixDocument({{u"HKEY_CLASSES_ROOT", &classes}}, Server()))
                  .find("        <!-- Named by the values: install these files of the server's "
                        "folder beside it too: viewer.tlb, a- -b.chm -->\r\n"
                        "      </Component>\r\n"),
              std::string::npos);
}

TEST(WixDocument, AnX64ServersComponentWritesThe64BitRegistry) {
    CapturedServer server = Server();
    server.machine = CapturedServer::Machine::Amd64;
    // The tree can stay empty, since the component and its File are written without a key.
    RegistryTree empty;
    EXPECT_NE(DocumentBytes(WixDocument({{u"HKEY_LOCAL_MACHINE", &empty}}, server))
                  .find("<Component Id=\"viewer.dll\" Guid=\"*\" Bitness=\"always64\">"),
              std::string::npos);
}

// A component has one key path. For a per-user server it moves from the File to the first value
// under the user's root, which is what Windows Installer's validation expects of components
// installed into a user's profile.
TEST(WixDocument, PerUserTheFirstValueOfTheUserIsTheKeyPath) {
    RegistryTree classes;
    classes.subkeys.push_back(
        {u"Viewer.1", {{u"", RegString, Text(u"v")}, {u"Other", RegString, Text(u"o")}}, {}});
    const std::string document = DocumentBytes(
        WixDocument({{u"HKEY_CURRENT_USER\\Software\\Classes", &classes}}, Server(true)));
    // The tag closes straight after Source, which shows that the File has given up its KeyPath.
    EXPECT_NE(document.find("<File Id=\"viewer.dll\" Source=\"viewer.dll\" />"), std::string::npos);
    EXPECT_NE(document.find("<RegistryValue Type=\"string\" Value=\"v\" KeyPath=\"yes\" />"),
              std::string::npos);
    // The second value must stay without a KeyPath, or the component would have two.
    EXPECT_NE(document.find("<RegistryValue Name=\"Other\" Type=\"string\" Value=\"o\" />"),
              std::string::npos);

    // Without a value of the user's there is none to take: the File is the key path again.
    RegistryTree noValues;
    EXPECT_NE(DocumentBytes(WixDocument({{u"HKEY_CURRENT_USER", &noValues}}, Server(true)))
                  .find("Source=\"viewer.dll\" KeyPath=\"yes\""),
              std::string::npos);
}

TEST(WixDocument, RefusesWhatTheRegFileRefuses) {
    RegistryTree classes;
    // The refusal shows the CR and LF by number, which keeps it on one line although the name
    // holds a line break.
    classes.subkeys.push_back({u"Viewer\r\n1", {}, {}});
    const CaptureResult name = WixDocument({{u"HKEY_CLASSES_ROOT", &classes}}, Server());
    ASSERT_TRUE(std::holds_alternative<CaptureRefusal>(name));
    EXPECT_EQ(std::get<CaptureRefusal>(name).line,
              "nothing captured, a WiX source cannot hold the name of the key "
              "HKEY_CLASSES_ROOT\\Viewer<U+000D><U+000A>1");

    // The fourth field marks the key as a registry link. The name is a plain one now, so the link
    // is the sole ground for this refusal.
    classes.subkeys.back() = {u"Viewer.1", {}, {}, true};
    const CaptureResult link = WixDocument({{u"HKEY_CLASSES_ROOT", &classes}}, Server());
    ASSERT_TRUE(std::holds_alternative<CaptureRefusal>(link));
    EXPECT_EQ(std::get<CaptureRefusal>(link).line,
              "nothing captured, the server made a registry link, which a WiX source cannot "
              "hold: HKEY_CLASSES_ROOT\\Viewer.1");
}

TEST(WixDocument, EscapesTheKeysName) {
    RegistryTree classes;
    // The name is escaped as a value's text is: its brackets make the braces need an escape too,
    // the ampersand and the quotes become XML entities, and the dollar sign is doubled so that the
    // WiX preprocessor reads it as a plain character.
    classes.subkeys.push_back({u"A [b] {c} & \"d\" $e", {}, {}});
    EXPECT_NE(DocumentBytes(WixDocument({{u"HKEY_CLASSES_ROOT", &classes}}, Server()))
                  .find("Key=\"A [\\[]b[\\]] [\\{]c[\\}] &amp; &quot;d&quot; $$e\""),
              std::string::npos);
}

struct IdentifierCase {
    const char* name;
    std::u16string fileName;
    std::string identifier;
};

// A WiX identifier consists of ASCII letters, digits, underscores and periods, and starts with a
// letter or an underscore.
class WixIdentifiers : public testing::TestWithParam<IdentifierCase> {};

TEST_P(WixIdentifiers, HoldOnlyWhatWixAllows) {
    EXPECT_EQ(WixIdentifier(GetParam().fileName), GetParam().identifier);
}

// A space and a hyphen both turn into an underscore, so different file names can give the same
// identifier. A leading digit is kept behind an added underscore, an empty name gives an
// underscore alone, and 80 letters are cut to 72.
INSTANTIATE_TEST_SUITE_P(
    FileNames, WixIdentifiers,
    testing::Values(IdentifierCase{"Plain", u"viewer_2.dll", "viewer_2.dll"},
                    IdentifierCase{"SpacesAndSigns", u"my viewer-x.dll", "my_viewer_x.dll"},
                    IdentifierCase{"StartsWithADigit", u"7zip.dll", "_7zip.dll"},
                    IdentifierCase{"NonAscii", u"\u00e9.dll", "__.dll"},
                    IdentifierCase{"Empty", u"", "_"},
                    IdentifierCase{"TooLong", std::u16string(80, u'a'), std::string(72, 'a')}),
    [](const testing::TestParamInfo<IdentifierCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
