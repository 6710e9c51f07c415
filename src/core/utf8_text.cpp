#include "core/utf8_text.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at text, a surrogate pair taken whole and a lone surrogate as itself.
char32_t CodePointAt(const char16_t* text, std::size_t length, std::size_t& units) {
    const char32_t first = text[0];
    if (IsLeadSurrogate(first) && length > 1 && IsTrailSurrogate(text[1])) {
        units = 2;
        return 0x10000 + ((first - 0xD800) << 10) + (text[1] - 0xDC00);
    }
    units = 1;
    return first;
}

}  // namespace

DecodedCodePoint DecodeUtf8(const char* text, std::size_t length) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char first = bytes[0];
    std::size_t sequence;
    char32_t value;
    char32_t smallest;
    if (first < 0x80) {
        return {first, 1};
    } else if (first >= 0xC2 && first <= 0xDF) {
        sequence = 2;
        value = first & 0x1F;
        smallest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        sequence = 3;
        value = first & 0x0F;
        smallest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        sequence = 4;
        value = first & 0x07;
        smallest = 0x10000;
    } else {
        return {ReplacementCharacter, 1};
    }
    if (length < sequence) {
        return {ReplacementCharacter, 1};
    }
    for (std::size_t index = 1; index < sequence; ++index) {
        if (!IsContinuation(bytes[index])) {
            return {ReplacementCharacter, 1};
        }
        value = value << 6 | (bytes[index] & 0x3F);
    }
    // Overlong forms would give a second spelling of the same text.
    if (value < smallest || value > 0x10FFFF) {
        return {ReplacementCharacter, 1};
    }
    return {value, sequence};
}

std::size_t EncodeUtf8(char32_t codePoint, char* out) noexcept {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | codePoint >> 6);
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | codePoint >> 12);
        out[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | codePoint >> 18);
    out[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

std::size_t Utf8FromUtf16(const char16_t* text, std::size_t length, char* out,
                          std::size_t capacity) noexcept {
    std::size_t written = 0;
    for (std::size_t position = 0; position < length;) {
        std::size_t units;
        char bytes[4];
        const std::size_t size =
            EncodeUtf8(CodePointAt(text + position, length - position, units), bytes);
        if (capacity - written < size) {
            break;
        }
        for (std::size_t byte = 0; byte < size; ++byte) {
            out[written++] = bytes[byte];
        }
        position += units;
    }
    return written;
}

std::string Utf8FromUtf16(const std::u16string& text) {
    std::string utf8;
    for (std::size_t position = 0; position < text.size();) {
        std::size_t units;
        char bytes[4];
        utf8.append(
            bytes,
            EncodeUtf8(CodePointAt(text.data() + position, text.size() - position, units), bytes));
        position += units;
    }
    return utf8;
}

std::u16string Utf16FromUtf8(const std::string& text) {
    std::u16string utf16;
    for (std::size_t position = 0; position < text.size();) {
        const DecodedCodePoint decoded = DecodeUtf8(text.data() + position, text.size() - position);
        if (decoded.value >= 0x10000) {
            const char32_t offset = decoded.value - 0x10000;
            utf16 += static_cast<char16_t>(0xD800 + (offset >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        } else {
            utf16 += static_cast<char16_t>(decoded.value);
        }
        position += decoded.length;
    }
    return utf16;
}
