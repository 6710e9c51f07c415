#include "platform/wide_command_line.h"

#include "core/argument_splitter.h"
#include "core/utf8_text.h"

#include <windows.h>

namespace {

std::u16string Utf16Of(const wchar_t* text) { return std::u16string(text, text + lstrlenW(text)); }

}  // namespace

std::vector<std::string> ArgumentsOf(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    for (const std::u16string& argument : SplitArguments(Utf16Of(commandLine).c_str())) {
        arguments.push_back(Utf8FromUtf16(argument));
    }
    return arguments;
}

const wchar_t* AfterProgramName(const wchar_t* commandLine) {
    const std::u16string line = Utf16Of(commandLine);
    return commandLine + (AfterProgramName(line.c_str()) - line.c_str());
}

std::vector<std::string> CommandLineArguments() { return ArgumentsOf(GetCommandLineW()); }
