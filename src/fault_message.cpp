#include "fault_message.h"

#include <cstdio>
#include <cstring>

const char* const UnknownCppExceptionMessage = "Unknown C++ exception";

namespace {

std::uint32_t MxcsrOf(const CONTEXT* context) {
    if (context == nullptr) {
        return 0;
    }
#if defined(_WIN64)
    return (context->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT
               ? context->MxCsr
               : 0;
#else
    // The x86 context keeps the SSE state as an FXSAVE image, MXCSR at its offset 24.
    if ((context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS) {
        return 0;
    }
    std::uint32_t mxcsr;
    std::memcpy(&mxcsr, context->ExtendedRegisters + 24, sizeof mxcsr);
    return mxcsr;
#endif
}

}  // namespace

FaultRecord FaultRecordFrom(const EXCEPTION_RECORD& record, const CONTEXT* context) {
    FaultRecord fault;
    fault.mxcsr = MxcsrOf(context);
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

// The MXCSR flags a fault leaves raised, in the order in which one of several is named.
constexpr std::uint32_t MxcsrInvalidOperation = 0x01;
constexpr std::uint32_t MxcsrDenormalOperand = 0x02;
constexpr std::uint32_t MxcsrZeroDivide = 0x04;
constexpr std::uint32_t MxcsrOverflow = 0x08;
constexpr std::uint32_t MxcsrUnderflow = 0x10;
constexpr std::uint32_t MxcsrPrecision = 0x20;
constexpr int MxcsrMaskShift = 7;

// Windows may report SSE faults as one of two multiple-trap codes; the raised flags whose
// exceptions are unmasked say which fault it was, and it gets that fault's message.
const char* MultipleTrapMessage(std::uint32_t mxcsr) {
    std::uint32_t trapped = mxcsr & ~(mxcsr >> MxcsrMaskShift) & 0x3F;
    if (trapped & MxcsrInvalidOperation) {
        return FixedMessage(EXCEPTION_FLT_INVALID_OPERATION);
    }
    if (trapped & MxcsrZeroDivide) {
        return FixedMessage(EXCEPTION_FLT_DIVIDE_BY_ZERO);
    }
    if (trapped & MxcsrOverflow) {
        return FixedMessage(EXCEPTION_FLT_OVERFLOW);
    }
    if (trapped & MxcsrUnderflow) {
        return FixedMessage(EXCEPTION_FLT_UNDERFLOW);
    }
    if (trapped & MxcsrDenormalOperand) {
        return FixedMessage(EXCEPTION_FLT_DENORMAL_OPERAND);
    }
    if (trapped & MxcsrPrecision) {
        return FixedMessage(EXCEPTION_FLT_INEXACT_RESULT);
    }
    return nullptr;
}

const char* MessageOfCode(const FaultRecord& record) {
    switch (record.code) {
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS:
        return MultipleTrapMessage(record.mxcsr);
    default:
        return FixedMessage(record.code);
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
        unsigned long long faultingInstruction = record.address;
        const char* access = AccessKind(record.information[0]);
        unsigned long long accessedAddress = record.information[1];
        if (*moduleFileName == '\0') {
            std::snprintf(buffer, capacity,
                          "Access violation at address %0*llX. %s of address %0*llX", AddressDigits,
                          faultingInstruction, access, AddressDigits, accessedAddress);
        } else {
            std::snprintf(buffer, capacity,
                          "Access violation at address %0*llX in module '%s'. %s of address %0*llX",
                          AddressDigits, faultingInstruction,
                          FileNameWithoutDirectory(moduleFileName), access, AddressDigits,
                          accessedAddress);
        }
    } else if (const char* fixed = MessageOfCode(record)) {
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
