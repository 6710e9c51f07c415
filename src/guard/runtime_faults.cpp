// The C++ runtime's own faults, the throws of the standard library and std::terminate, given
// the tool's report. Defining them here keeps the runtime's versions out of the program: those
// bring in the demangler of the verbose terminate handler and a second string type for the
// standard exceptions' messages, a third of the program, for faults the tool never expects.

#include "guard/unhandled_fault.h"

#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// What the library's logic_error and runtime_error families would carry: only what() is read.
class LibraryFault : public std::exception {
public:
    explicit LibraryFault(const char* message) noexcept {
        std::snprintf(message_, sizeof message_, "%s", message);
    }
    // The library's formats give sizes as %zu, which msvcrt.dll names %Iu.
    LibraryFault(const char* format, std::va_list arguments) noexcept {
        char msvcrtFormat[sizeof message_];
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
        std::vsnprintf(message_, sizeof message_, msvcrtFormat, arguments);
    }
    const char* what() const noexcept override { return message_; }

private:
    char message_[256];
};

}  // namespace

// The runtime's default terminate handler, which std::terminate calls.
void __gnu_cxx::__verbose_terminate_handler() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& fault) {
            ReportUnhandledFault("C++ exception", nullptr, fault.what());
        } catch (...) {
        }
    }
    ReportUnhandledFault("C++ exception", nullptr, "terminate called");
}

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_domain_error(const char* message) { throw LibraryFault(message); }
void __throw_invalid_argument(const char* message) { throw LibraryFault(message); }
void __throw_length_error(const char* message) { throw LibraryFault(message); }
void __throw_logic_error(const char* message) { throw LibraryFault(message); }
void __throw_out_of_range(const char* message) { throw LibraryFault(message); }
void __throw_overflow_error(const char* message) { throw LibraryFault(message); }
void __throw_range_error(const char* message) { throw LibraryFault(message); }
void __throw_runtime_error(const char* message) { throw LibraryFault(message); }
void __throw_underflow_error(const char* message) { throw LibraryFault(message); }

void __throw_out_of_range_fmt(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    LibraryFault fault(format, arguments);
    va_end(arguments);
    throw fault;
}

}  // namespace std
