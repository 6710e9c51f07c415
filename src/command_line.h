#pragma once

#include "command.h"

#include <windows.h>

#include <string>

// Steps to the next character; a test may supply a code page of its own.
using CharacterStepper = const char* (*)(const char*);

// The next character in the given code page: a lead byte followed by a non-zero byte is one
// character, as CharNextA has it. Never steps past the terminating zero.
const char* NextCharacterInCodePage(unsigned codePage, const char* position);
// The same in the ANSI code page, the splitter's default.
const char* NextAnsiCharacter(const char* position);

// Arguments after the program name, cut from a command line by the Windows rules of this tool:
// quotes group, nothing escapes, and an empty argument ends the list.
int ArgumentCount(const char* commandLine, CharacterStepper step = NextAnsiCharacter);
std::string ArgumentAt(const char* commandLine, int index,
                       CharacterStepper step = NextAnsiCharacter);

// Where the program name, as the splitter cuts it, ends: the rest holds the arguments untouched.
const char* AfterProgramName(const char* commandLine, CharacterStepper step = NextAnsiCharacter);

// The same, on this process's command line, split afresh at every call.
int ArgumentCount();
std::string ArgumentAt(int index);

enum ExitStatus : int {
    ExitSucceeded = 0,
    ExitUnhandledFault = 1,
    ExitToolFailed = 1,  // the tool's own work around the call, said on standard error
    ExitWrongUse = 2,
    ExitLoadFailed = 3,
    ExitEntryPointMissing = 4,
    ExitRegistrationFailed = 5,
    ExitEntryPointFaulted = 6,
    ExitRegisteredInPart = 7,
};

// Parses this process's command line and carries it out; gives the exit status.
int RunCommandLine();
