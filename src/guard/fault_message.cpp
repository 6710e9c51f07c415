#include "guard/fault_message.h"

#include "core/utf8_text.h"

#include <cstdio>
#include <cstring>

// The pure table names the system's codes by their values; they must be the same.
static_assert(FaultCode::AccessViolation == EXCEPTION_ACCESS_VIOLATION);
static_assert(FaultCode::ArrayBoundsExceeded == EXCEPTION_ARRAY_BOUNDS_EXCEEDED);
static_assert(FaultCode::FloatDenormalOperand == EXCEPTION_FLT_DENORMAL_OPERAND);
static_assert(FaultCode::FloatDivideByZero == EXCEPTION_FLT_DIVIDE_BY_ZERO);
static_assert(FaultCode::FloatInexactResult == EXCEPTION_FLT_INEXACT_RESULT);
static_assert(FaultCode::FloatInvalidOperation == EXCEPTION_FLT_INVALID_OPERATION);
static_assert(FaultCode::FloatOverflow == EXCEPTION_FLT_OVERFLOW);
static_assert(FaultCode::FloatStackCheck == EXCEPTION_FLT_STACK_CHECK);
static_assert(FaultCode::FloatUnderflow == EXCEPTION_FLT_UNDERFLOW);
static_assert(FaultCode::IntegerDivideByZero == EXCEPTION_INT_DIVIDE_BY_ZERO);
static_assert(FaultCode::IntegerOverflow == EXCEPTION_INT_OVERFLOW);
static_assert(FaultCode::PrivilegedInstruction == EXCEPTION_PRIV_INSTRUCTION);
static_assert(FaultCode::StackOverflow == EXCEPTION_STACK_OVERFLOW);
static_assert(FaultCode::ControlCExit == STATUS_CONTROL_C_EXIT);
static_assert(FaultCode::FloatMultipleFaults == STATUS_FLOAT_MULTIPLE_FAULTS);
static_assert(FaultCode::FloatMultipleTraps == STATUS_FLOAT_MULTIPLE_TRAPS);
static_assert(AccessKindWord::Read == EXCEPTION_READ_FAULT);
static_assert(AccessKindWord::Execute == EXCEPTION_EXECUTE_FAULT);
static_assert(MaximumInformationWords == EXCEPTION_MAXIMUM_PARAMETERS);
static_assert(ModuleFileNameCapacity == 3 * MAX_PATH);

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

bool IsReadable(const MEMORY_BASIC_INFORMATION& memory) {
    constexpr DWORD Readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return memory.State == MEM_COMMIT && (memory.Protect & Readable) != 0 &&
           (memory.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

// Copies the zero-terminated text at address into name when every byte of it lies in readable
// memory and it fits; leaves name empty otherwise. Allocates nothing.
void CopyReadableText(std::uintptr_t address, char* name, std::size_t capacity) noexcept {
    name[0] = '\0';
    std::uintptr_t readableEnd = address;
    for (std::size_t index = 0; index < capacity; ++index) {
        const std::uintptr_t byte = address + index;
        if (byte >= readableEnd) {
            MEMORY_BASIC_INFORMATION memory;
            if (VirtualQuery(reinterpret_cast<const void*>(byte), &memory, sizeof memory) == 0 ||
                !IsReadable(memory)) {
                name[0] = '\0';
                return;
            }
            readableEnd = reinterpret_cast<std::uintptr_t>(memory.BaseAddress) + memory.RegionSize;
        }
        name[index] = *reinterpret_cast<const char*>(byte);
        if (name[index] == '\0') {
            return;
        }
    }
    name[0] = '\0';
}

// Wine passes an import by ordinal as the ordinal in place of the name's address.
void CopyFunctionName(std::uintptr_t word, char* name, std::size_t capacity) noexcept {
    if (word != 0 && word < 0x10000) {
        std::snprintf(name, capacity, "#%u", static_cast<unsigned>(word));
    } else {
        CopyReadableText(word, name, capacity);
    }
}

}  // namespace

FaultRecord FaultRecordFrom(const EXCEPTION_RECORD& record, const CONTEXT* context) {
    FaultRecord fault;
    fault.mxcsr = MxcsrOf(context);
    fault.code = record.ExceptionCode;
    fault.flags = record.ExceptionFlags;
    fault.address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    fault.informationCount = record.NumberParameters < MaximumInformationWords
                                 ? record.NumberParameters
                                 : MaximumInformationWords;
    for (std::uint32_t word = 0; word < fault.informationCount; ++word) {
        fault.information[word] = record.ExceptionInformation[word];
    }
    if (fault.code == FaultCode::UnimplementedFunction && record.NumberParameters >= 2) {
        CopyReadableText(record.ExceptionInformation[0], fault.stubLibrary, StubNameCapacity);
        CopyFunctionName(record.ExceptionInformation[1], fault.stubFunction, StubNameCapacity);
    }
    return fault;
}

void ModuleFileNameAt(std::uintptr_t address, char* name, DWORD capacity) noexcept {
    name[0] = '\0';
    MEMORY_BASIC_INFORMATION memory;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &memory, sizeof memory) == 0 ||
        memory.State != MEM_COMMIT) {
        return;
    }
    wchar_t wide[MAX_PATH];
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(memory.AllocationBase), wide,
                                            MAX_PATH);
    char16_t units[MAX_PATH];
    for (DWORD unit = 0; unit < length; ++unit) {
        units[unit] = wide[unit];
    }
    name[Utf8FromUtf16(units, length, name, capacity - 1)] = '\0';
}
