#include "registry_links.h"

#include "platform/owned_registry_key.h"

#include <sddl.h>

#include <vector>

std::wstring KernelNameOfTheUsersKey(const std::wstring& key) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::wstring();
    }
    std::vector<BYTE> user(256);
    DWORD size = 0;
    const BOOL queried = GetTokenInformation(token, TokenUser, user.data(),
                                             static_cast<DWORD>(user.size()), &size);
    CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!queried ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        return std::wstring();
    }
    std::wstring name = L"\\Registry\\User\\" + std::wstring(sid);
    LocalFree(sid);
    return key.empty() ? name : name + L"\\" + key;
}

bool MakeLink(HKEY parent, const std::wstring& name, const std::wstring& target) {
    OwnedRegistryKey link;
    return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                           KEY_ALL_ACCESS, nullptr, link.Receive(), nullptr) == ERROR_SUCCESS &&
           RegSetValueExW(link.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                          reinterpret_cast<const BYTE*>(target.data()),
                          static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void DeleteKeyAsItself(HKEY root, const std::wstring& path) {
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    const auto deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    OwnedRegistryKey key;
    if (deleteKey != nullptr &&
        RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE,
                      key.Receive()) == ERROR_SUCCESS) {
        deleteKey(key.Get());
    }
}
