#include "guard/unhandled_fault.h"

#include "core/exit_status.h"
#include "core/shown_name.h"
#include "guard/fault_message.h"
#include "platform/console_stream.h"
#include "platform/error_stream.h"
#include "platform/tool_fault.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

std::size_t FormatUnhandledFaultReport(char* buffer, std::size_t capacity, const char* kind,
                                       std::uintptr_t address, const char* moduleFileName,
                                       const char* message) noexcept {
    char module[ModuleFileNameCapacity];
    const char* const name = FileNameWithoutDirectory(moduleFileName);
    ShowNameInto(name, std::strlen(name), module, sizeof module);
    unsigned long long printedAddress = address;
    int length =
        module[0] != '\0'
            ? std::snprintf(buffer, capacity,
                            "comenrol: unhandled fault: %s at address %0*llX in module '%s': %s",
                            kind, AddressDigits, printedAddress, module, message)
            : std::snprintf(buffer, capacity, "comenrol: unhandled fault: %s at address %0*llX: %s",
                            kind, AddressDigits, printedAddress, message);
    if (length < 0) {
        return 0;
    }
    return static_cast<std::size_t>(length) < capacity ? static_cast<std::size_t>(length)
                                                       : capacity - 1;
}

namespace {

LONG WINAPI ReportStructuredException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    FaultRecord fault = FaultRecordFrom(record, exception->ContextRecord);
    char module[ModuleFileNameCapacity];
    ModuleFileNameAt(fault.address, module, sizeof module);
    char message[FaultMessageCapacity];
    FormatFaultMessage(fault, module, message, sizeof message);
    ReportUnhandledFault("structured exception", record.ExceptionAddress, message);
}

void ThrowOutOfMemory() { throw OutOfMemory(__builtin_return_address(0)); }

}  // namespace

void ReportUnhandledFault(const char* kind, const void* address, const char* message) noexcept {
    StandardOutput().FlushQuietly();
    char module[ModuleFileNameCapacity];
    ModuleFileNameAt(reinterpret_cast<std::uintptr_t>(address), module, sizeof module);
    char report[1024];
    std::size_t length = FormatUnhandledFaultReport(
        report, sizeof report, kind, reinterpret_cast<std::uintptr_t>(address), module, message);
    WriteErrorLine(report, length);
    ExitProcess(ExitStatusNumber(ExitStatus::ToolFailed));
}

void InstallUnhandledFaultHandlers() {
    SetUnhandledExceptionFilter(ReportStructuredException);
    std::set_new_handler(ThrowOutOfMemory);
}

int RunReportingUnhandledFaults(int (*body)()) {
    try {
        int status = body();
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
