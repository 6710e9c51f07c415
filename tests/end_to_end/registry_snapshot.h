#pragma once

#include <windows.h>

#include <map>
#include <string>

// Every key and value below a hive, flattened: a key's path maps to "", a value's path
// (key path, then \\:name) to its type and its bytes in hex. Two snapshots are equal exactly
// when the trees are.
using RegistrySnapshot = std::map<std::wstring, std::string>;

// view: 0 for the process's own, or KEY_WOW64_64KEY, KEY_WOW64_32KEY.
RegistrySnapshot TakeRegistrySnapshot(HKEY hive, const std::wstring& key = {}, REGSAM view = 0);

// The entries that differ, one a line, at most a screenful; empty when there are none.
std::string SnapshotDifferences(const RegistrySnapshot& before, const RegistrySnapshot& after);
