#include "command_line.h"

#include "console_stream.h"
#include "error_stream.h"
#include "server_registration.h"

const char* const UsageLine = "comenrol [/r|/u] dllname";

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

int ArgumentCount() { return ArgumentCount(GetCommandLineA()); }

std::string ArgumentAt(int index) { return ArgumentAt(GetCommandLineA(), index); }

std::string UpperCaseAscii(std::string text) {
    for (char& byte : text) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>(byte - 0x20);
        }
    }
    return text;
}

bool IsSwitch(const std::string& argument, const char* upperCaseLiteral) {
    return UpperCaseAscii(argument) == upperCaseLiteral;
}

namespace {

int ExitStatusFor(const RegistrationResult& result) {
    switch (result.outcome) {
    case RegistrationOutcome::Succeeded:
        return ExitSucceeded;
    case RegistrationOutcome::LoadFailed:
        return ExitLoadFailed;
    case RegistrationOutcome::EntryPointMissing:
        return ExitEntryPointMissing;
    case RegistrationOutcome::EntryPointFailed:
        return ExitRegistrationFailed;
    case RegistrationOutcome::EntryPointFaulted:
        return ExitEntryPointFaulted;
    case RegistrationOutcome::HandedOver:
        return static_cast<int>(result.twinExitStatus);
    }
    return ExitUnhandledFault;
}

}  // namespace

int RunCommandLine() {
    if (ArgumentCount() == 2 && IsSwitch(ArgumentAt(1), "/U")) {
        return ExitStatusFor(UnregisterServerDll(ArgumentAt(2)));
    }
    if (ArgumentCount() == 2 && IsSwitch(ArgumentAt(1), "/R")) {
        return ExitStatusFor(RegisterServerDll(ArgumentAt(2)));
    }
    if (ArgumentCount() == 1) {
        return ExitStatusFor(RegisterServerDll(ArgumentAt(1)));
    }
    if (ArgumentCount() == 0) {
        StandardOutput().WriteLine(UsageLine);
        return ExitSucceeded;
    }
    WriteErrorLine(UsageLine);
    return ExitWrongUse;
}
