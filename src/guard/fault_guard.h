#pragma once

#include "bridge/cxx_bridge_interface.h"
#include "guard/fault_message.h"

#include <windows.h>

#include <string>

struct GuardedCallResult {
    bool faulted;
    long status;          // the entry point's result when it returned
    std::string message;  // the fault's message when it faulted
};

using RegistrationEntryPoint = BridgedEntryPoint;

// Makes the call under a frame-based structured exception handler, so that any fault raised
// inside it comes back as a message instead of ending the process. With a bridge, the call goes
// through it, and a C++ exception of the server's runtime comes back with its text.
GuardedCallResult CallUnderFaultGuard(const ServerCall& call, BridgeCall bridge = nullptr);

// The architecture's part of the guard: calls call(argument) under a frame-based handler that
// takes every structured exception reaching it, unwinds the frames below it and comes back
// with false and the fault; true when the call returned.
bool CallUnderStructuredHandler(void (*call)(void*), void* argument, FaultRecord& fault);

#if !defined(_WIN64)
// The head of this thread's chain of frame-based handlers, at offset 0 of its information block.
EXCEPTION_REGISTRATION_RECORD* HandlerChainHead();
void SetHandlerChainHead(EXCEPTION_REGISTRATION_RECORD* head);
#endif
