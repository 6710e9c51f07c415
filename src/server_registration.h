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

struct GuardedCallResult {
    bool faulted;
    long status;          // the entry point's result when it returned
    std::string message;  // the fault's message when it faulted
};

using RegistrationEntryPoint = long(__stdcall*)();

// Calls the entry point under a frame-based structured exception handler and a C++ catch-all,
// so that any fault raised inside it comes back as a message instead of ending the process.
GuardedCallResult CallUnderFaultGuard(RegistrationEntryPoint entryPoint);

// The head of this thread's chain of frame-based handlers, at offset 0 of its information block.
EXCEPTION_REGISTRATION_RECORD* HandlerChainHead();
void SetHandlerChainHead(EXCEPTION_REGISTRATION_RECORD* head);
