#pragma once

// The tool's splitter (core/argument_splitter.h) by argument count and index, over text whose
// characters a stepper finds, and over UTF-16 text: what the tests and the fuzz targets hold the
// rules to. Pure.

#include <string>

// Steps to the next character; never past the terminating zero.
using CharacterStepper = const char* (*)(const char*);

// Arguments after the program name.
int ArgumentCount(const char* commandLine, CharacterStepper step);
// Index 0 is the program name; an index past the last argument gives an empty one.
std::string ArgumentAt(const char* commandLine, int index, CharacterStepper step);
const char* AfterProgramName(const char* commandLine, CharacterStepper step);

int ArgumentCount(const char16_t* commandLine);
std::u16string ArgumentAt(const char16_t* commandLine, int index);
