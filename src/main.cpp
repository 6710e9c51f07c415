#include "command_line.h"
#include "startup.h"
#include "unhandled_fault.h"

int main() {
    PrepareProcess();
    return RunReportingUnhandledFaults(RunCommandLine);
}
