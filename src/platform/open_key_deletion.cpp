#include "platform/open_key_deletion.h"

#include "platform/ntdll_function.h"

namespace {

// Looked up before main, not at the first call: the workers that take a capture's keys delete
// them at once (platform/worker_threads.h).
const auto deleteKey = NtdllFunction<NtStatus(NTAPI*)(HANDLE)>("NtDeleteKey");

}  // namespace

LSTATUS DeleteOpenKey(HKEY key) {
    if (deleteKey == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    const NtStatus status = deleteKey(key);
    return status == 0 ? ERROR_SUCCESS : ErrorOfNtStatus(status);
}
