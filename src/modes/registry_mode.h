#pragma once

// The one way in to the registry modes: what a command asks for around its calls.

#include "core/command.h"
#include "modes/run_containment.h"
#include "registration/server_registration.h"

#include <memory>
#include <optional>

// /capture: (with /user or without), /user alone, or nothing when the calls need no mode.
// report: how a mode's line about a server that ended the process is written.
std::unique_ptr<CallSurroundings> RegistryModeFor(const Command& command,
                                                  ServerEndedProcess report);

// What refuses a command before its server is loaded: a capture file that is one of the tool's
// own files, with the line Windows gives for replacing a file in use, which is how FILE naming
// the server itself is refused when it comes to be written.
std::optional<ReportLine> RefusalBeforeLoad(const Command& command);
