// A program built on the tool's own runtime services that faults in its own code on request,
// so the report of a fault that nothing catches can be seen from outside, as a user sees it.

#include "guard/startup.h"
#include "guard/unhandled_fault.h"
#include "platform/console_stream.h"
#include "platform/wide_command_line.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

int* volatile nullAddress = nullptr;
// More than the process's address space can give.
#if defined(_WIN64)
volatile std::size_t hugeSize = 0x7FFFFFFF0000;
#else
volatile std::size_t hugeSize = 0x7FFFFFF0;
#endif
char* volatile hugeBlock = nullptr;
// Past the end of a string, where substr raises the library's own out_of_range.
volatile std::size_t pastTheEnd = 1;

int Fault() {
    const std::vector<std::string> arguments = CommandLineArguments();
    const std::string action = arguments.empty() ? std::string() : arguments[0];
    StandardOutput().WriteLine("written before the fault");
    if (action == "access-violation") {
        *nullAddress = 1;
    } else if (action == "out-of-memory") {
        hugeBlock = new char[hugeSize];
    } else if (action == "tool-fault") {
        ReportUnhandledFault("probe fault", __builtin_return_address(0), "K\xC3\xA4se");
    } else if (action == "library-fault") {
        StandardOutput().WriteLine(action.substr(action.size() + pastTheEnd));
    } else if (action == "output-error") {
        // What was written stays; the lines after the handle is gone are the failure.
        StandardOutput().Flush();
        CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
        StandardOutput().WriteLine("lost");
        StandardOutput().WriteLine("lost too");
    }
    return 0;
}

}  // namespace

int main() {
    PrepareProcess();
    return RunReportingUnhandledFaults(Fault);
}
