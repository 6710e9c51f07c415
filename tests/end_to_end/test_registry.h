#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Registry access for the assertions and the set-up of the tests. Keys are named from the hive;
// view is 0 for this process's own registry view, or KEY_WOW64_32KEY or KEY_WOW64_64KEY.

bool KeyExists(HKEY hive, const std::wstring& key, REGSAM view = 0);

// The REG_SZ value, or nothing when the key or the value is missing or of another type.
std::optional<std::wstring> ReadString(HKEY hive, const std::wstring& key, const wchar_t* name,
                                       REGSAM view = 0);

// Creates the key as needed.
LSTATUS WriteString(HKEY hive, const std::wstring& key, const wchar_t* name,
                    const std::wstring& data);

// Only for keys the tests own; a missing key is not an error.
LSTATUS DeleteTree(HKEY hive, const std::wstring& key, REGSAM view = 0);
