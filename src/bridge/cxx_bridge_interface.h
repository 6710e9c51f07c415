#pragma once

// The one call between the tool and its C++ exception bridge, a DLL bound to whatever C++
// runtime the server loaded, so that a C++ exception escaping the server meets a catch of that
// same runtime.

// Gets the message of a caught C++ exception: what() of a std::exception, or null for any
// other exception. context is the caller's own.
using BridgeMessageReceiver = void (*)(void* context, const char* message);

// The self-registration entry points take no arguments; DllInstall takes whether to install
// (a BOOL) and its command line.
using BridgedEntryPoint = long(__stdcall*)();
using InstallEntryPoint = long(__stdcall*)(int install, const wchar_t* commandLine);

// One call of a server's export: DllInstall with its arguments when installEntryPoint is set,
// else entryPoint.
struct ServerCall {
    BridgedEntryPoint entryPoint = nullptr;
    InstallEntryPoint installEntryPoint = nullptr;
    int install = 0;
    const wchar_t* commandLine = nullptr;
};

// Inline, so that each caller makes the call in its own code: in the bridge, no frame of the
// tool, which the server's unwinder could not step over, stands between the server and the try.
inline long MakeServerCall(const ServerCall& call) {
    return call.installEntryPoint != nullptr
               ? call.installEntryPoint(call.install, call.commandLine)
               : call.entryPoint();
}

// Makes the call inside a C++ try. Gives 0 with *status set when it returned, or 1 when it
// threw, after handing the exception's message to receive.
using BridgeCall = int (*)(const ServerCall* call, long* status, BridgeMessageReceiver receive,
                           void* context);

// The bridge's one export, of type BridgeCall.
constexpr const char* BridgeCallName = "CallCatchingCppExceptions";
