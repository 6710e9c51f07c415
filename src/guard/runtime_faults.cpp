// The C++ runtime's own faults, given the tool's report: memory exhaustion and the throws of the
// standard library. The tool is built without C++ exceptions, its own failures being values, so
// each of these ends the process where it happens, as a structured exception in the tool's own
// code does; a later run removes the scratch keys it leaves (modes/scratch_key.h). Defining them
// here also keeps the runtime's versions, their exception classes and the unwinder out.

#include "guard/unhandled_fault.h"

#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void ReportLibraryFault(const char* message, const void* address) {
    ReportUnhandledFault("C++ library fault", address, message);
}

[[noreturn]] void ReportOutOfMemory(const void* address) {
    ReportUnhandledFault("out of memory", address, "Out of memory");
}

void* Allocate(std::size_t size, const void* caller) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    ReportOutOfMemory(caller);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace std {

void __throw_bad_alloc() { ReportOutOfMemory(__builtin_return_address(0)); }
void __throw_bad_array_new_length() {
    ReportLibraryFault("bad array new length", __builtin_return_address(0));
}
void __throw_bad_cast() { ReportLibraryFault("bad cast", __builtin_return_address(0)); }
void __throw_bad_exception() { ReportLibraryFault("bad exception", __builtin_return_address(0)); }
void __throw_bad_typeid() { ReportLibraryFault("bad typeid", __builtin_return_address(0)); }
void __throw_bad_function_call() {
    ReportLibraryFault("bad function call", __builtin_return_address(0));
}
void __throw_domain_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_invalid_argument(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_length_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_logic_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_out_of_range(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_overflow_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_range_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_runtime_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}
void __throw_underflow_error(const char* message) {
    ReportLibraryFault(message, __builtin_return_address(0));
}

// The library's formats give sizes as %zu, which msvcrt.dll names %Iu.
void __throw_out_of_range_fmt(const char* format, ...) {
    char msvcrtFormat[256];
    std::size_t length = 0;
    for (const char* next = format; *next != '\0' && length + 2 < sizeof msvcrtFormat; ++next) {
        if (next[0] == '%' && next[1] == 'z') {
            msvcrtFormat[length++] = '%';
            msvcrtFormat[length++] = 'I';
            ++next;
        } else {
            msvcrtFormat[length++] = *next;
        }
    }
    msvcrtFormat[length] = '\0';
    char message[256];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, msvcrtFormat, arguments);
    va_end(arguments);
    ReportLibraryFault(message, __builtin_return_address(0));
}

}  // namespace std
