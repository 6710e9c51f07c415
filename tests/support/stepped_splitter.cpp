#include "stepped_splitter.h"

#include "core/argument_splitter.h"

namespace {

const char16_t* NextCodeUnit(const char16_t* position) {
    return *position == u'\0' ? position : position + 1;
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

}  // namespace

int ArgumentCount(const char* commandLine, CharacterStepper step) {
    return CountArguments(commandLine, step);
}

std::string ArgumentAt(const char* commandLine, int index, CharacterStepper step) {
    return CutArgumentAt(commandLine, index, step);
}

const char* AfterProgramName(const char* commandLine, CharacterStepper step) {
    std::string programName;
    return CutArgument(commandLine, programName, step);
}

int ArgumentCount(const char16_t* commandLine) { return CountArguments(commandLine, NextCodeUnit); }

std::u16string ArgumentAt(const char16_t* commandLine, int index) {
    return CutArgumentAt(commandLine, index, NextCodeUnit);
}
