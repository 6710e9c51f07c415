#include "modes/user_keys.h"

#include "modes/registry_access.h"
#include "platform/unique_handle.h"

#include <sddl.h>

#include <memory>

LSTATUS OpenUserClasses(OwnedRegistryKey& classes) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, classes.Receive(),
                           nullptr);
}

LSTATUS UserKeyNameOf(HANDLE token, std::u16string& name) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return static_cast<LSTATUS>(GetLastError());
    }
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    wchar_t* text = nullptr;
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        return static_cast<LSTATUS>(GetLastError());
    }
    name = Utf16FromWide(text);
    LocalFree(text);
    return ERROR_SUCCESS;
}

std::u16string OwnUserKeyName() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const UniqueHandle ownedToken(token);
    std::u16string name;
    return UserKeyNameOf(token, name) == ERROR_SUCCESS ? name : std::u16string();
}
