#pragma once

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

// The same, on this process's command line, split afresh at every call.
int ArgumentCount();
std::string ArgumentAt(int index);

// Byte-wise: only a to z change, so the length never does.
std::string UpperCaseAscii(std::string text);
bool IsSwitch(const std::string& argument, const char* upperCaseLiteral);

extern const char* const UsageLine;

enum ExitStatus : int {
    ExitSucceeded = 0,
    ExitUnhandledFault = 1,
    ExitWrongUse = 2,
    ExitLoadFailed = 3,
    ExitEntryPointMissing = 4,
    ExitRegistrationFailed = 5,
    ExitEntryPointFaulted = 6,
};

// Chooses between unregistering, registering and the usage line; gives the exit status.
int RunCommandLine();
