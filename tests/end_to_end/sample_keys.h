#pragma once

#include "test_registry.h"

#include <windows.h>

#include <string>

// Where the sample class lives below a hive, written out here rather than taken from the
// server's sources so that a wrong name there shows.
inline const std::wstring SampleClassKey =
    L"Software\\Classes\\CLSID\\{2672708F-417A-400D-AC65-6809F91E42F6}";
inline const std::wstring SampleProgIdKey = L"Software\\Classes\\Comenrol.Sample.1";
inline const std::wstring SampleIndependentProgIdKey = L"Software\\Classes\\Comenrol.Sample";

// The keys that nothing but the sample creates; all its other keys lie below them.
inline const std::wstring SampleTopKeys[] = {SampleClassKey, SampleProgIdKey,
                                             SampleIndependentProgIdKey};

inline void DeleteSampleKeys(HKEY hive) {
    for (const std::wstring& key : SampleTopKeys) {
        DeleteTree(hive, key);
    }
}
