#pragma once

// The splitter over text in a Windows code page, which the tests hold the wide splitter against:
// the tool reads its own command line wide, and for every line a code page can hold both cut the
// same arguments.

#include "stepped_splitter.h"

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
