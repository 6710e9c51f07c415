#pragma once

// A function of ntdll, which every process has loaded, looked up rather than imported so that
// the tool imports nothing beyond kernel32, advapi32 and msvcrt.

#include <windows.h>

// Null when ntdll does not export it.
template <typename Function>
Function NtdllFunction(const char* name) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr ? nullptr
                            : reinterpret_cast<Function>(
                                  reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

using NtStatus = LONG;

// Looked up before main, so that threads beside the main one may convert too.
inline const auto ntStatusToError =
    NtdllFunction<ULONG(WINAPI*)(NtStatus)>("RtlNtStatusToDosError");

// The Win32 error of an NTSTATUS, or ERROR_GEN_FAILURE when ntdll cannot say.
inline LSTATUS ErrorOfNtStatus(NtStatus status) {
    return ntStatusToError != nullptr ? static_cast<LSTATUS>(ntStatusToError(status))
                                      : ERROR_GEN_FAILURE;
}
