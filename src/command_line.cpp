#include "command_line.h"

#include "core/command.h"
#include "core/exit_status.h"
#include "core/shown_name.h"
#include "modes/registry_mode.h"
#include "platform/console_stream.h"
#include "platform/error_stream.h"
#include "platform/wide_command_line.h"
#include "registration/ole_initialization.h"
#include "registration/server_registration.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const ToolPrefix = "comenrol: ";

// Every name in a line, the system's text for a file included, is shown by the one rule, so that
// the line stays one line whatever the server, the command line or the system named.
void WriteToolLine(const ReportLine& line) {
    WriteErrorLine(
        ToolPrefix +
        ShownName(line.text + (line.code ? SystemCodeText(*line.code) : "") + line.after));
}

// Called by a registry mode while the server ends the process; the mode ends it.
UINT WriteServerEndedProcess(const ReportLine& line) {
    WriteToolLine(line);
    return ExitStatusNumber(ExitStatus::ServerEndedProcess);
}

ExitStatus ExitStatusFor(RegistrationOutcome outcome) {
    switch (outcome) {
    case RegistrationOutcome::Succeeded:
        return ExitStatus::Done;
    case RegistrationOutcome::LoadFailed:
        return ExitStatus::LoadFailed;
    case RegistrationOutcome::EntryPointMissing:
        return ExitStatus::EntryPointMissing;
    case RegistrationOutcome::EntryPointFailed:
        return ExitStatus::EntryPointFailed;
    case RegistrationOutcome::EntryPointFaulted:
        return ExitStatus::EntryPointFaulted;
    case RegistrationOutcome::KeysNotKept:
        return ExitStatus::KeysNotKept;
    case RegistrationOutcome::ToolFailed:
    case RegistrationOutcome::HandedOver:
        break;
    }
    return ExitStatus::ToolFailed;
}

RegistrationResult RunRegistration(const Command& command) {
    if (std::optional<ReportLine> refusal = RefusalBeforeLoad(command)) {
        return ToolFailure(std::move(*refusal));
    }
    RegistrationOptions options;
    if (command.initializeOle) {
        if (std::optional<ReportLine> failure = InitializeOle()) {
            return ToolFailure(std::move(*failure));
        }
        options.oleInitialized = true;
    }
    const std::unique_ptr<CallSurroundings> mode =
        RegistryModeFor(command, WriteServerEndedProcess);
    options.surroundings = mode.get();
    return CallRegistrationEntry(command.library, CallPlan(command), options);
}

int Reported(const RegistrationResult& result) {
    if (result.faultMessage) {
        StandardOutput().WriteLine(ShownName(*result.faultMessage));
    }
    for (const ReportLine& line : result.lines) {
        WriteToolLine(line);
    }
    if (result.outcome == RegistrationOutcome::HandedOver) {
        return static_cast<int>(result.twinExitStatus);
    }
    return ExitStatusNumber(ExitStatusFor(result.outcome));
}

}  // namespace

int RunCommandLine() {
    const Command command = ParseCommand(CommandLineArguments());
    switch (command.operation) {
    case Operation::Usage:
        StandardOutput().WriteLine(UsageLine);
        return ExitStatusNumber(ExitStatus::Done);
    case Operation::Help:
        for (const std::string& line : HelpLines()) {
            StandardOutput().WriteLine(line);
        }
        return ExitStatusNumber(ExitStatus::Done);
    case Operation::WrongUse:
        if (!command.wrongUseReason.empty()) {
            WriteToolLine({command.wrongUseReason, std::nullopt, {}});
        }
        WriteErrorLine(UsageLine);
        return ExitStatusNumber(ExitStatus::WrongUse);
    case Operation::Register:
    case Operation::Unregister:
        break;
    }
    return Reported(RunRegistration(command));
}
