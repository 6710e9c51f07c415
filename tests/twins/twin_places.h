#pragma once

#include <string>

// Where the two builds put their tools and servers, seen from a test program of the x86 build.
enum class Tool { X86, X64 };

std::string ToolFileNameOf(Tool tool);

// Both tools stand beside this test program.
std::string ToolPathOf(Tool tool);
std::string ToolDirectory();

// The servers of each build, with the runtime DLLs they need.
std::string ServerDirectoryOf(Tool architecture);

// The library each tool is given lies with the other architecture's servers.
inline Tool TwinOf(Tool tool) { return tool == Tool::X86 ? Tool::X64 : Tool::X86; }
