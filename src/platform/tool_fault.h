#pragma once

#include <exception>
#include <new>
#include <string>

// A fault of the tool's own, raised as a C++ exception and ending the process through the
// unhandled-fault report.
// Not a std::runtime_error: that holds its message in the runtime's second string type, whose
// code would come into the program with it.
class ToolFault : public std::exception {
public:
    ToolFault(const char* kind, const std::string& message, const void* address);
    const char* what() const noexcept override { return message_.c_str(); }
    const char* Kind() const noexcept { return kind_; }
    const void* Address() const noexcept { return address_; }

private:
    std::string message_;
    const char* kind_;
    const void* address_;
};

// Memory exhaustion, raised by the new handler with the address of the allocation.
class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(const void* address) noexcept : address_(address) {}
    const char* what() const noexcept override { return "Out of memory"; }
    const void* Address() const noexcept { return address_; }

private:
    const void* address_;
};
