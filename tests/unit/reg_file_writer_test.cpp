#include "core/capture/reg_file_writer.h"

#include "registry_value_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A REG_SZ as a server stores it, with its terminating zero.
RegistryValueData String(const std::u16string& name, const std::u16string& text) {
    return {name, RegString, Utf16Data(text + u'\0')};
}

RegistryTree Key(const std::u16string& name, std::vector<RegistryValueData> values,
                 std::vector<RegistryTree> subkeys = {}) {
    return {name, std::move(values), std::move(subkeys)};
}

std::u16string TextOf(const std::u16string& root, const RegistryTree& tree) {
    return RegFileText(BuildCaptureModel({{root, &tree}}, {}));
}

const std::u16string Header = u"Windows Registry Editor Version 5.00\r\n\r\n";

TEST(RegFileWriter, WritesEveryKeyDepthFirstWithItsValuesAndEmptyKeysToo) {
    const RegistryTree root = Key(u"", {},
                                  {Key(u"Software", {},
                                       {Key(u"Classes", {},
                                            {Key(u"Viewer.1", {String(u"", u"Viewer")},
                                                 {Key(u"CLSID", {String(u"", u"{1}")})}),
                                             Key(u"Empty", {})})}),
                                   Key(u"System", {String(u"Mode", u"on")})});
    EXPECT_EQ(TextOf(u"HKEY_LOCAL_MACHINE", root),
              Header +
                  u"[HKEY_LOCAL_MACHINE\\Software]\r\n\r\n"
                  u"[HKEY_LOCAL_MACHINE\\Software\\Classes]\r\n\r\n"
                  u"[HKEY_LOCAL_MACHINE\\Software\\Classes\\Viewer.1]\r\n@=\"Viewer\"\r\n\r\n"
                  u"[HKEY_LOCAL_MACHINE\\Software\\Classes\\Viewer.1\\CLSID]\r\n@=\"{1}\"\r\n\r\n"
                  u"[HKEY_LOCAL_MACHINE\\Software\\Classes\\Empty]\r\n\r\n"
                  u"[HKEY_LOCAL_MACHINE\\System]\r\n\"Mode\"=\"on\"\r\n\r\n");
}

TEST(RegFileWriter, SectionsFollowEachOtherUnderTheirOwnPaths) {
    const RegistryTree first = Key(u"", {}, {Key(u"A", {})});
    const RegistryTree second = Key(u"", {}, {Key(u"B", {})});
    const RegistryTree empty = Key(u"", {});
    EXPECT_EQ(RegFileText(BuildCaptureModel({{u"HKEY_CURRENT_USER\\Software\\Classes", &first},
                                             {u"HKEY_USERS", &empty},
                                             {u"HKEY_CURRENT_USER\\Software\\Classes", &second}},
                                            {})),
              Header +
                  u"[HKEY_CURRENT_USER\\Software\\Classes\\A]\r\n\r\n"
                  u"[HKEY_CURRENT_USER\\Software\\Classes\\B]\r\n\r\n");
}

struct ValueCase {
    const char* name;
    RegistryValueData value;
    std::u16string line;  // as written below its key, line ends included
};

class ValueLine : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueLine, IsWrittenAsRegeditWritesIt) {
    const RegistryTree root = Key(u"", {}, {Key(u"K", {GetParam().value})});
    EXPECT_EQ(TextOf(u"HKEY_CLASSES_ROOT", root),
              Header + u"[HKEY_CLASSES_ROOT\\K]\r\n" + GetParam().line + u"\r\n");
}

const std::u16string Wrapped =
    u"\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
    u"  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\r\n"
    u"  2f,30,31\r\n";

std::vector<std::uint8_t> Counting(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t index = 0; index < count; ++index) {
        bytes.push_back(static_cast<std::uint8_t>(index));
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Types, ValueLine,
    testing::Values(
        ValueCase{"DefaultValue", String(u"", u"text"), u"@=\"text\"\r\n"},
        ValueCase{"BackslashAndQuoteEscaped", String(u"a\\\"b", u"C:\\x \"y\""),
                  u"\"a\\\\\\\"b\"=\"C:\\\\x \\\"y\\\"\"\r\n"},
        ValueCase{"NonAsciiStringKeptAsItIs", String(u"N\u00e4me", u"\u00fc\u20ac\u65e5"),
                  u"\"N\u00e4me\"=\"\u00fc\u20ac\u65e5\"\r\n"},
        ValueCase{"EmptyString", String(u"Empty", u""), u"\"Empty\"=\"\"\r\n"},
        ValueCase{"StringWithoutTerminatorAsHex", RegistryValueData{u"S", RegString, {0x41, 0x00}},
                  u"\"S\"=hex(1):41,00\r\n"},
        ValueCase{"StringWithLineBreakAsHex", String(u"S", u"a\nb"),
                  u"\"S\"=hex(1):61,00,0a,00,62,00,00,00\r\n"},
        // A lone surrogate would make the file invalid UTF-16; a pair is one character.
        ValueCase{"StringWithLoneSurrogateAsHex", String(u"S", u"a\xD800"),
                  u"\"S\"=hex(1):61,00,00,d8,00,00\r\n"},
        ValueCase{"StringWithLowSurrogateFirstAsHex", String(u"S", u"\xDC00\xD800"),
                  u"\"S\"=hex(1):00,dc,00,d8,00,00\r\n"},
        ValueCase{"StringWithSurrogatePairQuoted", String(u"S", u"\U0001F600"),
                  u"\"S\"=\"\U0001F600\"\r\n"},
        ValueCase{"Dword", RegistryValueData{u"D", RegDword, {0xEF, 0xBE, 0xAD, 0x0B}},
                  u"\"D\"=dword:0badbeef\r\n"},
        ValueCase{"DwordOfWrongSizeAsHex", RegistryValueData{u"D", RegDword, {0x01, 0x02}},
                  u"\"D\"=hex(4):01,02\r\n"},
        ValueCase{"Binary", RegistryValueData{u"B", RegBinary, {0x00, 0xFF}},
                  u"\"B\"=hex:00,ff\r\n"},
        ValueCase{"EmptyBinary", RegistryValueData{u"B", RegBinary, {}}, u"\"B\"=hex:\r\n"},
        ValueCase{"ExpandString",
                  RegistryValueData{u"E", RegExpandString, Utf16Data(std::u16string(u"%A%\0", 4))},
                  u"\"E\"=hex(2):25,00,41,00,25,00,00,00\r\n"},
        ValueCase{
            "MultiString",
            RegistryValueData{u"M", RegMultiString, Utf16Data(std::u16string(u"a\0b\0\0", 5))},
            u"\"M\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"},
        ValueCase{"Qword", RegistryValueData{u"Q", RegQword, {1, 2, 3, 4, 5, 6, 7, 8}},
                  u"\"Q\"=hex(b):01,02,03,04,05,06,07,08\r\n"},
        ValueCase{"None", RegistryValueData{u"N", RegNone, {0x7F}}, u"\"N\"=hex(0):7f\r\n"},
        ValueCase{"OtherType", RegistryValueData{u"T", 0x12345, {0x01}},
                  u"\"T\"=hex(12345):01\r\n"},
        ValueCase{"LongDataWrappedWithinEightyColumns",
                  RegistryValueData{u"Blob", RegBinary, Counting(50)}, Wrapped}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(RegFileWriter, WrappedLinesStayWithinEightyColumns) {
    const RegistryTree root = Key(u"", {}, {Key(u"K", {{u"Blob", RegBinary, Counting(1000)}})});
    const std::u16string text = TextOf(u"HKEY_CLASSES_ROOT", root);
    std::size_t start = 0;
    for (std::size_t end = text.find(u"\r\n"); end != std::u16string::npos;
         start = end + 2, end = text.find(u"\r\n", start)) {
        EXPECT_LE(end - start, 80u) << "line at " << start;
    }
}

TEST(RegFileBytes, AreUtf16LittleEndianAfterAByteOrderMark) {
    EXPECT_EQ(RegFileBytes(u"A\u00e4\u20ac\r\n"), std::string("\xFF\xFE"
                                                              "A\0\xE4\0\xAC\x20\r\0\n\0",
                                                              12));
}

}  // namespace
