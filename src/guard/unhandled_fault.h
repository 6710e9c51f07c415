#pragma once

#include <cstddef>
#include <cstdint>

// Writes the one line of the report, without its line end, into buffer and gives its length:
// the kind, the address, the module (empty when none) and the message. Allocates nothing.
std::size_t FormatUnhandledFaultReport(char* buffer, std::size_t capacity, const char* kind,
                                       std::uintptr_t address, const char* moduleFileName,
                                       const char* message) noexcept;

// Flushes standard output as far as it goes, writes the report on standard error and ends the
// process with the exit status of the tool's own failure. Allocates nothing, so it works when
// memory is exhausted.
[[noreturn]] void ReportUnhandledFault(const char* kind, const void* address,
                                       const char* message) noexcept;

// Routes structured exceptions that no handler takes to the report. The C++ runtime's faults,
// memory exhaustion among them, report where they happen (runtime_faults.cpp).
void InstallUnhandledFaultHandlers();

// Runs the program's body, then flushes standard output, and gives the body's exit status; a
// write to standard output that failed meanwhile goes to the report instead.
int RunReportingUnhandledFaults(int (*body)());
