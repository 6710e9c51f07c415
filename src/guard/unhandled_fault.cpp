#include "guard/unhandled_fault.h"

#include "core/exit_status.h"
#include "core/shown_name.h"
#include "guard/fault_message.h"
#include "platform/console_stream.h"
#include "platform/error_stream.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// A report put together in its buffer, cut at its capacity, allocating nothing: a guard of its
// own has only the stack it faulted on.
class ReportText {
public:
    ReportText(char* buffer, std::size_t capacity) noexcept
        : buffer_(buffer), capacity_(capacity), full_(capacity == 0) {
        if (!full_) {
            buffer_[0] = '\0';
        }
    }

    void Add(const char* text) noexcept { Add(text, false); }
    // The module's name and the message come from the server or the system: shown as every line
    // shows a name.
    void AddName(const char* name) noexcept { Add(name, true); }
    std::size_t Length() const noexcept { return length_; }

private:
    void Add(const char* text, bool name) noexcept {
        if (full_) {
            return;
        }
        const std::size_t room = capacity_ - length_;
        if (name) {
            const ShownInto shown = ShowNameInto(text, std::strlen(text), buffer_ + length_, room);
            length_ += shown.length;
            full_ = !shown.whole;
            return;
        }
        const int written = std::snprintf(buffer_ + length_, room, "%s", text);
        const std::size_t added = written < 0 ? 0 : static_cast<std::size_t>(written);
        full_ = added >= room;
        length_ += full_ ? room - 1 : added;
    }

    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool full_;
};

}  // namespace

std::size_t FormatUnhandledFaultReport(char* buffer, std::size_t capacity, const char* kind,
                                       std::uintptr_t address, const char* moduleFileName,
                                       const char* message) noexcept {
    const char* module = FileNameWithoutDirectory(moduleFileName);
    char where[64];
    std::snprintf(where, sizeof where, " at address %0*llX", AddressDigits,
                  static_cast<unsigned long long>(address));
    ReportText report(buffer, capacity);
    report.Add("comenrol: unhandled fault: ");
    report.Add(kind);
    report.Add(where);
    if (*module != '\0') {
        report.Add(" in module '");
        report.AddName(module);
        report.Add("'");
    }
    report.Add(": ");
    report.AddName(message);
    return report.Length();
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

}  // namespace

void ReportUnhandledFault(const char* kind, const void* address, const char* message) noexcept {
    StandardOutput().Flush();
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
}

int RunReportingUnhandledFaults(int (*body)()) {
    const int status = body();
    ConsoleTextStream& output = StandardOutput();
    if (!output.Flush()) {
        ReportUnhandledFault("output error", output.FailureAddress(),
                             output.FailureMessage().c_str());
    }
    return status;
}
