#include "platform/open_key_deletion.h"

#include "platform/ntdll_function.h"

LSTATUS DeleteOpenKey(HKEY key) {
    static const auto deleteKey = NtdllFunction<NtStatus(NTAPI*)(HANDLE)>("NtDeleteKey");
    if (deleteKey == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    const NtStatus status = deleteKey(key);
    return status == 0 ? ERROR_SUCCESS : ErrorOfNtStatus(status);
}
