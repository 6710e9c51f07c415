#include "registration/server_registration.h"

#include "guard/cxx_exception_bridge.h"
#include "guard/fault_guard.h"
#include "guard/fault_message.h"
#include "platform/wide_text.h"
#include "registration/twin_hand_over.h"
#include "registration/load_failure_cause.h"
#include "registration/server_load.h"

#include <windows.h>

#include <cstdint>

namespace {

const EntryPointCall RegisterCall{"DllRegisterServerForUser", EntryPointKind::PerUser,
                                  "DllRegisterServer", std::nullopt};
const EntryPointCall UnregisterCall{"DllUnregisterServerForUser", EntryPointKind::PerUser,
                                    "DllUnregisterServer", std::nullopt};

}  // namespace

std::vector<EntryPointCall> CallPlan(const Command& command) {
    const bool install = command.operation != Operation::Unregister;
    const EntryPointCall registration = install ? RegisterCall : UnregisterCall;
    if (!command.install) {
        return {registration};
    }
    // What DllInstall writes depends on its command line, so a mode treats it as writing for
    // the machine.
    const EntryPointCall dllInstall{
        "DllInstall", EntryPointKind::MachineWide, nullptr,
        InstallArguments{install, WideFromUtf8(command.install->commandLine)}};
    if (!command.install->withRegistration) {
        return {dllInstall};
    }
    // In the order of the system's own tool.
    return install ? std::vector<EntryPointCall>{registration, dllInstall}
                   : std::vector<EntryPointCall>{dllInstall, registration};
}

RegistrationResult ToolFailure(ReportLine line, RegistrationResult calls) {
    calls.outcome = RegistrationOutcome::ToolFailed;
    calls.lines.push_back(std::move(line));
    return calls;
}

namespace {

// Windows refuses a library of the other architecture as a bad image; Wine says it found no
// module. Either may be a library for the twin.
bool MayBeForTheTwin(DWORD error) {
    return error == ERROR_BAD_EXE_FORMAT || error == ERROR_MOD_NOT_FOUND;
}

// The codes of a load that a dependency of the server can fail: a module not found, an import not
// exported, a dependency that is no image or of another architecture.
bool MayBeADependency(DWORD error) {
    return error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND ||
           error == ERROR_BAD_EXE_FORMAT || error == ERROR_EXE_MACHINE_TYPE_MISMATCH;
}

ReportLine LoadFailureLine(const std::string& path, const ServerLoad& load,
                           const TwinHandOver& handOver) {
    const std::string failure = "cannot load '" + path + "': ";
    switch (handOver.result) {
    case TwinHandOver::Result::TwinNotStarted: {
        const std::string twin = Utf8FromWide(handOver.twinPath);
        return ReportLine{failure + "it is a library for " + MachineName(handOver.machine) +
                              ", which " + handOver.twinFileName + " registers, but '" + twin +
                              "' cannot be started: ",
                          SystemCode{SystemCode::Kind::Error, handOver.startError, twin, {}},
                          {}};
    }
    case TwinHandOver::Result::OtherMachine:
        return ReportLine{failure + "it is a library for " + MachineName(handOver.machine) +
                              ", which neither comenrol.exe nor comenrol64.exe can load",
                          std::nullopt,
                          {}};
    case TwinHandOver::Result::NotForTheTwin:
    case TwinHandOver::Result::TwinExited:
        break;
    }
    // Wine fails a load with 126 for every one of these causes, so the text the search finds is
    // the one given, whatever the code says. Windows names the library as %1 in some of the
    // system's texts ("%1 is not a valid Win32 application."), Wine in others.
    return ReportLine{
        failure,
        SystemCode{SystemCode::Kind::Error, load.error, path,
                   MayBeADependency(load.error) ? LoadFailureCause(path, load.search) : ""},
        {}};
}

RegistrationResult AfterFailedLoad(const std::string& path, const ServerLoad& load) {
    TwinHandOver handOver;
    if (MayBeForTheTwin(load.error)) {
        handOver = HandOverToTwin(path);
    }
    RegistrationResult result;
    if (handOver.result == TwinHandOver::Result::TwinExited) {
        result.outcome = RegistrationOutcome::HandedOver;
        result.twinExitStatus = handOver.exitStatus;
        return result;
    }
    result.outcome = RegistrationOutcome::LoadFailed;
    result.lines.push_back(LoadFailureLine(path, load, handOver));
    return result;
}

struct FoundEntryPoint {
    const char* name;
    ServerCall call;
};

RegistrationResult CallGuarded(const std::string& path, const FoundEntryPoint& entryPoint,
                               BridgeCall bridge, const RegistrationOptions& options) {
    const GuardedCallResult call = CallUnderFaultGuard(entryPoint.call, bridge);
    RegistrationResult result;
    if (call.faulted) {
        result.outcome = RegistrationOutcome::EntryPointFaulted;
        result.faultMessage = call.message;
    } else if (call.status < 0) {
        // Servers that need COM fail this way; the system's own tool initialises it.
        const bool needsOle = call.status == CO_E_NOTINITIALIZED && !options.oleInitialized;
        result.outcome = RegistrationOutcome::EntryPointFailed;
        result.lines.push_back(ReportLine{
            std::string(entryPoint.name) + " of '" + path + "' failed with status ",
            SystemCode{SystemCode::Kind::Status, static_cast<std::uint32_t>(call.status), {}, {}},
            needsOle ? "; the server expects COM to be initialised: try /ole" : ""});
    }
    return result;
}

// Every entry point of calls, or the line naming the first that is not exported.
std::optional<ReportLine> FindEntryPoints(HMODULE server, const std::string& path,
                                          const std::vector<EntryPointCall>& calls,
                                          std::vector<FoundEntryPoint>& found,
                                          EntryPointKind& kind) {
    kind = EntryPointKind::PerUser;
    for (const EntryPointCall& call : calls) {
        const char* name = call.name;
        EntryPointKind entryKind = call.kind;
        FARPROC entry = GetProcAddress(server, name);
        if (entry == nullptr && call.fallbackName != nullptr) {
            name = call.fallbackName;
            entryKind = EntryPointKind::MachineWide;
            entry = GetProcAddress(server, name);
        }
        if (entry == nullptr) {
            return ReportLine{
                "'" + path + "' " +
                    (call.fallbackName != nullptr
                         ? "exports neither " + std::string(call.name) + " nor " + call.fallbackName
                         : "does not export " + std::string(call.name)),
                std::nullopt,
                {}};
        }
        if (entryKind == EntryPointKind::MachineWide) {
            kind = EntryPointKind::MachineWide;
        }
        ServerCall serverCall;
        void* address = reinterpret_cast<void*>(entry);
        if (call.installArguments) {
            serverCall.installEntryPoint = reinterpret_cast<InstallEntryPoint>(address);
            serverCall.install = call.installArguments->install ? TRUE : FALSE;
            serverCall.commandLine = call.installArguments->commandLine.c_str();
        } else {
            serverCall.entryPoint = reinterpret_cast<RegistrationEntryPoint>(address);
        }
        found.push_back({name, serverCall});
    }
    return std::nullopt;
}

}  // namespace

RegistrationResult CallRegistrationEntry(const std::string& path,
                                         const std::vector<EntryPointCall>& plan,
                                         const RegistrationOptions& options) {
    // Never freed: the server stays loaded until the process ends, as servers expect.
    const ServerLoad load = LoadServer(path);
    if (load.module == nullptr) {
        return AfterFailedLoad(path, load);
    }
    // Every entry point is found before any is called, so that a missing one changes nothing.
    std::vector<FoundEntryPoint> found;
    CallSpan span{EntryPointKind::PerUser, LoadedFile(load.module)};
    if (std::optional<ReportLine> missing =
            FindEntryPoints(load.module, path, plan, found, span.kind)) {
        RegistrationResult result;
        result.outcome = RegistrationOutcome::EntryPointMissing;
        result.lines.push_back(std::move(*missing));
        return result;
    }
    // Once for the run: the server has brought its runtime, or not, by the end of its load.
    const BridgeLookup bridge = CppExceptionBridgeForLoadedServer();
    const EntryPointCalls entryPointCalls = [&]() {
        RegistrationResult result;
        for (const FoundEntryPoint& entryPoint : found) {
            if (options.surroundings != nullptr) {
                options.surroundings->Entering(entryPoint.name);
            }
            result = CallGuarded(path, entryPoint, bridge.call, options);
            if (result.outcome != RegistrationOutcome::Succeeded) {
                break;
            }
        }
        return result;
    };
    RegistrationResult result = options.surroundings != nullptr
                                    ? options.surroundings->Around(span, entryPointCalls)
                                    : entryPointCalls();
    if (bridge.missing) {
        result.lines.insert(result.lines.begin(), *bridge.missing);
    }
    return result;
}
