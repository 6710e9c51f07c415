#include "fault_message.h"

#include <cstdio>

const char* const UnknownCppExceptionMessage = "Unknown C++ exception";

FaultRecord FaultRecordFrom(const EXCEPTION_RECORD& record) {
    FaultRecord fault;
    fault.code = record.ExceptionCode;
    fault.address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    // A record may carry fewer words than a message reads; never look past its count.
    for (DWORD word = 0; word < 2 && word < record.NumberParameters; ++word) {
        fault.information[word] = record.ExceptionInformation[word];
    }
    return fault;
}

namespace {

const char* FixedMessage(DWORD code) {
    switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "Division by zero";
    case EXCEPTION_INT_OVERFLOW:
        return "Integer overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return "Range check error";
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK:
        return "Invalid floating point operation";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return "Floating point division by zero";
    case EXCEPTION_FLT_OVERFLOW:
        return "Floating point overflow";
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_UNDERFLOW:
        return "Floating point underflow";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "Privileged instruction";
    case EXCEPTION_STACK_OVERFLOW:
        return "Stack overflow";
    case STATUS_CONTROL_C_EXIT:
        return "Control-C hit";
    default:
        return nullptr;
    }
}

const char* AccessKind(std::uintptr_t informationWord) {
    switch (informationWord) {
    case EXCEPTION_READ_FAULT:
        return "Read";
    case EXCEPTION_EXECUTE_FAULT:
        return "Execute";
    default:
        return "Write";
    }
}

}  // namespace

void FormatFaultMessage(const FaultRecord& record, const char* moduleFileName, char* buffer,
                        std::size_t capacity) noexcept {
    if (record.code == EXCEPTION_ACCESS_VIOLATION) {
        unsigned faultingInstruction = static_cast<unsigned>(record.address);
        const char* access = AccessKind(record.information[0]);
        unsigned accessedAddress = static_cast<unsigned>(record.information[1]);
        if (*moduleFileName == '\0') {
            std::snprintf(buffer, capacity, "Access violation at address %08X. %s of address %08X",
                          faultingInstruction, access, accessedAddress);
        } else {
            std::snprintf(buffer, capacity,
                          "Access violation at address %08X in module '%s'. %s of address %08X",
                          faultingInstruction, FileNameWithoutDirectory(moduleFileName), access,
                          accessedAddress);
        }
    } else if (const char* fixed = FixedMessage(record.code)) {
        std::snprintf(buffer, capacity, "%s", fixed);
    } else {
        std::snprintf(buffer, capacity, "External exception %lX", record.code);
    }
}

std::string FaultMessage(const FaultRecord& record, const char* moduleFileName) {
    char text[FaultMessageCapacity];
    FormatFaultMessage(record, moduleFileName, text, sizeof text);
    return text;
}

void ModuleFileNameAt(std::uintptr_t address, char* name, DWORD capacity) noexcept {
    name[0] = '\0';
    MEMORY_BASIC_INFORMATION memory;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &memory, sizeof memory) == 0 ||
        memory.State != MEM_COMMIT) {
        return;
    }
    DWORD length = GetModuleFileNameA(static_cast<HMODULE>(memory.AllocationBase), name, capacity);
    name[length < capacity ? length : capacity - 1] = '\0';
}

const char* FileNameWithoutDirectory(const char* path) noexcept {
    const char* name = path;
    for (const char* character = path; *character != '\0'; ++character) {
        if (*character == '\\' || *character == ':') {
            name = character + 1;
        }
    }
    return name;
}
