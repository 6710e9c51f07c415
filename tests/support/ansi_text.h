#pragma once

#include <string>

// Text between the ANSI code page, in which the tool takes its command line, and the wide
// strings of the registry and file APIs.
std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
