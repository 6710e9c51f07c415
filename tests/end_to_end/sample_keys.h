#pragma once

#include "test_registry.h"

#include <windows.h>

#include <string>
#include <vector>

// Where the sample class lives below a hive, written out here rather than taken from the
// server's sources so that a wrong name there shows.
inline const std::wstring SampleClassKey =
    L"Software\\Classes\\CLSID\\{2672708F-417A-400D-AC65-6809F91E42F6}";
inline const std::wstring SampleProgIdKey = L"Software\\Classes\\Comenrol.Sample.1";
inline const std::wstring SampleIndependentProgIdKey = L"Software\\Classes\\Comenrol.Sample";

// The keys that nothing but the sample creates; all its other keys lie below them.
inline const std::wstring SampleTopKeys[] = {SampleClassKey, SampleProgIdKey,
                                             SampleIndependentProgIdKey};

inline void DeleteSampleKeys(HKEY hive, REGSAM view = 0) {
    for (const std::wstring& key : SampleTopKeys) {
        DeleteTree(hive, key, view);
    }
}

struct RegistryValue {
    std::wstring key;
    const wchar_t* name;  // empty for the default value
    std::wstring data;
};

// Every value the sample writes for the server at that path.
inline std::vector<RegistryValue> RegisteredValues(const std::wstring& serverPath) {
    const std::wstring clsid = L"{2672708F-417A-400D-AC65-6809F91E42F6}";
    return {
        {SampleClassKey, L"", L"Comenrol Sample"},
        {SampleClassKey + L"\\InprocServer32", L"", serverPath},
        {SampleClassKey + L"\\InprocServer32", L"ThreadingModel", L"Both"},
        {SampleClassKey + L"\\ProgID", L"", L"Comenrol.Sample.1"},
        {SampleClassKey + L"\\VersionIndependentProgID", L"", L"Comenrol.Sample"},
        {SampleProgIdKey, L"", L"Comenrol Sample"},
        {SampleProgIdKey + L"\\CLSID", L"", clsid},
        {SampleIndependentProgIdKey, L"", L"Comenrol Sample"},
        {SampleIndependentProgIdKey + L"\\CLSID", L"", clsid},
        {SampleIndependentProgIdKey + L"\\CurVer", L"", L"Comenrol.Sample.1"},
    };
}
