#pragma once

#include <string>

// The directory holding this test program, without a trailing backslash: the build puts
// comenrol.exe, its bridge and the other test programs there.
std::string ProgramDirectory();

// The build's folder of servers: the samples, the fixture servers and the shared C++ runtime
// DLLs that they import, which must never stand beside comenrol.exe.
std::string ServerDirectory();

// A folder of the build tree, beside the programs' and the servers' folders.
std::string BuildFolder(const std::string& name);
