#include "command_line.h"

#include "core/command.h"
#include "modes/registry_mode.h"
#include "modes/run_containment.h"
#include "platform/console_stream.h"
#include "platform/error_stream.h"
#include "platform/wide_command_line.h"
#include "registration/ole_initialization.h"
#include "registration/server_registration.h"

#include <memory>
#include <string>
#include <vector>

static_assert(ExitServerEndedProcess == ServerEndedProcessExitStatus);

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
    case RegistrationOutcome::MachineKeysNotKept:
        return ExitMachineKeysNotKept;
    case RegistrationOutcome::ToolFailed:
        return ExitToolFailed;
    case RegistrationOutcome::HandedOver:
        return static_cast<int>(result.twinExitStatus);
    }
    return ExitUnhandledFault;
}

RegistrationResult RunRegistration(const Command& command) {
    RegistrationOptions options;
    if (command.initializeOle) {
        if (!InitializeOle()) {
            return {RegistrationOutcome::ToolFailed};
        }
        options.oleInitialized = true;
    }
    const std::unique_ptr<CallSurroundings> mode = RegistryModeFor(command);
    options.surroundings = mode.get();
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
    const Command command = ParseCommand(CommandLineArguments());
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
