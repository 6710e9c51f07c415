#pragma once

#include "core/report_line.h"

#include <windows.h>

#include <string>

// One line of UTF-8 text on standard error, by the rule of platform/output_text.h. Never fails:
// there is nowhere left to report a failure to.
void WriteErrorLine(const std::string& text);
void WriteErrorLine(const char* text, std::size_t length) noexcept;

// The system's text for an error or status code without its trailing line end, in UTF-8, or
// empty. Its %1 is filled with firstInsert: the file the line names, or UnnamedFileInsert.
std::string SystemMessage(DWORD code, const std::string& firstInsert);

// The system's text for a Win32 error followed by its number, or the number alone.
std::string SystemErrorText(DWORD error, const std::string& firstInsert);

// A status as 0x%08X followed by the system's text for it when there is one.
std::string StatusText(HRESULT status);

// The system's text for a code, as a line of the tool's gives it.
std::string SystemCodeText(const SystemCode& code);
