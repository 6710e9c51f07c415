/*
 * Checks the conversions between UTF-16 and UTF-8. The first table goes both ways and expects the
 * input back, lone surrogates included. The second decodes malformed bytes, which is one-way,
 * since U+FFFD no longer tells what the bytes were. The last test covers the form that writes into
 * a caller's buffer.
 */
#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EncodingCase {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class Utf8Encoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(Utf8Encoding, GivesTheBytesOfEachCodePointAndBack) {
    EXPECT_EQ(Utf8FromUtf16(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    CodePoints, Utf8Encoding,
    testing::Values(EncodingCase{"Ascii", u"a/b", "a/b"},
                    EncodingCase{"TwoBytes", u"\u00E9\u0414", "\xC3\xA9\xD0\x94"},
                    EncodingCase{"ThreeBytes", u"\u6355\uFFFF", "\xE6\x8D\x95\xEF\xBF\xBF"},
                    EncodingCase{"SurrogatePairInFourBytes", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    EncodingCase{"LoneLeadSurrogateInThreeBytes", std::u16string(1, u'\xD800'),
                                 "\xED\xA0\x80"},
                    EncodingCase{"LoneTrailSurrogateInThreeBytes",
                                 std::u16string(u"a") + u'\xDFFF', "a\xED\xBF\xBF"},
                    EncodingCase{"PairTheWrongWayRoundStaysTwoSurrogates",
                                 std::u16string{u'\xDC00', u'\xD800'},
                                 "\xED\xB0\x80\xED\xA0\x80"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

struct DecodingCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8Decoding : public testing::TestWithParam<DecodingCase> {};

// Bytes that are no UTF-8 become U+FFFD one byte at a time; nothing is dropped or read past.
TEST_P(Utf8Decoding, ReplacesWhatIsNoUtf8ByteByByte) {
    EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

// C0 AF and E0 80 AF are longer spellings of '/', and F4 90 80 80 would be 0x110000, one past the
// last code point. E6 8D begin a three-byte character and give two U+FFFD, not one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Decoding,
    testing::Values(DecodingCase{"AnsiByte", "K\xE4se", u"K\uFFFDse"},
                    DecodingCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    DecodingCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    DecodingCase{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodingCase{"CutAtTheEnd", "a\xE6\x8D", u"a\uFFFD\uFFFD"},
                    DecodingCase{"ContinuationAlone", "\x80x", u"\uFFFDx"}),
    [](const testing::TestParamInfo<DecodingCase>& info) { return std::string(info.param.name); });

// The bounded form, used where nothing may be allocated, never cuts a character.
TEST(Utf8IntoABuffer, StopsBeforeACharacterThatDoesNotFitWhole) {
    const std::u16string text = u"a\U0001F600b";
    char buffer[8] = {};
    // The a takes one byte, and the three left are too few for the four of U+1F600. Conversion
    // ends there, though the b would fit.
    EXPECT_EQ(Utf8FromUtf16(text.data(), text.size(), buffer, 4), 1u);
    // Exactly full: the result counts the bytes written, and none is kept back for a terminating
    // zero.
    EXPECT_EQ(Utf8FromUtf16(text.data(), text.size(), buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8FromUtf16(text.data(), text.size(), buffer, 8), 6u);
}

}  // namespace
