#include "modes/registry_mode.h"

#include "modes/per_user_registration.h"
#include "modes/registry_capture.h"
#include "platform/tool_files.h"
#include "platform/wide_text.h"

#include <windows.h>

std::unique_ptr<CallSurroundings> RegistryModeFor(const Command& command,
                                                  ServerEndedProcess report) {
    if (command.captureFile) {
        return std::make_unique<RegistryCapture>(*command.captureFile, command.library,
                                                 command.perUser, report);
    }
    if (command.perUser) {
        return std::make_unique<PerUserRegistration>(command.library, report);
    }
    return nullptr;
}

std::optional<ReportLine> RefusalBeforeLoad(const Command& command) {
    if (command.captureFile && IsToolFile(WideFromUtf8(*command.captureFile))) {
        return CannotLine("write '" + *command.captureFile + "'", ERROR_ACCESS_DENIED,
                          *command.captureFile);
    }
    return std::nullopt;
}
