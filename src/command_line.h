#pragma once

// The tool's entry: this process's command line split in the ANSI code page, parsed and carried
// out, and the exit statuses.

#include "argument_splitter.h"
#include "command.h"

#include <windows.h>

#include <string>

// The next character in the given code page: a lead byte followed by a non-zero byte is one
// character, as CharNextA has it. Never steps past the terminating zero.
const char* NextCharacterInCodePage(unsigned codePage, const char* position);
// The same in the ANSI code page, the splitter's default.
const char* NextAnsiCharacter(const char* position);

// The splitter in the ANSI code page.
int ArgumentCount(const char* commandLine);
std::string ArgumentAt(const char* commandLine, int index);
const char* AfterProgramName(const char* commandLine);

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
