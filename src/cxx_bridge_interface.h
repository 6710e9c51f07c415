#pragma once

// The one call between the tool and its C++ exception bridge, a DLL bound to whatever C++
// runtime the server loaded, so that a C++ exception escaping the server meets a catch of that
// same runtime.

// Gets the message of a caught C++ exception: what() of a std::exception, or null for any
// other exception. context is the caller's own.
using BridgeMessageReceiver = void (*)(void* context, const char* message);

using BridgedEntryPoint = long(__stdcall*)();

// Calls the entry point inside a C++ try. Gives 0 with *status set when it returned, or 1 when
// it threw, after handing the exception's message to receive.
using BridgeCall = int (*)(BridgedEntryPoint entryPoint, long* status,
                           BridgeMessageReceiver receive, void* context);

// The bridge's one export, of type BridgeCall.
constexpr const char* BridgeCallName = "CallCatchingCppExceptions";
