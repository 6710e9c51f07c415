#include "registration/server_registration.h"

#include "core/message_inserts.h"
#include "guard/cxx_exception_bridge.h"
#include "guard/fault_guard.h"
#include "guard/fault_message.h"
#include "platform/console_stream.h"
#include "platform/error_stream.h"
#include "platform/wide_text.h"
#include "registration/architecture.h"
#include "registration/load_failure_cause.h"
#include "registration/server_load.h"

#include <windows.h>

#include <cstdio>

namespace {

const EntryPointCall RegisterCall{"DllRegisterServerForUser", EntryPointKind::PerUser,
                                  "DllRegisterServer", std::nullopt};
const EntryPointCall UnregisterCall{"DllUnregisterServerForUser", EntryPointKind::PerUser,
                                    "DllUnregisterServer", std::nullopt};

}  // namespace

RegistrationResult RegisterServerDll(const std::string& path, const RegistrationOptions& options) {
    return CallRegistrationEntry(path, {RegisterCall}, options);
}

RegistrationResult UnregisterServerDll(const std::string& path,
                                       const RegistrationOptions& options) {
    return CallRegistrationEntry(path, {UnregisterCall}, options);
}

RegistrationResult InstallServerDll(const std::string& path, const InstallRequest& request,
                                    const RegistrationOptions& options) {
    // What DllInstall writes depends on its command line, so a mode treats it as writing for
    // the machine.
    const EntryPointCall install{
        "DllInstall", EntryPointKind::MachineWide, nullptr,
        InstallArguments{request.install, WideFromUtf8(request.commandLine)}};
    std::vector<EntryPointCall> calls{install};
    if (request.withRegistration) {
        // In the order of the system's own tool.
        if (request.install) {
            calls.insert(calls.begin(), RegisterCall);
        } else {
            calls.push_back(UnregisterCall);
        }
    }
    return CallRegistrationEntry(path, calls, options);
}

std::string StatusText(HRESULT status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
    // A status says nothing of the file it met.
    std::string text = SystemMessage(static_cast<DWORD>(status), UnnamedFileInsert);
    if (text.empty() && HRESULT_FACILITY(status) == FACILITY_WIN32) {
        text = SystemMessage(HRESULT_CODE(status), UnnamedFileInsert);
    }
    return text.empty() ? std::string(number) : number + (": " + text);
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

RegistrationResult AfterFailedLoad(const std::string& path, const ServerLoad& load) {
    const DWORD error = load.error;
    std::string failure = "comenrol: cannot load '" + path + "': ";
    TwinHandOver handOver;
    if (MayBeForTheTwin(error)) {
        handOver = HandOverToTwin(path);
    }
    switch (handOver.result) {
    case TwinHandOver::Result::TwinExited:
        return RegistrationResult{RegistrationOutcome::HandedOver, handOver.exitStatus};
    case TwinHandOver::Result::TwinNotStarted:
        WriteErrorLine(failure + "it is a library for " + MachineName(handOver.machine) +
                       ", which " + handOver.twinFileName + " registers, but '" +
                       Utf8FromWide(handOver.twinPath) + "' cannot be started: " +
                       SystemErrorText(handOver.startError, Utf8FromWide(handOver.twinPath)));
        break;
    case TwinHandOver::Result::OtherMachine:
        WriteErrorLine(failure + "it is a library for " + MachineName(handOver.machine) +
                       ", which neither comenrol.exe nor comenrol64.exe can load");
        break;
    case TwinHandOver::Result::NotForTheTwin: {
        // Wine fails a load with 126 for every one of these causes, so the text the search
        // finds is the one given, whatever the code says.
        const std::string cause =
            MayBeADependency(error) ? LoadFailureCause(path, load.search) : std::string();
        // Windows names the library as %1 in some of the system's texts ("%1 is not a valid
        // Win32 application."), Wine in others.
        WriteErrorLine(failure + (cause.empty()
                                      ? SystemErrorText(error, path)
                                      : cause + " (error " + std::to_string(error) + ")"));
        break;
    }
    }
    return RegistrationResult{RegistrationOutcome::LoadFailed};
}

struct FoundEntryPoint {
    const char* name;
    ServerCall call;
};

RegistrationOutcome CallAndReport(const std::string& path, const FoundEntryPoint& entryPoint,
                                  BridgeCall bridge, const RegistrationOptions& options) {
    GuardedCallResult result = CallUnderFaultGuard(entryPoint.call, bridge);
    if (result.faulted) {
        StandardOutput().WriteLine(result.message);
        return RegistrationOutcome::EntryPointFaulted;
    }
    if (result.status < 0) {
        // Servers that need COM fail this way; the system's own tool initialises it.
        const bool needsOle = result.status == CO_E_NOTINITIALIZED && !options.oleInitialized;
        WriteErrorLine("comenrol: " + std::string(entryPoint.name) + " of '" + path +
                       "' failed with status " + StatusText(result.status) +
                       (needsOle ? "; the server expects COM to be initialised: try /ole" : ""));
        return RegistrationOutcome::EntryPointFailed;
    }
    return RegistrationOutcome::Succeeded;
}

}  // namespace

RegistrationResult CallRegistrationEntry(const std::string& path,
                                         const std::vector<EntryPointCall>& calls,
                                         const RegistrationOptions& options) {
    // Never freed: the server stays loaded until the process ends, as servers expect.
    const ServerLoad load = LoadServer(path);
    if (load.module == nullptr) {
        return AfterFailedLoad(path, load);
    }
    HMODULE server = load.module;
    // Every entry point is found before any is called, so that a missing one changes nothing.
    std::vector<FoundEntryPoint> found;
    EntryPointKind kind = EntryPointKind::PerUser;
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
            WriteErrorLine(
                "comenrol: '" + path + "' " +
                (call.fallbackName != nullptr
                     ? "exports neither " + std::string(call.name) + " nor " + call.fallbackName
                     : "does not export " + std::string(call.name)));
            return RegistrationResult{RegistrationOutcome::EntryPointMissing};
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
    // Once for the run: the server has brought its runtime, or not, by the end of its load.
    const BridgeCall bridge = CppExceptionBridgeForLoadedServer();
    const GuardedCall call = [&]() {
        for (const FoundEntryPoint& entryPoint : found) {
            if (options.surroundings != nullptr) {
                options.surroundings->Entering(path, entryPoint.name);
            }
            const RegistrationOutcome outcome = CallAndReport(path, entryPoint, bridge, options);
            if (outcome != RegistrationOutcome::Succeeded) {
                return outcome;
            }
        }
        return RegistrationOutcome::Succeeded;
    };
    return RegistrationResult{
        options.surroundings != nullptr ? options.surroundings->Around(kind, call) : call()};
}
