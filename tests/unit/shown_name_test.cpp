#include "core/shown_name.h"

#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
    const char* name;
    std::u16string text;
    std::u16string shown;
};

class ShownNameOf : public testing::TestWithParam<ShownCase> {};

// UTF-16 and UTF-8 forms of a name show the same, the buffer form too when it has room.
TEST_P(ShownNameOf, ShowsWhatIsNoPrintableCharacterByItsNumber) {
    const ShownCase& shown = GetParam();
    EXPECT_EQ(ShownName(shown.text), shown.shown);
    const std::string utf8 = Utf8FromUtf16(shown.text);
    EXPECT_EQ(ShownName(utf8), Utf8FromUtf16(shown.shown));
    char buffer[128];
    const ShownInto into = ShowNameInto(utf8.data(), utf8.size(), buffer, sizeof buffer);
    EXPECT_TRUE(into.whole);
    EXPECT_EQ(std::string(buffer, into.length), Utf8FromUtf16(shown.shown));
    EXPECT_EQ(buffer[into.length], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameOf,
    testing::Values(
        ShownCase{"Plain", u"HKEY_LOCAL_MACHINE\\Software\\Vendor",
                  u"HKEY_LOCAL_MACHINE\\Software\\Vendor"},
        ShownCase{"Empty", u"", u""},
        ShownCase{"PunctuationAndSpaces", u"C:\\Program Files\\a \"b\" <U+000A>=@!~",
                  u"C:\\Program Files\\a \"b\" <U+000A>=@!~"},
        ShownCase{"LineEnds", u"k\r\nl\n", u"k<U+000D><U+000A>l<U+000A>"},
        ShownCase{"TabEscapeAndZero", std::u16string(u"\t\x1B[2J\0z", 7),
                  u"<U+0009><U+001B>[2J<U+0000>z"},
        ShownCase{"Delete", u"a\x7F", u"a<U+007F>"},
        ShownCase{"C1Controls", u"\x80\x85\x9B\x9F", u"<U+0080><U+0085><U+009B><U+009F>"},
        ShownCase{"LineAndParagraphSeparators", u"a\u2028b\u2029", u"a<U+2028>b<U+2029>"},
        ShownCase{"Noncharacters", u"\xFDD0\xFFFE\xFFFF\U0001FFFF\U0010FFFF",
                  u"<U+FDD0><U+FFFE><U+FFFF><U+1FFFF><U+10FFFF>"},
        ShownCase{"LoneHighSurrogate", u"a\xD83D", u"a<U+D83D>"},
        ShownCase{"LoneLowSurrogate", u"\xDE00z", u"<U+DE00>z"},
        ShownCase{"SwappedPair", u"\xDE00\xD83D", u"<U+DE00><U+D83D>"},
        ShownCase{"NonAsciiKept", u"\u00E9\u00A0\u4E2D\u05D0\uFFFD\U0001F600",
                  u"\u00E9\u00A0\u4E2D\u05D0\uFFFD\U0001F600"}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    std::size_t capacity;
    std::string shown;
    bool whole;
};

class ShownNameInto : public testing::TestWithParam<CutCase> {};

// The report of an unhandled fault is cut to its buffer: a shown character goes whole or not at
// all, and the caller learns whether all of the name went in.
TEST_P(ShownNameInto, CutsAtAWholeShownCharacter) {
    const std::string name = "ab\n\xE4\xB8\xAD";
    std::string buffer(GetParam().capacity + 1, '#');
    const ShownInto into = ShowNameInto(name.data(), name.size(), &buffer[0], GetParam().capacity);
    EXPECT_EQ(buffer.substr(0, into.length), GetParam().shown);
    EXPECT_EQ(into.whole, GetParam().whole);
    if (GetParam().capacity > 0) {
        EXPECT_EQ(buffer[into.length], '\0');
    }
    EXPECT_EQ(buffer[GetParam().capacity], '#');
}

INSTANTIATE_TEST_SUITE_P(Capacities, ShownNameInto,
                         testing::Values(CutCase{"NoRoom", 0, "", false},
                                         CutCase{"RoomForTheZero", 1, "", false},
                                         CutCase{"InsideTheNumber", 8, "ab", false},
                                         CutCase{"InsideTheLastCharacter", 12, "ab<U+000A>", false},
                                         CutCase{"Exactly", 14, "ab<U+000A>\xE4\xB8\xAD", true}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             return std::string(info.param.name);
                         });

// Bytes that start no code point are no name's; the output makes each U+FFFD, one line still.
TEST(ShownNameOfUtf8, KeepsBytesThatStartNoCodePoint) {
    EXPECT_EQ(ShownName(std::string("a\xFF\x80z\n")), std::string("a\xFF\x80z<U+000A>"));
}

}  // namespace
