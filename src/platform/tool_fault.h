#pragma once

#include <new>
#include <stdexcept>
#include <string>

// A fault of the tool's own, raised as a C++ exception and ending the process through the
// unhandled-fault report.
class ToolFault : public std::runtime_error {
public:
    ToolFault(const char* kind, const std::string& message, const void* address);
    const char* Kind() const noexcept { return kind_; }
    const void* Address() const noexcept { return address_; }

private:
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
