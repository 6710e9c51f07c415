#include "class_registration.h"

#include "comenrol_sample.h"
#include "registry_key.h"

#include <string>
#include <vector>

namespace {

struct RegistryValue {
    std::wstring key;     // below Software\Classes
    const wchar_t* name;  // empty for the key's default value
    std::wstring data;
};

const wchar_t ClassesKey[] = L"Software\\Classes";

HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// The full name of this DLL however long its path; empty when it cannot be had.
std::wstring ThisModuleFileName() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(ThisModule(), name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

// Parents come before their subkeys, and a key's values next to each other.
std::vector<RegistryValue> SampleClassValues(const std::wstring& serverFileName) {
    const std::wstring classKey = std::wstring(L"CLSID\\") + ComenrolSampleClsidText;
    const std::wstring progId = ComenrolSampleProgId;
    const std::wstring independentProgId = ComenrolSampleVersionIndependentProgId;
    return {
        {classKey, L"", ComenrolSampleName},
        {classKey + L"\\InprocServer32", L"", serverFileName},
        {classKey + L"\\InprocServer32", L"ThreadingModel", L"Both"},
        {classKey + L"\\ProgID", L"", progId},
        {classKey + L"\\VersionIndependentProgID", L"", independentProgId},
        {progId, L"", ComenrolSampleName},
        {progId + L"\\CLSID", L"", ComenrolSampleClsidText},
        {independentProgId, L"", ComenrolSampleName},
        {independentProgId + L"\\CLSID", L"", ComenrolSampleClsidText},
        {independentProgId + L"\\CurVer", L"", progId},
    };
}

std::vector<std::wstring> KeysOf(const std::vector<RegistryValue>& values) {
    std::vector<std::wstring> keys;
    for (const RegistryValue& value : values) {
        if (keys.empty() || keys.back() != value.key) {
            keys.push_back(value.key);
        }
    }
    return keys;
}

LSTATUS WriteValue(HKEY classes, const RegistryValue& value) {
    RegistryKey key;
    LSTATUS status = RegCreateKeyExW(classes, value.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, key.Receive(), nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    const auto bytes = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), value.name, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.data.c_str()), bytes);
}

LSTATUS RemoveValue(HKEY classes, const RegistryValue& value) {
    RegistryKey key;
    LSTATUS status = RegOpenKeyExW(classes, value.key.c_str(), 0, KEY_SET_VALUE, key.Receive());
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValueW(key.Get(), value.name);
    }
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS RemoveKeyIfEmpty(HKEY classes, const std::wstring& name) {
    DWORD subkeys = 0;
    DWORD values = 0;
    {
        RegistryKey key;
        LSTATUS status = RegOpenKeyExW(classes, name.c_str(), 0, KEY_QUERY_VALUE, key.Receive());
        if (status == ERROR_FILE_NOT_FOUND) {
            return ERROR_SUCCESS;
        }
        if (status == ERROR_SUCCESS) {
            status = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                      nullptr, &values, nullptr, nullptr, nullptr, nullptr);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    if (subkeys != 0 || values != 0) {
        return ERROR_SUCCESS;
    }
    const LSTATUS status = RegDeleteKeyW(classes, name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS RemoveValues(HKEY classes, const std::vector<RegistryValue>& values) {
    for (const RegistryValue& value : values) {
        if (const LSTATUS status = RemoveValue(classes, value); status != ERROR_SUCCESS) {
            return status;
        }
    }
    const std::vector<std::wstring> keys = KeysOf(values);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        if (const LSTATUS status = RemoveKeyIfEmpty(classes, *key); status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

HRESULT RegisterSampleClass(HKEY hive) {
    const std::wstring serverFileName = ThisModuleFileName();
    if (serverFileName.empty()) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    RegistryKey classes;
    LSTATUS status =
        RegCreateKeyExW(hive, ClassesKey, 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                        nullptr, classes.Receive(), nullptr);
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    const std::vector<RegistryValue> values = SampleClassValues(serverFileName);
    for (const RegistryValue& value : values) {
        status = WriteValue(classes.Get(), value);
        if (status != ERROR_SUCCESS) {
            // A half-written class would point clients at a server that cannot be found.
            RemoveValues(classes.Get(), values);
            return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

HRESULT UnregisterSampleClass(HKEY hive) {
    RegistryKey classes;
    // Deleting a subkey needs DELETE on the subkey only; a handle for querying is enough here.
    const LSTATUS status = RegOpenKeyExW(hive, ClassesKey, 0, KEY_QUERY_VALUE, classes.Receive());
    if (status == ERROR_FILE_NOT_FOUND) {
        return S_OK;
    }
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    // The file name is not compared on removal, so it need not be known.
    return HRESULT_FROM_WIN32(RemoveValues(classes.Get(), SampleClassValues({})));
}
