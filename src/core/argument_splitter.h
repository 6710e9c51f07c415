#pragma once

// Cuts a command line into arguments by this tool's rules. Pure: the code page comes in as a
// character stepper, so the rules can be tested and fuzzed without Windows.

#include <string>

// Steps to the next character; never past the terminating zero.
using CharacterStepper = const char* (*)(const char*);

// Arguments after the program name, cut from a command line by the Windows rules of this tool:
// quotes group, nothing escapes, and an empty argument ends the list.
int ArgumentCount(const char* commandLine, CharacterStepper step);
// Index 0 is the program name; an index past the last argument gives an empty one.
std::string ArgumentAt(const char* commandLine, int index, CharacterStepper step);

// Where the program name, as the splitter cuts it, ends: the rest holds the arguments untouched.
const char* AfterProgramName(const char* commandLine, CharacterStepper step);

// The same rules on UTF-16 text. The quote and the separators are single code units there, and
// no surrogate is one of them, so every code unit is a character of its own to the splitter.
int ArgumentCount(const char16_t* commandLine);
std::u16string ArgumentAt(const char16_t* commandLine, int index);
const char16_t* AfterProgramName(const char16_t* commandLine);
