#pragma once

// The splitter over the system's wide text, and over this process's own command line as the
// system holds it, so that no character is lost to a code page on the way.

#include <string>
#include <vector>

// The arguments after the program name, in UTF-8.
std::vector<std::string> ArgumentsOf(const wchar_t* commandLine);
// Where the program name ends: the rest holds the arguments code unit for code unit.
const wchar_t* AfterProgramName(const wchar_t* commandLine);

// The same on GetCommandLineW.
std::vector<std::string> CommandLineArguments();
