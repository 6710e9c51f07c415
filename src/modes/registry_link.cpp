#include "modes/registry_link.h"

#include "platform/ntdll_function.h"
#include "platform/open_key_deletion.h"

#include <vector>

namespace {

const NtStatus StatusBufferOverflow = static_cast<NtStatus>(0x80000005);
const NtStatus StatusBufferTooSmall = static_cast<NtStatus>(0xC0000023);
// KeyNameInformation of KEY_INFORMATION_CLASS: a ULONG length in bytes, then the name.
const ULONG KeyNameInformation = 3;

}  // namespace

LSTATUS RegistryKeyKernelName(HKEY key, std::wstring& name) {
    const auto queryKey =
        NtdllFunction<NtStatus(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*)>("NtQueryKey");
    if (queryKey == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    std::vector<ULONG> buffer(128);
    ULONG needed = 0;
    NtStatus status = queryKey(key, KeyNameInformation, buffer.data(),
                               static_cast<ULONG>(buffer.size() * sizeof(ULONG)), &needed);
    if (status == StatusBufferOverflow || status == StatusBufferTooSmall) {
        buffer.resize(needed / sizeof(ULONG) + 1);
        status = queryKey(key, KeyNameInformation, buffer.data(),
                          static_cast<ULONG>(buffer.size() * sizeof(ULONG)), &needed);
    }
    if (status != 0) {
        return ErrorOfNtStatus(status);
    }
    name.assign(reinterpret_cast<const wchar_t*>(buffer.data() + 1), buffer[0] / sizeof(wchar_t));
    return ERROR_SUCCESS;
}

RegistryLink::RegistryLink(HKEY parent, const wchar_t* name, const std::wstring& target)
    : status_(RegCreateKeyExW(
          parent, name, 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
          KEY_SET_VALUE | KEY_CREATE_LINK | DELETE, nullptr, link_.Receive(), nullptr)) {
    if (status_ == ERROR_SUCCESS) {
        // The kernel takes the name without a terminating zero.
        status_ = RegSetValueExW(link_.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                                 reinterpret_cast<const BYTE*>(target.data()),
                                 static_cast<DWORD>(target.size() * sizeof(wchar_t)));
        if (status_ != ERROR_SUCCESS) {
            Remove();
        }
    }
}

RegistryLink::~RegistryLink() { Remove(); }

LSTATUS RegistryLink::Remove() {
    if (link_.Get() == nullptr) {
        return ERROR_SUCCESS;
    }
    // RegDeleteKey would open the name again, and so the link's target.
    const LSTATUS status = DeleteOpenKey(link_.Get());
    if (status != ERROR_SUCCESS && status != ERROR_KEY_DELETED) {
        return status;
    }
    link_ = OwnedRegistryKey();
    return ERROR_SUCCESS;
}
