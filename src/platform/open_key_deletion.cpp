#include "platform/open_key_deletion.h"

namespace {

using NtStatus = LONG;
using DeleteKeyProcedure = NtStatus(NTAPI*)(HANDLE key);
using ErrorOfStatusProcedure = ULONG(NTAPI*)(NtStatus status);

// From ntdll, which every process has loaded, looked up rather than imported so that the tool
// imports nothing beyond kernel32, advapi32 and msvcrt.
template <typename Procedure>
Procedure NativeProcedure(const char* name) {
    const HMODULE native = GetModuleHandleA("ntdll.dll");
    return native == nullptr ? nullptr
                             : reinterpret_cast<Procedure>(
                                   reinterpret_cast<void*>(GetProcAddress(native, name)));
}

}  // namespace

LSTATUS DeleteOpenKey(HKEY key) {
    static const auto deleteKey = NativeProcedure<DeleteKeyProcedure>("NtDeleteKey");
    static const auto errorOfStatus =
        NativeProcedure<ErrorOfStatusProcedure>("RtlNtStatusToDosError");
    if (deleteKey == nullptr || errorOfStatus == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    const NtStatus status = deleteKey(key);
    return status == 0 ? ERROR_SUCCESS : static_cast<LSTATUS>(errorOfStatus(status));
}
