#pragma once

#include <windows.h>

#include <string>

enum class RegistrationOutcome {
    Succeeded,  // the entry point returned a status of 0 or more
    LoadFailed,
    EntryPointMissing,  // neither name is exported
    EntryPointFailed,   // the entry point returned a negative status
    EntryPointFaulted,  // the fault guard caught a fault and wrote its message
    HandedOver,         // the library is for the twin's architecture, and the twin did the job
};

struct RegistrationResult {
    RegistrationOutcome outcome;
    DWORD twinExitStatus = 0;  // when handed over: the twin's own exit status
};

// Load the server and call its per-user entry point, or the machine-wide one when the per-user
// one is not exported. What went wrong is said on standard error; a fault's message goes to
// standard output. A library of the twin's architecture goes to the twin, which says it all.
RegistrationResult RegisterServerDll(const std::string& path);
RegistrationResult UnregisterServerDll(const std::string& path);
RegistrationResult CallRegistrationEntry(const std::string& path, const char* firstName,
                                         const char* fallbackName);
