#pragma once

// Command-line walking for the bare programs, which have no C runtime to split it for them.
// Quotes group and nothing escapes, which is all DLL and export names need.

#include <windows.h>

static const char* SkipSpaces(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

// Copies the argument at text into buffer without its quotes, cutting it to fit, and gives
// where the next one starts.
static const char* TakeArgument(const char* text, char* buffer, unsigned capacity) {
    unsigned length = 0;
    BOOL quoted = FALSE;
    for (; *text != '\0' && (quoted || (*text != ' ' && *text != '\t')); ++text) {
        if (*text == '"') {
            quoted = !quoted;
        } else if (length + 1 < capacity) {
            buffer[length++] = *text;
        }
    }
    buffer[length] = '\0';
    return SkipSpaces(text);
}

// The arguments after the program name.
static const char* ArgumentsOfThisProcess(void) {
    char programName[MAX_PATH];
    return TakeArgument(GetCommandLineA(), programName, sizeof programName);
}
