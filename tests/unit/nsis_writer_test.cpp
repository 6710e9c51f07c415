/*
 * Checks the NSIS include that WriteCapture makes from captured registry trees. Most tests build
 * trees with Key and String, pass them to Written as sections, and read the outcome through
 * TextOf, which turns a document or a refusal into one string; MacroLines then cuts a single macro
 * out of it. Three outcomes are kept apart: data is written, data is left out and named in leftOut
 * while the rest is written, or the whole capture is refused. Sections hold pointers, so the trees
 * must live until Written returns.
 */
#include "core/capture/nsis_writer.h"

#include "core/capture/nsis_string.h"

#include "registry_value_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The terminating zero is part of the data, as is usual for registry strings. Cases that need data
// without it, or with zeros elsewhere, call Utf16Data themselves.
RegistryValueData String(const std::u16string& name, const std::u16string& text) {
    return {name, RegString, Utf16Data(text + u'\0')};
}

// A tree handed to Written has an empty name at its top, since the section carries the path of the
// root.
RegistryTree Key(const std::u16string& name, std::vector<RegistryValueData> values,
                 std::vector<RegistryTree> subkeys = {}) {
    return {name, std::move(values), std::move(subkeys)};
}

// These are the paths the cases expect to become $INSTDIR, in long and 8.3 form. The machine and
// perUser fields keep their defaults, for which the tests expect SetRegView 32 and a package for
// the whole machine.
CapturedServer Server() {
    CapturedServer server;
    server.path = u"C:\\Build\\Viewer Suite\\viewer.dll";
    server.shortPath = u"C:\\Build\\VIEWER~1\\viewer.dll";
    return server;
}

CaptureResult Written(const std::vector<WrittenSection>& sections,
                      const CapturedServer& server = Server()) {
    return WriteCapture(sections, server, "x.nsh");
}

// The document's text without its byte order mark, or the refusal's line after "REFUSED ".
std::string TextOf(const CaptureResult& result) {
    if (const auto* refusal = std::get_if<CaptureRefusal>(&result)) {
        return "REFUSED " + refusal->line;
    }
    const std::string& bytes = std::get<CaptureDocument>(result).bytes;
    // An EXPECT, because the ASSERT macros of gtest need a function that returns void.
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    return bytes.substr(3);
}

// The lines of one macro, between its !macro line and its !macroend, without their indent and
// without the view it sets and restores.
std::vector<std::string> MacroLines(const std::string& text, const std::string& macro) {
    std::vector<std::string> lines;
    const std::size_t start = text.find("!macro " + macro + "\r\n");
    // Returned as a line, so that the caller's comparison prints it. A refusal's text holds no
    // macro and ends up here too.
    if (start == std::string::npos) {
        return {"no macro " + macro};
    }
    std::size_t at = text.find("\r\n", start) + 2;
    while (text.compare(at, 9, "!macroend") != 0) {
        const std::size_t end = text.find("\r\n", at);
        // Skips the indent of two spaces: for a line that starts at 10 and has its \r\n at 30,
        // this takes 18 characters from 12 on. Each line of a macro must therefore be indented and
        // end in \r\n.
        const std::string line = text.substr(at + 2, end - at - 2);
        // With position 0, rfind can match only at the start, so this is a prefix test. It drops
        // both the line that sets the view and the one with lastused.
        if (line.rfind("SetRegView", 0) != 0) {
            lines.push_back(line);
        }
        at = end + 2;
    }
    return lines;
}

TEST(NsisDocument, IsAnIncludeWithTheTwoMacrosNamedForTheServer) {
    RegistryTree classes = Key(u"", {}, {Key(u"Viewer.1", {String(u"", u"Viewer")})});
    const std::string text = TextOf(Written({{u"HKEY_CLASSES_ROOT", &classes}}));
    // The comparison starts at !if because comment lines stand before it, and runs to the end of
    // the text, so nothing may follow the second macro. An ANSI build of NSIS has an
    // NSIS_CHAR_SIZE of 1 and stops at the !error.
    EXPECT_EQ(text.substr(text.find("!if")),
              "!if ${NSIS_CHAR_SIZE} < 2\r\n"
              "  !error \"these registry entries need Unicode true at the top of the script\"\r\n"
              "!endif\r\n"
              "\r\n"
              "!macro Register_viewer\r\n"
              "  SetRegView 32\r\n"
              "  WriteRegStr HKCR \"Viewer.1\" \"\" \"Viewer\"\r\n"
              "  SetRegView lastused\r\n"
              "!macroend\r\n"
              "\r\n"
              "!macro Unregister_viewer\r\n"
              "  SetRegView 32\r\n"
              "  DeleteRegValue HKCR \"Viewer.1\" \"\"\r\n"
              "  DeleteRegKey /ifempty HKCR \"Viewer.1\"\r\n"
              "  SetRegView lastused\r\n"
              "!macroend\r\n");
    EXPECT_NE(text.find("; Install these files into $INSTDIR: viewer.dll\r\n"), std::string::npos);
}

// In each case one of line and leftOut is set and the other is empty; an empty line makes the test
// expect the value to be left out.
struct ValueCase {
    const char* name;
    RegistryValueData value;
    std::string line;     // in the first macro, or empty
    std::string leftOut;  // the line naming it, or empty
};

// Must stand before ValueCases, whose strings are built from it at start-up: objects of one file
// are initialised in the order of their definition.
const std::string InKey = "HKCR \"Viewer.1\" ";

// Texts with zeros inside are given with a count, as they would otherwise end at the first zero:
// "a\0b\0\0" with 5 units gives 10 bytes, low byte first. The DWORD bytes EF BE AD 0B likewise
// read as 0x0badbeef. ServerPath shows that the server's path is found whatever its case and kind
// of slash, and that the ,1 after it is kept. The string of 1023 characters and the binary of 3072
// bytes are the largest accepted; the refusal cases hold one more.
const ValueCase ValueCases[] = {
    {"String", String(u"Name", u"text"), "WriteRegStr " + InKey + "\"Name\" \"text\"", ""},
    {"EmptyString", String(u"", u""), "WriteRegStr " + InKey + "\"\" \"\"", ""},
    {"Expandable", {u"", RegExpandString, Utf16Data(std::u16string(u"%SystemRoot%\\x\0", 15))},
     "WriteRegExpandStr " + InKey + "\"\" \"%SystemRoot%\\x\"", ""},
    {"Dword", {u"D", RegDword, {0xEF, 0xBE, 0xAD, 0x0B}}, "WriteRegDWORD " + InKey + "\"D\" 0x0badbeef",
     ""},
    {"Binary", {u"B", RegBinary, {0x00, 0x7F, 0xFF}}, "WriteRegBin " + InKey + "\"B\" 007fff", ""},
    {"EmptyBinary", {u"B", RegBinary, {}}, "WriteRegBin " + InKey + "\"B\" \"\"", ""},
    {"None", {u"N", RegNone, {0x01, 0x02}}, "WriteRegNone " + InKey + "\"N\" 0102", ""},
    {"EmptyNone", {u"N", RegNone, {}}, "WriteRegNone " + InKey + "\"N\"", ""},
    {"MultiString", {u"M", RegMultiString, Utf16Data(std::u16string(u"a\0b\0\0", 5))},
     "WriteRegMultiStr /REGEDIT5 " + InKey + "\"M\" 61,00,00,00,62,00,00,00,00,00", ""},
    {"ServerPath", String(u"", u"c:/build/viewer suite/VIEWER.DLL,1"),
     "WriteRegStr " + InKey + "\"\" \"$INSTDIR\\viewer.dll,1\"", ""},
    {"ShortPath", String(u"", u"C:\\Build\\VIEWER~1\\viewer.dll"),
     "WriteRegStr " + InKey + "\"\" \"$INSTDIR\\viewer.dll\"", ""},
    {"FolderAndEntry", String(u"", u"\"C:\\Build\\Viewer Suite\" C:\\Build\\Viewer Suite\\help\\a.chm"),
     "WriteRegStr " + InKey + "\"\" \"$\\\"$INSTDIR$\\\" $INSTDIR\\help\\a.chm\"", ""},
    {"StringOfTheLongestLength", String(u"S", std::u16string(1023, u'x')),
     "WriteRegStr " + InKey + "\"S\" \"" + std::string(1023, 'x') + "\"", ""},
    {"BinaryOfTheLargestSize", {u"B", RegBinary, std::vector<std::uint8_t>(3072, 0xAB)},
     "WriteRegBin " + InKey + "\"B\" " + [] {
         // 3072 bytes make 6144 hex digits. The loop is there because the string constructor
         // repeats a single character, not a pair.
         std::string hex;
         for (int index = 0; index < 3072; ++index) {
             hex += "ab";
         }
         return hex;
     }(),
     ""},
    {"Qword", {u"Q", RegQword, {1, 2, 3, 4, 5, 6, 7, 8}}, "",
     "left out of the NSIS include, the value \"Q\" of HKEY_CLASSES_ROOT\\Viewer.1: NSIS cannot "
     "write a REG_QWORD"},
    {"OtherType", {u"", 0x12345678, {1}}, "",
     "left out of the NSIS include, the default value of HKEY_CLASSES_ROOT\\Viewer.1: NSIS cannot "
     "write a type 0x12345678"},
    {"MultiStringNamingTheServer",
     {u"M", RegMultiString,
      Utf16Data(std::u16string(u"C:\\Build\\Viewer Suite\\viewer.dll\0\0", 34))},
     "",
     "left out of the NSIS include, the value \"M\" of HKEY_CLASSES_ROOT\\Viewer.1: NSIS writes a "
     "multi-string as fixed bytes, where the installed path cannot stand for the server's"},
};

class NsisValue : public testing::TestWithParam<ValueCase> {};

TEST_P(NsisValue, IsWrittenByItsInstructionOrLeftOutAndNamed) {
    RegistryTree classes = Key(u"", {}, {Key(u"Viewer.1", {GetParam().value})});
    const CaptureResult result = Written({{u"HKEY_CLASSES_ROOT", &classes}});
    // Stops the test on a refusal, for which the std::get below would throw, and prints the
    // refusal's line.
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(result)) << TextOf(result);
    const std::vector<std::string> lines = MacroLines(TextOf(result), "Register_viewer");
    const std::vector<std::string>& leftOut = std::get<CaptureDocument>(result).leftOut;
    // The two lines expected for a left-out value match the pair that
    // MakesAnEmptyKeyWithAValueDeletedAtOnce spells out for a key without values: a placeholder
    // written, then deleted.
    if (GetParam().line.empty()) {
        // The key is still made, and the uninstaller deletes it, the value not being written.
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(leftOut, std::vector<std::string>{GetParam().leftOut});
    } else {
        EXPECT_EQ(lines, std::vector<std::string>{GetParam().line});
        EXPECT_TRUE(leftOut.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Values, NsisValue, testing::ValuesIn(ValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                             return std::string(info.param.name);
                         });

struct QuotingCase {
    const char* name;
    std::u16string text;
    std::string quoted;  // "REFUSED" when no string holds it
};

// A dollar is doubled, except before {, % or a backslash, where $$ would not do because makensis
// expands those sequences first; there it becomes ${U+24}. In $" the dollar is doubled and the
// quote escaped on its own, which gives $$$\". A backslash at the end needs nothing, but after a
// dollar it would turn the closing quote into an escaped one, so that text is refused. The
// NonAscii literal is split before its e, which would otherwise count as another hex digit of
// \x9F.
const QuotingCase QuotingCases[] = {
    {"Plain", u"C:\\Program Files\\a.dll", "\"C:\\Program Files\\a.dll\""},
    {"Quotes", u"say \"hi\" 'x' `y`", "\"say $\\\"hi$\\\" 'x' `y`\""},
    {"Dollars", u"$a $0 $INSTDIR $(x) end$", "\"$$a $$0 $$INSTDIR $$(x) end$$\""},
    {"DollarBeforeWhatMakensisExpandsFirst", u"${X} $%PATH% $\\n",
     "\"${U+24}{X} ${U+24}%PATH% ${U+24}\\n\""},
    {"DollarBeforeQuote", u"$\"", "\"$$$\\\"\""},
    {"LineEndsAndTab", u"a\r\nb\tc", "\"a$\\r$\\nb$\\tc\""},
    {"OtherControlCharacters", u"\x01\x1F\x7F", "\"${U+1}${U+1F}${U+7F}\""},
    {"NonAscii", u"Gr\u00FC\u00DFe \u65E5 \U0001F600", "\"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
    {"BackslashAtTheEnd", u"C:\\dir\\", "\"C:\\dir\\\""},
    {"DollarAndBackslashAtTheEnd", u"\\\\server\\c$\\", "REFUSED"},
    {"HalfASurrogatePair", std::u16string(1, char16_t(0xD800)), "REFUSED"},
};

class NsisQuoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(NsisQuoting, GivesTheStringMakensisReadsBackAsTheText) {
    EXPECT_EQ(NsisQuoted(GetParam().text).value_or("REFUSED"), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Texts, NsisQuoting, testing::ValuesIn(QuotingCases),
                         [](const testing::TestParamInfo<QuotingCase>& info) {
                             return std::string(info.param.name);
                         });

// Whole deletion is expected where a key leads to the server: {1} and version 1.0 of the type
// library hold its file path, and Viewer.1 has a CLSID subkey naming {1}. Elsewhere each value is
// deleted by name and its key with /ifempty, so data of other programs stays. Subkeys come before
// their parent, which /ifempty would otherwise find occupied. Containers such as CLSID, TypeLib
// and .txt lose the server's values but get no line that deletes the key itself.
TEST(NsisDocument, UninstallsTheServersOwnKeysWholeAndOnlyItsValuesFromSharedOnes) {
    const std::u16string file = u"C:\\Build\\Viewer Suite\\viewer.dll";
    RegistryTree machine = Key(
        u"", {},
        {Key(u"Software", {},
             {Key(u"Classes", {},
                  {Key(u"CLSID", {String(u"Shared", u"x")},
                       {Key(u"{1}", {String(u"", u"Viewer")},
                            {Key(u"InprocServer32", {String(u"", file)})}),
                        // A category's class, whose instances every filter writes.
                        Key(u"{C}", {}, {Key(u"Instance", {}, {Key(u"{1}", {String(u"", u"V")})})})}),
                   Key(u".txt", {String(u"", u"Viewer.1")},
                       {Key(u"ShellEx", {}, {Key(u"{2}", {String(u"", u"{1}")})})}),
                   Key(u"Interface", {}),
                   Key(u"TypeLib", {},
                       {Key(u"{T}", {},
                            {Key(u"1.0", {}, {Key(u"0", {}, {Key(u"win32", {String(u"", file)})})}),
                             Key(u"2.0", {String(u"", u"newer")})})}),
                   Key(u"Viewer.1", {String(u"", u"Viewer")}, {Key(u"CLSID", {String(u"", u"{1}")})})}),
              Key(u"Vendor", {String(u"Kept", u"x"),
                              {u"Left out", RegQword, {1, 2, 3, 4, 5, 6, 7, 8}}})})});
    const CaptureResult result = Written({{u"HKEY_LOCAL_MACHINE", &machine}});
    // The QWORD under Vendor is never written, so no line here deletes it; removing it could
    // destroy a value the installer did not make.
    EXPECT_EQ(MacroLines(TextOf(result), "Unregister_viewer"),
              (std::vector<std::string>{
                  "DeleteRegKey HKLM \"Software\\Classes\\CLSID\\{1}\"",
                  "DeleteRegValue HKLM \"Software\\Classes\\CLSID\\{C}\\Instance\\{1}\" \"\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\CLSID\\{C}\\Instance\\{1}\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\CLSID\\{C}\\Instance\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\CLSID\\{C}\"",
                  "DeleteRegValue HKLM \"Software\\Classes\\CLSID\" \"Shared\"",
                  "DeleteRegValue HKLM \"Software\\Classes\\.txt\\ShellEx\\{2}\" \"\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\.txt\\ShellEx\\{2}\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\.txt\\ShellEx\"",
                  "DeleteRegValue HKLM \"Software\\Classes\\.txt\" \"\"",
                  "DeleteRegKey HKLM \"Software\\Classes\\TypeLib\\{T}\\1.0\"",
                  "DeleteRegValue HKLM \"Software\\Classes\\TypeLib\\{T}\\2.0\" \"\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\TypeLib\\{T}\\2.0\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Classes\\TypeLib\\{T}\"",
                  "DeleteRegKey HKLM \"Software\\Classes\\Viewer.1\"",
                  "DeleteRegValue HKLM \"Software\\Vendor\" \"Kept\"",
                  "DeleteRegKey /ifempty HKLM \"Software\\Vendor\"",
              }));
    // The empty container is made if missing, and left.
    EXPECT_NE(TextOf(result).find("WriteRegStr HKLM \"Software\\Classes\\Interface\" "
                                  "\"comenrol creates this key\" \"\""),
              std::string::npos);
}

// The server is not marked per user here. Both Environment keys are left out, with one line for
// each key and not for its values, while the class under HKEY_CURRENT_USER is still written.
TEST(NsisDocument, LeavesOutWhatAMachineWidePackageMustNotWriteForEveryUser) {
    RegistryTree user = Key(u"", {},
                            {Key(u"Environment", {String(u"TEMP", u"C:\\users\\me\\Temp")}),
                             Key(u"Software", {}, {Key(u"Classes", {}, {Key(u"Viewer.1", {String(u"", u"V")})})})});
    RegistryTree users = Key(u"", {}, {Key(u".Default", {}, {Key(u"Environment", {String(u"TMP", u"x")})})});
    const CaptureResult result = Written({{u"HKEY_CURRENT_USER", &user}, {u"HKEY_USERS", &users}});
    const std::string text = TextOf(result);
    EXPECT_EQ(MacroLines(text, "Register_viewer"),
              (std::vector<std::string>{"WriteRegStr HKCU \"Software\\Classes\\Viewer.1\" \"\" \"V\""}));
    // The whole text is searched, so the comments of the include may not mention the key either;
    // it is named only in leftOut.
    EXPECT_EQ(text.find("Environment"), std::string::npos);
    const std::string why = " the server wrote for the capturing user, which a package for the "
                            "machine would write for every user: ";
    EXPECT_EQ(std::get<CaptureDocument>(result).leftOut,
              (std::vector<std::string>{
                  "left out of the NSIS include, values" + why + "HKEY_CURRENT_USER\\Environment",
                  "left out of the NSIS include, values" + why + "HKEY_USERS\\.Default\\Environment"}));
}

// NSIS has no instruction that only creates a key, so a value is written, which creates it, and
// then deleted. Viewer.1 gets no lines of its own, because creating a subkey also creates the keys
// above it.
TEST(NsisDocument, MakesAnEmptyKeyWithAValueDeletedAtOnce) {
    RegistryTree classes = Key(u"", {}, {Key(u"Viewer.1", {}, {Key(u"Empty", {})})});
    EXPECT_EQ(MacroLines(TextOf(Written({{u"HKEY_CLASSES_ROOT", &classes}})), "Register_viewer"),
              (std::vector<std::string>{
                  "WriteRegStr HKCR \"Viewer.1\\Empty\" \"comenrol creates this key\" \"\"",
                  "DeleteRegValue HKCR \"Viewer.1\\Empty\" \"comenrol creates this key\"",
              }));
}

TEST(NsisDocument, WritesEachRootsKeysOnceUnderItsNsisName) {
    RegistryTree classes = Key(u"", {}, {Key(u"Viewer.1", {String(u"", u"first")})});
    // Repeats the key of the first section in another case. Registry key names ignore case, so the
    // two are merged: the first spelling stays, the later default value replaces "first", and
    // Other is added, which leaves two lines instead of three.
    RegistryTree moreClasses =
        Key(u"", {}, {Key(u"VIEWER.1", {String(u"", u"second"), String(u"Other", u"x")})});
    RegistryTree user = Key(u"", {}, {Key(u"Software", {}, {Key(u"Viewer", {String(u"A", u"b")})})});
    RegistryTree users = Key(
        u"", {},
        {Key(u"S-1-5-21-1", {}, {Key(u"Software", {}, {Key(u"X", {String(u"A", u"b")})})})});
    RegistryTree config = Key(u"", {}, {Key(u"Software", {}, {Key(u"Y", {String(u"A", u"b")})})});
    // A section may start below a root key. The path is then split into the short root name HKCU
    // and the prefix Software\Classes.
    const std::u16string userClasses = u"HKEY_CURRENT_USER\\Software\\Classes";
    CapturedServer server = Server();
    // With the server marked per user, values of HKEY_CURRENT_USER and HKEY_USERS outside the
    // classes are expected in the macros.
    server.perUser = true;
    const std::string text = TextOf(Written({{userClasses, &classes},
                                             {userClasses, &moreClasses},
                                             {u"HKEY_CURRENT_USER", &user},
                                             {u"HKEY_USERS", &users},
                                             {u"HKEY_CURRENT_CONFIG", &config}},
                                            server));
    EXPECT_EQ(MacroLines(text, "Register_viewer"),
              (std::vector<std::string>{
                  "WriteRegStr HKCU \"Software\\Classes\\Viewer.1\" \"\" \"second\"",
                  "WriteRegStr HKCU \"Software\\Classes\\Viewer.1\" \"Other\" \"x\"",
                  "WriteRegStr HKCU \"Software\\Viewer\" \"A\" \"b\"",
                  "WriteRegStr HKU \"S-1-5-21-1\\Software\\X\" \"A\" \"b\"",
                  "WriteRegStr HKCC \"Software\\Y\" \"A\" \"b\"",
              }));
    // This Viewer.1 has no CLSID subkey naming a class of the server, so it is removed value by
    // value and then with /ifempty, like the others.
    EXPECT_EQ(MacroLines(text, "Unregister_viewer"),
              (std::vector<std::string>{
                  "DeleteRegValue HKCU \"Software\\Classes\\Viewer.1\" \"\"",
                  "DeleteRegValue HKCU \"Software\\Classes\\Viewer.1\" \"Other\"",
                  "DeleteRegKey /ifempty HKCU \"Software\\Classes\\Viewer.1\"",
                  "DeleteRegValue HKCU \"Software\\Viewer\" \"A\"",
                  "DeleteRegKey /ifempty HKCU \"Software\\Viewer\"",
                  "DeleteRegValue HKU \"S-1-5-21-1\\Software\\X\" \"A\"",
                  "DeleteRegKey /ifempty HKU \"S-1-5-21-1\\Software\\X\"",
                  "DeleteRegValue HKCC \"Software\\Y\" \"A\"",
                  "DeleteRegKey /ifempty HKCC \"Software\\Y\"",
              }));
}

// Both macros need the view of the server's architecture. The 32-bit and 64-bit views keep parts
// of the registry apart, so an uninstaller in the wrong one would miss the entries the installer
// made.
TEST(NsisDocument, SetsTheRegistryViewOfTheServersArchitecture) {
    RegistryTree classes = Key(u"", {}, {Key(u"Viewer.1", {String(u"", u"Viewer")})});
    CapturedServer server = Server();
    server.machine = CapturedServer::Machine::Amd64;
    const std::string text = TextOf(Written({{u"HKEY_CLASSES_ROOT", &classes}}, server));
    EXPECT_NE(text.find("!macro Register_viewer\r\n  SetRegView 64\r\n"), std::string::npos);
    EXPECT_NE(text.find("!macro Unregister_viewer\r\n  SetRegView 64\r\n"), std::string::npos);
    EXPECT_EQ(text.find("SetRegView 32"), std::string::npos);
}

TEST(NsisDocument, NamesTheOtherFilesOfTheFolderTheInstallerMustCarry) {
    // The second value adds icons.dll to the list after the server, without the icon index ,2.
    // Paths in the server's folder are rewritten to $INSTDIR, so a file that is not installed
    // there would leave its value pointing at nothing.
    RegistryTree classes = Key(
        u"", {}, {Key(u"Viewer.1", {String(u"", u"C:\\Build\\Viewer Suite\\viewer.dll"),
                                    String(u"Icon", u"C:\\Build\\Viewer Suite\\icons.dll,2")})});
    EXPECT_NE(TextOf(Written({{u"HKEY_CLASSES_ROOT", &classes}}))
                  .find("; Install these files into $INSTDIR: viewer.dll, icons.dll\r\n"),
              std::string::npos);
}

// The test puts key directly under HKEY_CLASSES_ROOT, and line is the whole refusal without the
// prefix that TextOf adds.
struct RefusalCase {
    const char* name;
    RegistryTree key;
    std::string line;
};

RegistryTree Link(const std::u16string& name) {
    RegistryTree link = Key(name, {});
    link.link = true;
    return link;
}

const std::string Refused = "nothing captured, an NSIS include cannot hold ";
const std::string OfTheKey = " of HKEY_CLASSES_ROOT\\Viewer.1";

// The size cases go one past what is accepted: 1024 characters and 3073 bytes. Control characters
// are refused in names, though NsisQuoted can write them, and appear in the message as <U+000A>.
// The bytes 00 D8 00 00 are the unit D800, a high surrogate without its partner, and the
// terminating zero. StringWithAZeroInside does end in a zero but has another after its a, and the
// multi-string has one zero at its end where two are needed.
const RefusalCase RefusalCases[] = {
    {"Link", Link(u"Viewer.1"),
     "nothing captured, the server made a registry link, which an NSIS include cannot hold: "
     "HKEY_CLASSES_ROOT\\Viewer.1"},
    {"KeyNameWithALineEnd", Key(u"a\nb", {}),
     Refused + "the name of the key HKEY_CLASSES_ROOT\\a<U+000A>b"},
    {"ValueNameWithATab", Key(u"Viewer.1", {String(u"a\tb", u"x")}),
     Refused + "the name of the value \"a<U+0009>b\"" + OfTheKey},
    {"ValueNameEndingInDollarBackslash", Key(u"Viewer.1", {String(u"c$\\", u"x")}),
     Refused + "the name of the value \"c$\\\"" + OfTheKey +
         ": it ends in $\\, which makensis reads as an escaped quote"},
    {"ValueNameTooLong", Key(u"Viewer.1", {String(std::u16string(1024, u'n'), u"x")}),
     Refused + "the name of the value \"" + std::string(1024, 'n') + "\"" + OfTheKey +
         ": NSIS holds at most 1023 characters in a string"},
    {"ValueEndingInDollarBackslash", Key(u"Viewer.1", {String(u"Share", u"\\\\server\\c$\\")}),
     Refused + "the value \"Share\"" + OfTheKey +
         " exactly: it ends in $\\, which makensis reads as an escaped quote"},
    {"ValueWithHalfASurrogatePair",
     Key(u"Viewer.1", {{u"", RegString, {0x00, 0xD8, 0x00, 0x00}}}),
     Refused + "the default value" + OfTheKey +
         " exactly: it holds half a surrogate pair, which UTF-8 cannot carry"},
    {"StringWithoutItsZero", Key(u"Viewer.1", {{u"S", RegString, Utf16Data(u"ab")}}),
     Refused + "the value \"S\"" + OfTheKey +
         " exactly: NSIS writes a string as its characters and one terminating zero, which its "
         "data is not"},
    {"StringWithAZeroInside",
     Key(u"Viewer.1", {{u"S", RegExpandString, Utf16Data(std::u16string(u"a\0b\0", 4))}}),
     Refused + "the value \"S\"" + OfTheKey +
         " exactly: NSIS writes a string as its characters and one terminating zero, which its "
         "data is not"},
    {"StringTooLong", Key(u"Viewer.1", {String(u"S", std::u16string(1024, u'x'))}),
     Refused + "the value \"S\"" + OfTheKey + " exactly: NSIS holds at most 1023 characters in a string"},
    {"ShortDword", Key(u"Viewer.1", {{u"D", RegDword, {1, 2}}}),
     Refused + "the value \"D\"" + OfTheKey +
         " exactly: NSIS writes a REG_DWORD as 4 bytes, which its data is not"},
    {"BinaryTooLong", Key(u"Viewer.1", {{u"B", RegBinary, std::vector<std::uint8_t>(3073, 1)}}),
     Refused + "the value \"B\"" + OfTheKey + " exactly: makensis takes at most 3072 bytes of data"},
    {"MultiStringWithoutItsEnd",
     Key(u"Viewer.1", {{u"M", RegMultiString, Utf16Data(std::u16string(u"a\0", 2))}}),
     Refused + "the value \"M\"" + OfTheKey +
         " exactly: makensis takes a multi-string only when its data ends in two zero characters"},
};

class NsisRefusal : public testing::TestWithParam<RefusalCase> {};

// One key that cannot be held refuses the whole capture. The prefix in the comparison proves that
// no document came back.
TEST_P(NsisRefusal, WritesNothingAndSaysWhy) {
    RegistryTree classes = Key(u"", {}, {GetParam().key});
    EXPECT_EQ(TextOf(Written({{u"HKEY_CLASSES_ROOT", &classes}})), "REFUSED " + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Trees, NsisRefusal, testing::ValuesIn(RefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(NsisDocument, RefusesAKeyPathLongerThanAnNsisString) {
    RegistryTree deep = Key(std::u16string(250, u'k'), {String(u"", u"x")});
    // Wraps the innermost key four times, which gives five names of 250 characters and four
    // backslashes, 5 * 250 + 4 = 1254. Four names would still fit with 1003, so it is the path as
    // a whole that passes 1023, not a single name.
    for (int level = 0; level < 4; ++level) {
        deep = Key(std::u16string(250, u'k'), {}, {deep});
    }
    RegistryTree classes = Key(u"", {}, {deep});
    const std::string path(250, 'k');
    EXPECT_EQ(TextOf(Written({{u"HKEY_CLASSES_ROOT", &classes}})),
              "REFUSED nothing captured, an NSIS include cannot hold the name of the key "
              "HKEY_CLASSES_ROOT\\" +
                  path + "\\" + path + "\\" + path + "\\" + path + "\\" + path +
                  ": NSIS holds at most 1023 characters in a string");
}

struct MacroNameCase {
    const char* name;
    std::u16string path;
    std::string suffix;
};

// The name is cut at its last dot, so My Viewer-2.x.dll keeps the .x, and a dot in a folder name
// plays no part. Each character other than an ASCII letter or digit in these names becomes one
// underscore, also é, which takes two bytes in UTF-8. For .dll nothing is left before the dot, and
// the fixed word server keeps the macro names from ending in a bare underscore.
const MacroNameCase MacroNameCases[] = {
    {"FileName", u"C:\\a.b\\viewer.dll", "viewer"},
    {"SlashesAndSpaces", u"C:/x/My Viewer-2.x.dll", "My_Viewer_2_x"},
    {"NonAscii", u"C:\\x\\b\u00E9.dll", "b_"},
    {"NoExtension", u"C:\\x\\viewer", "viewer"},
    {"OnlyAnExtension", u"C:\\x\\.dll", "server"},
};

class NsisMacroName : public testing::TestWithParam<MacroNameCase> {};

TEST_P(NsisMacroName, IsTheServersFileNameMadeAnNsisName) {
    EXPECT_EQ(NsisMacroSuffix(GetParam().path), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(Servers, NsisMacroName, testing::ValuesIn(MacroNameCases),
                         [](const testing::TestParamInfo<MacroNameCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
