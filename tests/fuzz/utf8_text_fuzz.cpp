// Properties of the conversions between UTF-8 and UTF-16 on any input: UTF-16 of any form comes
// back from UTF-8 unchanged, any bytes decode without a read past their end, and the bounded
// conversion gives a whole-character start of the full one.

#include "core/utf8_text.h"
#include "property_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

void CheckUtf16(const std::u16string& text, std::size_t capacity) {
    const std::string utf8 = Utf8FromUtf16(text);
    Check(Utf16FromUtf8(utf8) == text, "UTF-16 comes back from UTF-8 unchanged");
    std::unique_ptr<char[]> bounded(new char[capacity + 1]);
    const std::size_t length = Utf8FromUtf16(text.data(), text.size(), bounded.get(), capacity);
    Check(length <= capacity, "the bounded conversion keeps to its capacity");
    Check(utf8.compare(0, length, bounded.get(), length) == 0,
          "the bounded conversion is a start of the full one");
    if (length < utf8.size()) {
        const unsigned char next = static_cast<unsigned char>(utf8[length]);
        Check((next & 0xC0) != 0x80, "the bounded conversion ends on a whole character");
        const std::size_t nextSize = next < 0x80 ? 1 : next < 0xE0 ? 2 : next < 0xF0 ? 3 : 4;
        Check(nextSize > capacity - length, "the bounded conversion stops only for want of room");
    }
}

void CheckBytes(const std::string& bytes) {
    // Exactly the bytes, so that a read past them is caught.
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        const DecodedCodePoint decoded =
            DecodeUtf8(exact.get() + position, bytes.size() - position);
        Check(decoded.length >= 1 && decoded.length <= bytes.size() - position,
              "a code point takes the bytes it has");
        Check(decoded.value <= 0x10FFFF, "a code point is one of Unicode's");
        char encoded[4];
        if (decoded.value != 0xFFFD || decoded.length == 3) {
            Check(EncodeUtf8(decoded.value, encoded) == decoded.length &&
                      std::memcmp(encoded, exact.get() + position, decoded.length) == 0,
                  "a decoded code point encodes into the bytes it came from");
        }
        position += decoded.length;
    }
    const std::u16string utf16 = Utf16FromUtf8(bytes);
    Check(Utf16FromUtf8(Utf8FromUtf16(utf16)) == utf16, "decoded text round-trips");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckBytes(std::string(reinterpret_cast<const char*>(data), size));
    std::u16string units;
    for (std::size_t index = 0; index + 1 < size; index += 2) {
        units += static_cast<char16_t>(data[index] | data[index + 1] << 8);
    }
    CheckUtf16(units, size == 0 ? 0 : data[0]);
    return 0;
}
