// The least a program can do to register a server: load it, call one entry point, exit.
// bare_register dllname [entrypoint], the entry point DllRegisterServerForUser unless named.
// No C runtime, so the process loads nothing but what the server itself needs.

#include "bare_command_line.h"

typedef HRESULT(WINAPI* RegistrationEntryPoint)(void);

void __cdecl BareRegisterStart(void) {
    char dll[MAX_PATH];
    char entryName[128] = "DllRegisterServerForUser";
    const char* arguments = TakeArgument(ArgumentsOfThisProcess(), dll, sizeof dll);
    if (*arguments != '\0') {
        TakeArgument(arguments, entryName, sizeof entryName);
    }
    if (dll[0] == '\0') {
        ExitProcess(2);
    }

    HMODULE server = LoadLibraryA(dll);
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
