// The least a program can do to register a server: load it, call one entry point, exit.
// bare_register dllname [entrypoint [dll ...]], the entry point DllRegisterServerForUser unless
// named; the DLLs after it are loaded first, to price a floor that has them too (msvcrt.dll, as
// comenrol has). No C runtime, so the process loads nothing but what it is told to and what the
// server itself needs.

#include "bare_command_line.h"

typedef HRESULT(WINAPI* RegistrationEntryPoint)(void);

void __cdecl BareRegisterStart(void) {
    char dll[MAX_PATH];
    char entryName[128] = "DllRegisterServerForUser";
    const char* arguments = TakeArgument(ArgumentsOfThisProcess(), dll, sizeof dll);
    if (*arguments != '\0') {
        arguments = TakeArgument(arguments, entryName, sizeof entryName);
    }
    if (dll[0] == '\0') {
        ExitProcess(2);
    }
    while (*arguments != '\0') {
        char preloaded[MAX_PATH];
        arguments = TakeArgument(arguments, preloaded, sizeof preloaded);
        if (LoadLibraryA(preloaded) == NULL) {
            ExitProcess(3);
        }
    }

    // As comenrol and regsvr32 load it: a full path's own folder supplies its dependencies.
    const int fullPath = (dll[0] != '\0' && dll[1] == ':' && dll[2] == '\\') ||
                         (dll[0] == '\\' && dll[1] == '\\');
    HMODULE server = fullPath ? LoadLibraryExA(dll, NULL, LOAD_WITH_ALTERED_SEARCH_PATH)
                              : LoadLibraryA(dll);
    if (server == NULL) {
        ExitProcess(3);
    }
    RegistrationEntryPoint entryPoint =
        (RegistrationEntryPoint)(void (*)(void))GetProcAddress(server, entryName);
    if (entryPoint == NULL) {
        ExitProcess(4);
    }
    ExitProcess(entryPoint() < 0 ? 5 : 0);
}
