#pragma once

#include <windows.h>

#include <string>

// Steps to the next character of the ANSI code page; CharNextA unless a test supplies its own.
using CharacterStepper = LPSTR(WINAPI*)(LPCSTR);

// Arguments after the program name, cut from a command line by the Windows rules of this tool:
// quotes group, nothing escapes, and an empty argument ends the list.
int ArgumentCount(const char* commandLine, CharacterStepper step = CharNextA);
std::string ArgumentAt(const char* commandLine, int index, CharacterStepper step = CharNextA);

// Where the program name, as the splitter cuts it, ends: the rest holds the arguments untouched.
const char* AfterProgramName(const char* commandLine, CharacterStepper step = CharNextA);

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
