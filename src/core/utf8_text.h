#pragma once

// The tool's own text is UTF-8; the system's is UTF-16. A lone surrogate, which a Windows path
// or command line may hold, goes into UTF-8 as the three bytes of its value (the form known as
// WTF-8), so that any UTF-16 text comes back from its UTF-8 form unchanged. Pure.

#include <cstddef>
#include <string>

// One code point at the start of UTF-8 text: its value and how many bytes it takes. A byte that
// starts no code point, or a sequence cut short or too long, gives U+FFFD for one byte.
struct DecodedCodePoint {
    char32_t value;
    std::size_t length;
};
DecodedCodePoint DecodeUtf8(const char* text, std::size_t length) noexcept;

// Writes the code point's 1 to 4 bytes at out and gives their number.
std::size_t EncodeUtf8(char32_t codePoint, char* out) noexcept;

// As many code points of text as fit whole into capacity bytes, at out; gives their length.
std::size_t Utf8FromUtf16(const char16_t* text, std::size_t length, char* out,
                          std::size_t capacity) noexcept;

std::string Utf8FromUtf16(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);
