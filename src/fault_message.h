#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The parts of an exception record that a message needs. Information words the record does
// not carry read as 0.
struct FaultRecord {
    DWORD code = 0;
    std::uintptr_t address = 0;
    std::uintptr_t information[2] = {0, 0};
    // The SSE control and status register at the fault: a multiple-trap code says only through
    // its flags which fault it was.
    std::uint32_t mxcsr = 0;
};

// context may be null, or lack the SSE state; the register then reads as 0.
FaultRecord FaultRecordFrom(const EXCEPTION_RECORD& record, const CONTEXT* context = nullptr);

// Addresses are written as %p of the build's pointers: 8 or 16 upper-case hexadecimal digits.
constexpr int AddressDigits = 2 * sizeof(void*);

// The message of a processor or operating-system exception. moduleFileName is the full name of
// the module holding the faulting instruction, empty when it lies in no module.
std::string FaultMessage(const FaultRecord& record, const char* moduleFileName);

// The same into buffer, cut to its capacity, allocating nothing.
void FormatFaultMessage(const FaultRecord& record, const char* moduleFileName, char* buffer,
                        std::size_t capacity) noexcept;

// Room for any message: the fixed texts and a module file name.
constexpr std::size_t FaultMessageCapacity = 64 + MAX_PATH;

// Writes the file name of the module whose image holds the address into name, empty when the
// address lies in no module. Allocates nothing.
void ModuleFileNameAt(std::uintptr_t address, char* name, DWORD capacity) noexcept;

// The part of path after its last backslash or colon.
const char* FileNameWithoutDirectory(const char* path) noexcept;

extern const char* const UnknownCppExceptionMessage;
