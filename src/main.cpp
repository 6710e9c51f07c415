#include "command_line.h"
#include "console_stream.h"
#include "startup.h"
#include "unhandled_fault.h"

#include <exception>

int main() {
    PrepareProcess();
    try {
        int status = RunCommandLine();
        StandardOutput().Flush();
        return status;
    } catch (const ToolFault& fault) {
        ReportUnhandledFault(fault.Kind(), fault.Address(), fault.what());
    } catch (const OutOfMemory& fault) {
        ReportUnhandledFault("out of memory", fault.Address(), fault.what());
    } catch (const std::exception& fault) {
        ReportUnhandledFault("C++ exception", nullptr, fault.what());
    }
}
