#pragma once

#include <windows.h>

#include <string>

enum class RegistrationOutcome {
    Succeeded,  // the entry point returned a status of 0 or more
    LoadFailed,
    EntryPointMissing,  // neither name is exported
    EntryPointFailed,   // the entry point returned a negative status
    EntryPointFaulted,  // the fault guard caught a fault and wrote its message
};

// Load the server and call its per-user entry point, or the machine-wide one when the per-user
// one is not exported. What went wrong is said on standard error; a fault's message goes to
// standard output.
RegistrationOutcome RegisterServerDll(const std::string& path);
RegistrationOutcome UnregisterServerDll(const std::string& path);
RegistrationOutcome CallRegistrationEntry(const std::string& path, const char* firstName,
                                          const char* fallbackName);
