#include "core/argument_splitter.h"

namespace {

const char16_t* NextCodeUnit(const char16_t* position) {
    return *position == u'\0' ? position : position + 1;
}

}  // namespace

std::vector<std::u16string> SplitArguments(const char16_t* commandLine) {
    std::vector<std::u16string> arguments;
    std::u16string argument;
    const char16_t* position = CutArgument(commandLine, argument, NextCodeUnit);
    for (;;) {
        position = CutArgument(position, argument, NextCodeUnit);
        if (argument.empty()) {
            return arguments;
        }
        arguments.push_back(argument);
    }
}

const char16_t* AfterProgramName(const char16_t* commandLine) {
    std::u16string programName;
    return CutArgument(commandLine, programName, NextCodeUnit);
}
