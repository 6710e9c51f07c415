#include "modes/run_containment.h"

#include "modes/user_key_opening.h"
#include "platform/replaced_imports.h"
#include "platform/unique_handle.h"

#include <algorithm>

namespace {

// The replacements are plain functions, so what they need lives here for the run.
struct Run {
    std::vector<PredefinedKeyTarget> table;
    RunEnd end;
    // Roots the tool does not redirect that the server mapped itself, unmapped at the end.
    std::vector<HKEY> mappedByServer;
    std::string entryPoint;
    UserKeyOpening userKeys;
};
// Not static objects: a server's exit() destroys those before it ends the process.
Run* run = nullptr;
ReplacedImports* imports = nullptr;

// What GetProcAddress handed out stays with the server after the run, when these pass the
// calls on unchanged.
HKEY ToolTargetFor(HKEY predefined) {
    if (run == nullptr) {
        return nullptr;
    }
    for (const PredefinedKeyTarget& redirection : run->table) {
        if (redirection.predefined == predefined) {
            return redirection.target;
        }
    }
    return nullptr;
}

// A root mapped to a key the server opened while the tool's redirection held stays inside it;
// a root unmapped goes back to the tool's mapping, not to the real root.
LSTATUS WINAPI ComposedOverridePredefKey(HKEY predefined, HKEY key) {
    if (const HKEY target = ToolTargetFor(predefined)) {
        return RegOverridePredefKey(predefined, key != nullptr ? key : target);
    }
    const LSTATUS status = RegOverridePredefKey(predefined, key);
    if (status == ERROR_SUCCESS && key != nullptr && run != nullptr &&
        std::find(run->mappedByServer.begin(), run->mappedByServer.end(), predefined) ==
            run->mappedByServer.end()) {
        run->mappedByServer.push_back(predefined);
    }
    return status;
}

LSTATUS WINAPI ServerOpenCurrentUser(REGSAM access, HKEY* result) {
    if (run == nullptr) {
        return RegOpenCurrentUser(access, result);
    }
    // The user the thread impersonates, or else the process's.
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return static_cast<LSTATUS>(GetLastError());
    }
    const UniqueHandle ownedToken(token);
    return run->userKeys.Open(token, false, access, result);
}

LSTATUS WINAPI ServerOpenUserClassesRoot(HANDLE token, DWORD options, REGSAM access,
                                         HKEY* result) {
    if (run == nullptr) {
        return RegOpenUserClassesRoot(token, options, access, result);
    }
    return run->userKeys.Open(token, true, access, result);
}

[[noreturn]] void EndProcessForTheServer() {
    const UINT status = run->end.report(ReportLine{"the server ended the process during " +
                                                       run->entryPoint + " of '" + run->end.path +
                                                       "'; " + run->end.lost,
                                                   std::nullopt,
                                                   {}});
    run->end.cleanUp();
    ExitProcess(status);
}

void WINAPI ServerExitProcess(UINT status) {
    if (run == nullptr) {
        ExitProcess(status);
    }
    EndProcessForTheServer();
}

BOOL WINAPI ServerTerminateProcess(HANDLE process, UINT status) {
    if (run != nullptr &&
        (process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId())) {
        EndProcessForTheServer();
    }
    return TerminateProcess(process, status);
}

template <typename Function>
FARPROC AsProcedure(Function function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

}  // namespace

RunContainment::RunContainment(std::vector<PredefinedKeyTarget> table, RunEnd end) {
    run = new Run{std::move(table), std::move(end), {}, {}, {}};
    // Wine's advapi32 and kernel32 export these as stubs of their own in front of kernelbase's,
    // where Windows forwards them to kernelbase: a server may hold any of the addresses, so all
    // are taken over, and the exporting modules keep theirs, through which the tool's calls go.
    imports = new ReplacedImports(std::vector<ImportReplacement>{
        {"RegOverridePredefKey", {"advapi32.dll", "kernelbase.dll"},
         AsProcedure(ComposedOverridePredefKey)},
        {"RegOpenCurrentUser", {"advapi32.dll", "kernel32.dll", "kernelbase.dll"},
         AsProcedure(ServerOpenCurrentUser)},
        {"RegOpenUserClassesRoot", {"advapi32.dll", "kernel32.dll", "kernelbase.dll"},
         AsProcedure(ServerOpenUserClassesRoot)},
        {"ExitProcess", {"kernel32.dll", "kernelbase.dll"}, AsProcedure(ServerExitProcess)},
        {"TerminateProcess", {"kernel32.dll", "kernelbase.dll"},
         AsProcedure(ServerTerminateProcess)},
    });
}

RunContainment::~RunContainment() {
    delete imports;
    imports = nullptr;
    for (const HKEY predefined : run->mappedByServer) {
        RegOverridePredefKey(predefined, nullptr);
    }
    delete run;
    run = nullptr;
}

void NoteEntryPoint(const char* entryPoint) {
    if (run != nullptr) {
        run->entryPoint = entryPoint;
    }
}
