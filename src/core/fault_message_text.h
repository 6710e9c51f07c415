#pragma once

// The message texts of processor and operating-system faults, made from a plain copy of the
// exception record. Pure: no Windows types, so the table can be tested and fuzzed natively.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// The codes the messages name, as the system defines them.
namespace FaultCode {
constexpr std::uint32_t AccessViolation = 0xC0000005;
constexpr std::uint32_t ArrayBoundsExceeded = 0xC000008C;
constexpr std::uint32_t FloatDenormalOperand = 0xC000008D;
constexpr std::uint32_t FloatDivideByZero = 0xC000008E;
constexpr std::uint32_t FloatInexactResult = 0xC000008F;
constexpr std::uint32_t FloatInvalidOperation = 0xC0000090;
constexpr std::uint32_t FloatOverflow = 0xC0000091;
constexpr std::uint32_t FloatStackCheck = 0xC0000092;
constexpr std::uint32_t FloatUnderflow = 0xC0000093;
constexpr std::uint32_t IntegerDivideByZero = 0xC0000094;
constexpr std::uint32_t IntegerOverflow = 0xC0000095;
constexpr std::uint32_t PrivilegedInstruction = 0xC0000096;
constexpr std::uint32_t StackOverflow = 0xC00000FD;
constexpr std::uint32_t ControlCExit = 0xC000013A;
constexpr std::uint32_t FloatMultipleFaults = 0xC00002B4;
constexpr std::uint32_t FloatMultipleTraps = 0xC00002B5;
// Wine binds an import its DLL lacks to a stub that raises this when called, with the DLL's and
// the function's names as the record's two words.
constexpr std::uint32_t UnimplementedFunction = 0x80000100;
}  // namespace FaultCode

// The first information word of an access violation.
namespace AccessKindWord {
constexpr std::uintptr_t Read = 0;
constexpr std::uintptr_t Execute = 8;
}  // namespace AccessKindWord

// As many information words as an exception record holds.
constexpr std::size_t MaximumInformationWords = 15;

// The longest DLL or function name of an unimplemented function that a message gives.
constexpr std::size_t StubNameCapacity = 128;

// What a message needs of an exception record. Words at informationCount and beyond are not
// the record's and read as 0.
struct FaultRecord {
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uintptr_t address = 0;
    std::uint32_t informationCount = 0;
    std::uintptr_t information[MaximumInformationWords] = {};
    // The SSE control and status register at the fault: a multiple-trap code says only through
    // its flags which fault it was.
    std::uint32_t mxcsr = 0;
    // Of an unimplemented function: the names its two words point at, copied when they are
    // readable text ("#12" for an import by ordinal); empty otherwise.
    char stubLibrary[StubNameCapacity] = {};
    char stubFunction[StubNameCapacity] = {};
};

// Addresses are written as %p of the build's pointers: 8 or 16 upper-case hexadecimal digits.
constexpr int AddressDigits = 2 * sizeof(void*);

// The message of a processor or operating-system exception. moduleFileName is the full name of
// the module holding the faulting instruction, in UTF-8, empty when it lies in no module.
std::string FaultMessage(const FaultRecord& record, const char* moduleFileName);

// The same into buffer, cut to its capacity, allocating nothing.
void FormatFaultMessage(const FaultRecord& record, const char* moduleFileName, char* buffer,
                        std::size_t capacity) noexcept;

// The longest module file name a message is made for, in bytes: the system's MAX_PATH of UTF-16
// code units, each at most three bytes in UTF-8.
constexpr std::size_t ModuleFileNameCapacity = 3 * 260;

// Room for any message: the longest is an access violation's, 62 characters of fixed text, two
// addresses and a module file name, or an unimplemented function's, 48 and three names.
constexpr std::size_t FaultMessageCapacity =
    std::max(64 + 2 * AddressDigits + ModuleFileNameCapacity, 48 + 3 * StubNameCapacity);

// The part of path after its last backslash or colon.
const char* FileNameWithoutDirectory(const char* path) noexcept;

extern const char* const UnknownCppExceptionMessage;
