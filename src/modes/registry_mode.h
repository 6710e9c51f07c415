#pragma once

// The one way in to the registry modes: what a command asks for around its calls.

#include "core/command.h"
#include "modes/run_containment.h"
#include "registration/server_registration.h"

#include <memory>

// /capture: (with /user or without), /user alone, or nothing when the calls need no mode.
// report: how a mode's line about a server that ended the process is written.
std::unique_ptr<CallSurroundings> RegistryModeFor(const Command& command,
                                                  ServerEndedProcess report);
