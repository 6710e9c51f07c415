#include "modes/registry_access.h"

#include "platform/owned_registry_key.h"

#include <vector>

std::wstring WideFromUtf16(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string Utf16FromWide(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

namespace {

const RegistryValueData* FindValue(const RegistryTree& tree, const std::u16string& name) {
    for (const RegistryValueData& value : tree.values) {
        if (SameRegistryName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

const RegistryTree* FindChild(const RegistryTree& tree, const std::u16string& name) {
    for (const RegistryTree& subkey : tree.subkeys) {
        if (SameRegistryName(subkey.name, name)) {
            return &subkey;
        }
    }
    return nullptr;
}

bool SameValue(const RegistryValueData* left, const RegistryValueData& right) {
    return left != nullptr && left->type == right.type && left->data == right.data;
}

bool SameTree(const RegistryTree& left, const RegistryTree& right) {
    if (left.values.size() != right.values.size() || left.subkeys.size() != right.subkeys.size()) {
        return false;
    }
    for (const RegistryValueData& value : right.values) {
        if (!SameValue(FindValue(left, value.name), value)) {
            return false;
        }
    }
    for (const RegistryTree& subkey : right.subkeys) {
        const RegistryTree* other = FindChild(left, subkey.name);
        if (other == nullptr || !SameTree(*other, subkey)) {
            return false;
        }
    }
    return true;
}

LSTATUS SetValue(HKEY key, const RegistryValueData& value) {
    return RegSetValueExW(key, WideFromUtf16(value.name).c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
}

LSTATUS CreateSubkey(HKEY key, const std::u16string& name, OwnedRegistryKey& subkey) {
    return RegCreateKeyExW(key, WideFromUtf16(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, subkey.Receive(), nullptr);
}

}  // namespace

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
        // A key this user may not read is left out: copied into the scratch key it would be
        // missing before the call and after it alike, so nothing is done to it.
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

LSTATUS WriteRegistryTree(HKEY key, const RegistryTree& tree) {
    for (const RegistryValueData& value : tree.values) {
        if (const LSTATUS status = SetValue(key, value); status != ERROR_SUCCESS) {
            return status;
        }
    }
    for (const RegistryTree& subtree : tree.subkeys) {
        OwnedRegistryKey subkey;
        LSTATUS status = CreateSubkey(key, subtree.name, subkey);
        if (status == ERROR_SUCCESS) {
            status = WriteRegistryTree(subkey.Get(), subtree);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

LSTATUS ApplyRegistryChanges(HKEY key, const RegistryTree& before, const RegistryTree& after) {
    for (const RegistryValueData& value : before.values) {
        if (FindValue(after, value.name) == nullptr) {
            const LSTATUS status = RegDeleteValueW(key, WideFromUtf16(value.name).c_str());
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
                return status;
            }
        }
    }
    for (const RegistryValueData& value : after.values) {
        if (!SameValue(FindValue(before, value.name), value)) {
            if (const LSTATUS status = SetValue(key, value); status != ERROR_SUCCESS) {
                return status;
            }
        }
    }
    for (const RegistryTree& subtree : before.subkeys) {
        if (FindChild(after, subtree.name) == nullptr) {
            const LSTATUS status = DeleteRegistryTree(key, WideFromUtf16(subtree.name));
            if (status != ERROR_SUCCESS) {
                return status;
            }
        }
    }
    static const RegistryTree empty;
    for (const RegistryTree& subtree : after.subkeys) {
        const RegistryTree* old = FindChild(before, subtree.name);
        // Left alone when the server did not touch it: it may have changed it in the user's
        // classes directly, through HKEY_CLASSES_ROOT.
        if (old != nullptr && SameTree(*old, subtree)) {
            continue;
        }
        OwnedRegistryKey subkey;
        LSTATUS status = CreateSubkey(key, subtree.name, subkey);
        if (status == ERROR_SUCCESS) {
            status = ApplyRegistryChanges(subkey.Get(), old != nullptr ? *old : empty, subtree);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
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
