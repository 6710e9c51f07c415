#include "command_line.h"
#include "console_stream.h"
#include "startup.h"
#include "unhandled_fault.h"

namespace {

int RunTool() {
    int status = RunCommandLine();
    StandardOutput().Flush();
    return status;
}

}  // namespace

int main() {
    PrepareProcess();
    return RunReportingUnhandledFaults(RunTool);
}
