#pragma once

#include <string>

// The directory holding this test program, without a trailing backslash: the build puts the
// tool there too.
std::string ProgramDirectory();

// The directory holding the fixture servers and the runtime DLLs they need, without a trailing
// backslash.
std::string ServerDirectory();

// The tool under test: comenrol.exe, or comenrol64.exe in the x64 build.
extern const char* const ToolFileName;
