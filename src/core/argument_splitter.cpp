#include "core/argument_splitter.h"

namespace {

bool IsSeparator(unsigned char byte) { return byte >= 0x01 && byte <= 0x20; }

// Cuts one argument starting at position; gives where the next one starts.
const char* CutArgument(const char* position, std::string& argument, CharacterStepper step) {
    argument.clear();
    for (;;) {
        while (IsSeparator(static_cast<unsigned char>(*position))) {
            position = step(position);
        }
        if (position[0] == '"' && position[1] == '"') {
            position += 2;
            continue;
        }
        break;
    }
    bool quoted = false;
    while (*position != '\0') {
        if (!quoted && IsSeparator(static_cast<unsigned char>(*position))) {
            break;
        }
        const char* next = step(position);
        if (*position == '"') {
            quoted = !quoted;
        } else {
            argument.append(position, next);
        }
        position = next;
    }
    return position;
}

}  // namespace

int ArgumentCount(const char* commandLine, CharacterStepper step) {
    std::string argument;
    const char* position = CutArgument(commandLine, argument, step);
    int count = 0;
    for (;;) {
        position = CutArgument(position, argument, step);
        if (argument.empty()) {
            return count;
        }
        ++count;
    }
}

std::string ArgumentAt(const char* commandLine, int index, CharacterStepper step) {
    std::string argument;
    const char* position = CutArgument(commandLine, argument, step);
    for (int cut = 0; cut < index; ++cut) {
        position = CutArgument(position, argument, step);
        if (argument.empty()) {
            break;
        }
    }
    return argument;
}

const char* AfterProgramName(const char* commandLine, CharacterStepper step) {
    std::string programName;
    return CutArgument(commandLine, programName, step);
}
