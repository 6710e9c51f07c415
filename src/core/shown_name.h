#pragma once

// How every line of the tool shows a name it did not write itself (a registry key or value, a
// path, a module, an argument), so that a line stays one line and a name reads the same in each:
// a character that is no printable one, namely a control character (U+0000 to U+001F, U+007F to
// U+009F), the line and paragraph separators U+2028 and U+2029, a noncharacter (U+FDD0 to U+FDEF
// and the last two of each plane) or half of a surrogate pair, goes as <U+XXXX>; every other
// character, any script's, as it is. Pure.

#include <cstddef>
#include <string>

// Whether a line shows the code point by its number.
bool ShownByNumber(char32_t codePoint);

std::u16string ShownName(const std::u16string& name);

// Of UTF-8 text, a lone surrogate in the three bytes of its value; a byte that starts no code
// point stays as it is, as the output then makes it U+FFFD.
std::string ShownName(const std::string& name);

// The same into out, zero-terminated, with as many whole shown characters as fit in
// capacity - 1 bytes, allocating nothing.
struct ShownInto {
    std::size_t length;  // of what was written, without the zero
    bool whole;          // every character of name went in
};
ShownInto ShowNameInto(const char* name, std::size_t length, char* out,
                       std::size_t capacity) noexcept;
