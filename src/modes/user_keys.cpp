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

std::u16string OwnUserKeyName() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const UniqueHandle ownedToken(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    std::u16string name;
    wchar_t* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        name = Utf16FromWide(text);
        LocalFree(text);
    }
    return name;
}
