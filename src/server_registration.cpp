#include "server_registration.h"

#include "console_stream.h"
#include "cxx_exception_bridge.h"
#include "error_stream.h"
#include "fault_guard.h"
#include "fault_message.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

RegistrationOutcome RegisterServerDll(const std::string& path, const RegistrationOptions& options) {
    return CallRegistrationEntry(path, "DllRegisterServerForUser", "DllRegisterServer", options);
}

RegistrationOutcome UnregisterServerDll(const std::string& path,
                                        const RegistrationOptions& options) {
    return CallRegistrationEntry(path, "DllUnregisterServerForUser", "DllUnregisterServer",
                                 options);
}

std::string StatusText(HRESULT status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
    std::string text = SystemMessage(static_cast<DWORD>(status));
    if (text.empty() && HRESULT_FACILITY(status) == FACILITY_WIN32) {
        text = SystemMessage(HRESULT_CODE(status));
    }
    return text.empty() ? std::string(number) : number + (": " + text);
}

RegistrationOutcome CallRegistrationEntry(const std::string& path, const char* firstName,
                                          const char* fallbackName,
                                          const RegistrationOptions& options) {
    // Never freed: the server stays loaded until the process ends, as servers expect.
    HMODULE server = LoadLibraryA(path.c_str());
    if (reinterpret_cast<std::uintptr_t>(server) <= 32) {
        DWORD error = GetLastError();
        WriteErrorLine("comenrol: cannot load '" + path + "': " + SystemErrorText(error));
        return RegistrationOutcome::LoadFailed;
    }
    const char* name = firstName;
    EntryPointKind kind = EntryPointKind::PerUser;
    FARPROC entry = GetProcAddress(server, firstName);
    if (entry == nullptr) {
        name = fallbackName;
        kind = EntryPointKind::MachineWide;
        entry = GetProcAddress(server, fallbackName);
    }
    if (entry == nullptr) {
        WriteErrorLine("comenrol: '" + path + "' exports neither " + firstName + " nor " +
                       fallbackName);
        return RegistrationOutcome::EntryPointMissing;
    }
    const GuardedCall call = [&]() {
        GuardedCallResult result = CallUnderFaultGuard(
            reinterpret_cast<RegistrationEntryPoint>(reinterpret_cast<void*>(entry)),
            CppExceptionBridgeForLoadedServer());
        if (result.faulted) {
            StandardOutput().WriteLine(result.message);
            return RegistrationOutcome::EntryPointFaulted;
        }
        if (result.status < 0) {
            // Servers that need COM fail this way; the system's own tool initialises it.
            const bool needsOle = result.status == CO_E_NOTINITIALIZED && !options.oleInitialized;
            WriteErrorLine(
                "comenrol: " + std::string(name) + " of '" + path + "' failed with status " +
                StatusText(result.status) +
                (needsOle ? "; the server expects COM to be initialised: try /ole" : ""));
            return RegistrationOutcome::EntryPointFailed;
        }
        return RegistrationOutcome::Succeeded;
    };
    return options.surroundings != nullptr ? options.surroundings->Around(kind, call) : call();
}
