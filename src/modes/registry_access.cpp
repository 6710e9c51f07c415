#include "modes/registry_access.h"

#include "platform/owned_registry_key.h"

#include <vector>

std::wstring WideFromUtf16(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string Utf16FromWide(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

LSTATUS ReadRegistryTree(HKEY key, RegistryTree& tree) {
    DWORD subkeyCount = 0;
    DWORD longestSubkeyName = 0;
    DWORD valueCount = 0;
    DWORD longestValueName = 0;
    DWORD longestValueData = 0;
    LSTATUS status =
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkeyName, nullptr,
                         &valueCount, &longestValueName, &longestValueData, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::vector<wchar_t> name(std::max(longestSubkeyName, longestValueName) + 1);
    std::vector<BYTE> data(longestValueData + 1);
    for (DWORD index = 0; index < valueCount; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(),
                               &dataSize);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        RegistryValueData value;
        value.name = Utf16FromWide(std::wstring(name.data(), nameLength));
        value.type = type;
        value.data.assign(data.begin(), data.begin() + dataSize);
        tree.values.push_back(std::move(value));
    }
    for (DWORD index = 0; index < subkeyCount; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        status =
            RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        RegistryTree subtree;
        subtree.name = Utf16FromWide(std::wstring(name.data(), nameLength));
        OwnedRegistryKey subkey;
        status =
            RegOpenKeyExW(key, WideFromUtf16(subtree.name).c_str(), 0, KEY_READ, subkey.Receive());
        // A key this user may not read, which only the server can have made so, is left out
        // rather than ending the walk.
        if (status == ERROR_ACCESS_DENIED) {
            continue;
        }
        if (status == ERROR_SUCCESS) {
            status = ReadRegistryTree(subkey.Get(), subtree);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        tree.subkeys.push_back(std::move(subtree));
    }
    return ERROR_SUCCESS;
}

LSTATUS DeleteRegistryTree(HKEY parent, const std::wstring& name) {
    LSTATUS status = RegDeleteTreeW(parent, name.c_str());
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Wine's RegDeleteTree empties the key but leaves the key itself.
    status = RegDeleteKeyW(parent, name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}
