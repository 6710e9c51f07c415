#pragma once

// Between the tool's own text, UTF-8, and the system's wide strings: unchanged both ways, a lone
// surrogate included (core/utf8_text.h).

#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// Text in the ANSI code page, as a server's C++ runtime gives it.
std::string Utf8FromAnsi(const std::string& text);
