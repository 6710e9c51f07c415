#pragma once

#include <windows.h>

#include <string>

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
