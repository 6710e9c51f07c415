#include "guard/fault_message.h"

#include "core/utf8_text.h"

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
