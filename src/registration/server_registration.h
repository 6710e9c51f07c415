#pragma once

#include "core/command.h"
#include "core/report_line.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class RegistrationOutcome {
    Succeeded,  // the entry point returned a status of 0 or more
    LoadFailed,
    EntryPointMissing,   // an entry point is exported under none of its names
    EntryPointFailed,    // an entry point returned a negative status
    EntryPointFaulted,   // the fault guard caught a fault; the result holds its message
    KeysNotKept,         // succeeded, but what the server wrote for the whole machine was not kept
    ToolFailed,          // the tool's own work around the call failed; a line says why
    HandedOver,          // the library is for the twin's architecture, and the twin did the job
};

enum class EntryPointKind { PerUser, MachineWide };

struct RegistrationResult {
    RegistrationOutcome outcome = RegistrationOutcome::Succeeded;
    std::vector<ReportLine> lines;  // for standard error, in the order they came up
    std::optional<std::string> faultMessage;  // for standard output: the fault the guard caught
    DWORD twinExitStatus = 0;       // when handed over: the twin's own exit status
};

// The tool's own failure, said by line, after what the calls gave when they were made.
RegistrationResult ToolFailure(ReportLine line, RegistrationResult calls = {});

// The calls of the chosen entry points under the fault guard.
using EntryPointCalls = std::function<RegistrationResult()>;

// What a mode is told of the span of calls it surrounds.
struct CallSpan {
    EntryPointKind kind;     // MachineWide when any of the calls may write for the machine
    std::wstring serverFile;  // the file the loader took for the server, full path
};

// What a mode does around the guarded calls, such as redirecting the registry for their length.
class CallSurroundings {
public:
    virtual ~CallSurroundings() = default;
    virtual RegistrationResult Around(const CallSpan& span, const EntryPointCalls& calls) = 0;
    // Told of each entry point just before it is called.
    virtual void Entering(const char*) {}
};

struct RegistrationOptions {
    CallSurroundings* surroundings = nullptr;  // none: the calls alone
    bool oleInitialized = false;
};

// Paths and texts here are UTF-8 (core/utf8_text.h), given to the system as the wide strings they
// came from.

struct InstallArguments {
    bool install;
    std::wstring commandLine;
};

// One entry point of a run: looked up by name, or by the fallback name when that is not
// exported, and called with DllInstall's arguments when it has them, else with none.
struct EntryPointCall {
    const char* name;
    EntryPointKind kind;
    const char* fallbackName = nullptr;  // a machine-wide one, when there is one
    std::optional<InstallArguments> installArguments;
};

// The call plan of a command to register or unregister: its entry point, the per-user one
// first with the machine-wide one as its fallback; with /i DllInstall after the register entry
// point when installing, before the unregister one when not, or alone.
std::vector<EntryPointCall> CallPlan(const Command& command);

// The one procedure every operation goes through: loads the server, looks up every entry
// point of the plan, then calls them in order under the fault guard, within one span of the
// options' surroundings, up to the first that fails or faults. Nothing is called unless every
// entry point is exported. What went wrong comes back in the result's lines, a fault's message
// in its fault message. A library of the twin's architecture goes to the twin, which says it
// all.
RegistrationResult CallRegistrationEntry(const std::string& path,
                                         const std::vector<EntryPointCall>& plan,
                                         const RegistrationOptions& options = {});

// A status as 0x%08X followed by the system's text for it when there is one.
std::string StatusText(HRESULT status);
