#include "core/shown_name.h"

#include "core/utf8_text.h"

#include <cstring>

namespace {

// The longest number shown: <U+10FFFF>.
constexpr std::size_t NumberCapacity = 10;

std::size_t NumberOf(char32_t codePoint, char* out) {
    static const char hex[] = "0123456789ABCDEF";
    int digits = 4;
    while (digits < 6 && (codePoint >> (4 * digits)) != 0) {
        ++digits;
    }
    std::size_t length = 0;
    out[length++] = '<';
    out[length++] = 'U';
    out[length++] = '+';
    for (int digit = digits - 1; digit >= 0; --digit) {
        out[length++] = hex[(codePoint >> (4 * digit)) & 0xF];
    }
    out[length++] = '>';
    return length;
}

// Calls put with the bytes of each shown character in turn, until it gives false; whether it
// took every one.
template <typename Put>
bool Show(const char* name, std::size_t length, Put&& put) {
    for (std::size_t position = 0; position < length;) {
        const DecodedCodePoint decoded = DecodeUtf8(name + position, length - position);
        char number[NumberCapacity];
        const bool kept = ShownByNumber(decoded.value)
                              ? put(number, NumberOf(decoded.value, number))
                              : put(name + position, decoded.length);
        if (!kept) {
            return false;
        }
        position += decoded.length;
    }
    return true;
}

}  // namespace

bool ShownByNumber(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
           (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
}

std::string ShownName(const std::string& name) {
    std::string shown;
    Show(name.data(), name.size(), [&shown](const char* bytes, std::size_t count) {
        shown.append(bytes, count);
        return true;
    });
    return shown;
}

// UTF-8 holds every UTF-16 text, a lone surrogate too, and gives it back unchanged.
std::u16string ShownName(const std::u16string& name) {
    return Utf16FromUtf8(ShownName(Utf8FromUtf16(name)));
}

ShownInto ShowNameInto(const char* name, std::size_t length, char* out,
                       std::size_t capacity) noexcept {
    if (capacity == 0) {
        return {0, length == 0};
    }
    std::size_t written = 0;
    const bool whole = Show(name, length, [&](const char* bytes, std::size_t count) {
        if (capacity - 1 - written < count) {
            return false;
        }
        std::memcpy(out + written, bytes, count);
        written += count;
        return true;
    });
    out[written] = '\0';
    return {written, whole};
}
