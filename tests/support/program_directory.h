#pragma once

#include <string>

// The directory holding this test program, without a trailing backslash: the build puts the
// tool, its bridge and the other test programs there.
std::string ProgramDirectory();

// The build's folder of servers: the samples, the fixture servers and the shared C++ runtime
// DLLs that they import, which must never stand beside a tool.
std::string ServerDirectory();

// A folder of the build tree, beside the programs' and the servers' folders.
std::string BuildFolder(const std::string& name);

// The tool under test: comenrol.exe, or comenrol64.exe in the x64 build.
extern const char* const ToolFileName;
