#include "registry_snapshot.h"

#include "ansi_text.h"
#include "registry_key.h"

#include <cstdio>
#include <vector>

namespace {

std::string Described(DWORD type, const BYTE* data, DWORD size) {
    std::string text = "type " + std::to_string(type) + ":";
    char byte[4];
    for (DWORD index = 0; index < size; ++index) {
        std::snprintf(byte, sizeof byte, "%02x", data[index]);
        text += byte;
    }
    return text;
}

void Walk(HKEY key, const std::wstring& path, REGSAM view, RegistrySnapshot& snapshot) {
    snapshot[path] = "";
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LSTATUS status =
            RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size);
            nameLength = static_cast<DWORD>(name.size());
            status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                   data.data(), &size);
        }
        if (status != ERROR_SUCCESS) {
            break;
        }
        snapshot[path + L"\\:" + std::wstring(name.data(), nameLength)] =
            Described(type, data.data(), size);
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            break;
        }
        const std::wstring subkeyName(name.data(), nameLength);
        RegistryKey subkey;
        if (RegOpenKeyExW(key, subkeyName.c_str(), 0, KEY_READ | view, subkey.Receive()) ==
            ERROR_SUCCESS) {
            Walk(subkey.Get(), path + L"\\" + subkeyName, view, snapshot);
        } else {
            snapshot[path + L"\\" + subkeyName] = "(cannot be opened)";
        }
    }
}

}  // namespace

RegistrySnapshot TakeRegistrySnapshot(HKEY hive, const std::wstring& key, REGSAM view) {
    RegistrySnapshot snapshot;
    RegistryKey opened;
    if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | view, opened.Receive()) == ERROR_SUCCESS) {
        Walk(opened.Get(), L"", view, snapshot);
    }
    return snapshot;
}

std::string SnapshotDifferences(const RegistrySnapshot& before, const RegistrySnapshot& after) {
    constexpr int Shown = 20;
    std::string text;
    int shown = 0;
    auto note = [&](const char* what, const std::wstring& path, const std::string& data) {
        if (shown++ < Shown) {
            text += std::string(what) + ' ' + Narrow(path) + ' ' + data + '\n';
        }
    };
    for (const auto& [path, data] : before) {
        const auto found = after.find(path);
        if (found == after.end()) {
            note("gone:", path, data);
        } else if (found->second != data) {
            note("changed:", path, data + " -> " + found->second);
        }
    }
    for (const auto& [path, data] : after) {
        if (before.find(path) == before.end()) {
            note("new:", path, data);
        }
    }
    if (shown > Shown) {
        text += "... " + std::to_string(shown - Shown) + " more\n";
    }
    return text;
}
