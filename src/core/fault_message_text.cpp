#include "core/fault_message_text.h"

#include <cstdio>

const char* const UnknownCppExceptionMessage = "Unknown C++ exception";

namespace {

const char* FixedMessage(std::uint32_t code) {
    switch (code) {
    case FaultCode::IntegerDivideByZero:
        return "Division by zero";
    case FaultCode::IntegerOverflow:
        return "Integer overflow";
    case FaultCode::ArrayBoundsExceeded:
        return "Range check error";
    case FaultCode::FloatInexactResult:
    case FaultCode::FloatInvalidOperation:
    case FaultCode::FloatStackCheck:
        return "Invalid floating point operation";
    case FaultCode::FloatDivideByZero:
        return "Floating point division by zero";
    case FaultCode::FloatOverflow:
        return "Floating point overflow";
    case FaultCode::FloatDenormalOperand:
    case FaultCode::FloatUnderflow:
        return "Floating point underflow";
    case FaultCode::PrivilegedInstruction:
        return "Privileged instruction";
    case FaultCode::StackOverflow:
        return "Stack overflow";
    case FaultCode::ControlCExit:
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
        return FixedMessage(FaultCode::FloatInvalidOperation);
    }
    if (trapped & MxcsrZeroDivide) {
        return FixedMessage(FaultCode::FloatDivideByZero);
    }
    if (trapped & MxcsrOverflow) {
        return FixedMessage(FaultCode::FloatOverflow);
    }
    if (trapped & MxcsrUnderflow) {
        return FixedMessage(FaultCode::FloatUnderflow);
    }
    if (trapped & MxcsrDenormalOperand) {
        return FixedMessage(FaultCode::FloatDenormalOperand);
    }
    if (trapped & MxcsrPrecision) {
        return FixedMessage(FaultCode::FloatInexactResult);
    }
    return nullptr;
}

const char* MessageOfCode(const FaultRecord& record) {
    switch (record.code) {
    case FaultCode::FloatMultipleFaults:
    case FaultCode::FloatMultipleTraps:
        return MultipleTrapMessage(record.mxcsr);
    default:
        return FixedMessage(record.code);
    }
}

// A record may carry fewer words than a message reads; never look past its count.
std::uintptr_t InformationWord(const FaultRecord& record, std::uint32_t index) {
    return index < record.informationCount && index < MaximumInformationWords
               ? record.information[index]
               : 0;
}

const char* AccessKind(std::uintptr_t informationWord) {
    switch (informationWord) {
    case AccessKindWord::Read:
        return "Read";
    case AccessKindWord::Execute:
        return "Execute";
    default:
        return "Write";
    }
}

}  // namespace

void FormatFaultMessage(const FaultRecord& record, const char* moduleFileName, char* buffer,
                        std::size_t capacity) noexcept {
    if (record.code == FaultCode::AccessViolation) {
        unsigned long long faultingInstruction = record.address;
        const char* access = AccessKind(InformationWord(record, 0));
        unsigned long long accessedAddress = InformationWord(record, 1);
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
    } else if (record.code == FaultCode::UnimplementedFunction && record.stubLibrary[0] != '\0' &&
               record.stubFunction[0] != '\0') {
        std::snprintf(buffer, capacity,
                      "The server called '%s' of '%s', which '%s' does not export",
                      record.stubFunction, record.stubLibrary, record.stubLibrary);
    } else if (const char* fixed = MessageOfCode(record)) {
        std::snprintf(buffer, capacity, "%s", fixed);
    } else {
        std::snprintf(buffer, capacity, "External exception %lX",
                      static_cast<unsigned long>(record.code));
    }
}

std::string FaultMessage(const FaultRecord& record, const char* moduleFileName) {
    char text[FaultMessageCapacity];
    FormatFaultMessage(record, moduleFileName, text, sizeof text);
    return text;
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
