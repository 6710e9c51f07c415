#include "ansi_splitter.h"

#include <windows.h>

const char* NextCharacterInCodePage(unsigned codePage, const char* position) {
    if (*position == '\0') {
        return position;
    }
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(*position)) && position[1] != '\0') {
        return position + 2;
    }
    return position + 1;
}

const char* NextAnsiCharacter(const char* position) {
    return NextCharacterInCodePage(CP_ACP, position);
}

int ArgumentCount(const char* commandLine) { return ArgumentCount(commandLine, NextAnsiCharacter); }

std::string ArgumentAt(const char* commandLine, int index) {
    return ArgumentAt(commandLine, index, NextAnsiCharacter);
}

const char* AfterProgramName(const char* commandLine) {
    return AfterProgramName(commandLine, NextAnsiCharacter);
}
