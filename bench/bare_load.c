// Loads the DLLs named on its command line and exits, to price loading them apart from any
// work. With no arguments it is the cost of an empty process. No C runtime. Each is loaded as
// comenrol loads a server given by its full path, its own folder supplying its dependencies.

#include "bare_command_line.h"

void __cdecl BareLoadStart(void) {
    const char* arguments = ArgumentsOfThisProcess();
    while (*arguments != '\0') {
        char dll[MAX_PATH];
        arguments = TakeArgument(arguments, dll, sizeof dll);
        if (LoadLibraryExA(dll, NULL, LOAD_WITH_ALTERED_SEARCH_PATH) == NULL) {
            ExitProcess(3);
        }
    }
    ExitProcess(0);
}
