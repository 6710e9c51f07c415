#include "test_registry.h"

#include "registry_key.h"

#include <vector>

bool KeyExists(HKEY hive, const std::wstring& key, REGSAM view) {
    RegistryKey opened;
    return RegOpenKeyExW(hive, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.Receive()) ==
           ERROR_SUCCESS;
}

std::optional<std::wstring> ReadString(HKEY hive, const std::wstring& key, const wchar_t* name,
                                       REGSAM view) {
    // RegGetValue takes no view, so the key is opened in the view first.
    RegistryKey opened;
    if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.Receive()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD bytes = 0;
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ from passing for a REG_SZ.
    const DWORD flags = RRF_RT_REG_SZ | RRF_NOEXPAND;
    if (RegGetValueW(opened.Get(), nullptr, name, flags, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(opened.Get(), nullptr, name, flags, nullptr, data.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data.data());
}

LSTATUS WriteString(HKEY hive, const std::wstring& key, const wchar_t* name,
                    const std::wstring& data) {
    RegistryKey created;
    const LSTATUS status = RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                           created.Receive(), nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return RegSetValueExW(created.Get(), name, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

LSTATUS DeleteTree(HKEY hive, const std::wstring& key, REGSAM view) {
    LSTATUS status;
    {
        RegistryKey opened;
        status =
            RegOpenKeyExW(hive, key.c_str(), 0,
                          DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | view,
                          opened.Receive());
        if (status == ERROR_FILE_NOT_FOUND) {
            return ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        status = RegDeleteTreeW(opened.Get(), nullptr);
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // RegDeleteTree empties the key but leaves the key itself.
    const LSTATUS deleted = RegDeleteKeyExW(hive, key.c_str(), view, 0);
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}
