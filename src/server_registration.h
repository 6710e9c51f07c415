#pragma once

#include <windows.h>

#include <functional>
#include <string>

enum class RegistrationOutcome {
    Succeeded,  // the entry point returned a status of 0 or more
    LoadFailed,
    EntryPointMissing,  // neither name is exported
    EntryPointFailed,   // the entry point returned a negative status
    EntryPointFaulted,  // the fault guard caught a fault and wrote its message
    RegisteredInPart,   // succeeded, but some of what the server wrote was not kept
    ToolFailed,         // the tool's own work around the call failed; said on standard error
    HandedOver,         // the library is for the twin's architecture, and the twin did the job
};

enum class EntryPointKind { PerUser, MachineWide };

// The call of the chosen entry point under the fault guard, with its outcome reported.
using GuardedCall = std::function<RegistrationOutcome()>;

// What a mode does around the guarded call, such as redirecting the registry for its length.
class CallSurroundings {
public:
    virtual ~CallSurroundings() = default;
    virtual RegistrationOutcome Around(EntryPointKind kind, const GuardedCall& call) = 0;
};

struct RegistrationOptions {
    CallSurroundings* surroundings = nullptr;  // none: the call alone
    bool oleInitialized = false;
};

struct RegistrationResult {
    RegistrationOutcome outcome;
    DWORD twinExitStatus = 0;  // when handed over: the twin's own exit status
};

// Load the server and call its per-user entry point, or the machine-wide one when the per-user
// one is not exported. What went wrong is said on standard error; a fault's message goes to
// standard output. A library of the twin's architecture goes to the twin, which says it all.
RegistrationResult RegisterServerDll(const std::string& path,
                                     const RegistrationOptions& options = {});
RegistrationResult UnregisterServerDll(const std::string& path,
                                       const RegistrationOptions& options = {});
RegistrationResult CallRegistrationEntry(const std::string& path, const char* firstName,
                                         const char* fallbackName,
                                         const RegistrationOptions& options = {});

// A status as 0x%08X followed by the system's text for it when there is one.
std::string StatusText(HRESULT status);
