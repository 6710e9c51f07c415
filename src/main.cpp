#include "command_line.h"
#include "guard/startup.h"
#include "guard/unhandled_fault.h"

int main() {
    PrepareProcess();
    return RunReportingUnhandledFaults(RunCommandLine);
}
