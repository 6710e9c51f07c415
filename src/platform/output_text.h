#pragma once

// The one rule by which the tool's text (UTF-8) goes out on standard output and standard error
// alike: in the OEM code page, as a console shows it and as scripts have always read it, each
// character the code page lacks as the code page's default character, never dropped. On a
// console a line holding such a character goes as UTF-16 through WriteConsoleW, so that it shows
// whole. Nothing here allocates, so a line can go out after memory ran out.

#include <windows.h>

#include <cstddef>

// A handle of a console, not merely of a character device such as NUL.
bool IsConsole(HANDLE handle) noexcept;

// A piece of a line in both forms, cut at a code point.
struct TextPiece {
    static constexpr std::size_t Capacity = 256;  // UTF-16 code units
    wchar_t wide[Capacity];
    int wideLength = 0;
    char oem[2 * Capacity];  // a double-byte OEM code page takes two bytes a character
    int oemLength = 0;
    bool lacksCharacters = false;  // the OEM code page lacks a character of it
};

// Converts the start of text into piece; gives how many bytes of text it took, at least one
// when there is text.
std::size_t ConvertPiece(const char* text, std::size_t length, TextPiece& piece) noexcept;

// Whether the OEM code page holds every character of text.
bool FitsOemCodePage(const char* text, std::size_t length) noexcept;

// Writes text, without a line end, to handle by the rule; false when a write failed.
bool WriteText(HANDLE handle, const char* text, std::size_t length) noexcept;

// Writes bytes whole; false when a write failed.
bool WriteAll(HANDLE handle, const char* bytes, std::size_t count) noexcept;
