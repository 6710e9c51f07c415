#include "command_line.h"

#include "console_stream.h"
#include "error_stream.h"
#include "ole_initialization.h"
#include "per_user_registration.h"
#include "registry_capture.h"
#include "server_registration.h"

#include <vector>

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

int ArgumentCount() { return ArgumentCount(GetCommandLineA()); }

std::string ArgumentAt(int index) { return ArgumentAt(GetCommandLineA(), index); }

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
    case RegistrationOutcome::RegisteredInPart:
        return ExitRegisteredInPart;
    case RegistrationOutcome::ToolFailed:
        return ExitToolFailed;
    case RegistrationOutcome::HandedOver:
        return static_cast<int>(result.twinExitStatus);
    }
    return ExitUnhandledFault;
}

std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    const int count = ArgumentCount();
    for (int index = 1; index <= count; ++index) {
        arguments.push_back(ArgumentAt(index));
    }
    return arguments;
}

RegistrationResult RunRegistration(const Command& command) {
    RegistrationOptions options;
    if (command.initializeOle) {
        if (!InitializeOle()) {
            return {RegistrationOutcome::ToolFailed};
        }
        options.oleInitialized = true;
    }
    PerUserRedirection perUser;
    RegistryCapture capture(command.captureFile, command.perUser);
    if (command.operation == Operation::Capture) {
        options.surroundings = &capture;
    } else if (command.perUser) {
        options.surroundings = &perUser;
    }
    const bool unregister = command.operation == Operation::Unregister;
    if (command.callInstall) {
        return InstallServerDll(
            command.library,
            InstallRequest{!unregister, command.installCommandLine, !command.skipRegistration},
            options);
    }
    return unregister ? UnregisterServerDll(command.library, options)
                      : RegisterServerDll(command.library, options);
}

}  // namespace

int RunCommandLine() {
    const Command command = ParseCommand(Arguments());
    switch (command.operation) {
    case Operation::Usage:
        StandardOutput().WriteLine(UsageLine);
        return ExitSucceeded;
    case Operation::Help:
        for (const std::string& line : HelpLines()) {
            StandardOutput().WriteLine(line);
        }
        return ExitSucceeded;
    case Operation::WrongUse:
        if (!command.wrongUseReason.empty()) {
            WriteErrorLine(command.wrongUseReason);
        }
        WriteErrorLine(UsageLine);
        return ExitWrongUse;
    case Operation::Register:
    case Operation::Unregister:
    case Operation::Capture:
        break;
    }
    return ExitStatusFor(RunRegistration(command));
}
