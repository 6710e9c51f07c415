#include "core/argument_splitter.h"

#include <type_traits>

namespace {

template <typename Character>
bool IsSeparator(Character character) {
    // Unsigned, so that a high byte of a code page is never taken for a control character.
    const auto unit = static_cast<std::make_unsigned_t<Character>>(character);
    return unit >= 0x01 && unit <= 0x20;
}

const char16_t* NextCodeUnit(const char16_t* position) {
    return *position == u'\0' ? position : position + 1;
}

// Cuts one argument starting at position; gives where the next one starts. One body for both
// kinds of text, so that their rules cannot drift apart.
template <typename Character, typename Stepper>
const Character* CutArgument(const Character* position, std::basic_string<Character>& argument,
                             Stepper step) {
    argument.clear();
    for (;;) {
        while (IsSeparator(*position)) {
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
        if (!quoted && IsSeparator(*position)) {
            break;
        }
        const Character* next = step(position);
        if (*position == '"') {
            quoted = !quoted;
        } else {
            for (const Character* unit = position; unit != next; ++unit) {
                argument.push_back(*unit);
            }
        }
        position = next;
    }
    return position;
}

template <typename Character, typename Stepper>
int CountArguments(const Character* commandLine, Stepper step) {
    std::basic_string<Character> argument;
    const Character* position = CutArgument(commandLine, argument, step);
    int count = 0;
    for (;;) {
        position = CutArgument(position, argument, step);
        if (argument.empty()) {
            return count;
        }
        ++count;
    }
}

template <typename Character, typename Stepper>
std::basic_string<Character> CutArgumentAt(const Character* commandLine, int index,
                                           Stepper step) {
    std::basic_string<Character> argument;
    const Character* position = CutArgument(commandLine, argument, step);
    for (int cut = 0; cut < index; ++cut) {
        position = CutArgument(position, argument, step);
        if (argument.empty()) {
            break;
        }
    }
    return argument;
}

template <typename Character, typename Stepper>
const Character* EndOfProgramName(const Character* commandLine, Stepper step) {
    std::basic_string<Character> programName;
    return CutArgument(commandLine, programName, step);
}

}  // namespace

int ArgumentCount(const char* commandLine, CharacterStepper step) {
    return CountArguments(commandLine, step);
}

std::string ArgumentAt(const char* commandLine, int index, CharacterStepper step) {
    return CutArgumentAt(commandLine, index, step);
}

const char* AfterProgramName(const char* commandLine, CharacterStepper step) {
    return EndOfProgramName(commandLine, step);
}

int ArgumentCount(const char16_t* commandLine) { return CountArguments(commandLine, NextCodeUnit); }

std::u16string ArgumentAt(const char16_t* commandLine, int index) {
    return CutArgumentAt(commandLine, index, NextCodeUnit);
}

const char16_t* AfterProgramName(const char16_t* commandLine) {
    return EndOfProgramName(commandLine, NextCodeUnit);
}
