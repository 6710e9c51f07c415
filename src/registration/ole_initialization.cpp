#include "registration/ole_initialization.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <string>

std::optional<ReportLine> InitializeOle() {
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    const std::wstring widePath =
        (length > 0 && length < MAX_PATH ? std::wstring(directory, length) : std::wstring()) +
        L"\\ole32.dll";
    const std::string path = Utf8FromWide(widePath);
    // Never freed: the server may keep using OLE until the process ends.
    HMODULE ole = LoadLibraryW(widePath.c_str());
    FARPROC initialize = ole != nullptr ? GetProcAddress(ole, "OleInitialize") : nullptr;
    if (initialize == nullptr) {
        return CannotLine("load OleInitialize from '" + path + "'", GetLastError(), path);
    }
    const HRESULT status =
        reinterpret_cast<HRESULT(WINAPI*)(LPVOID)>(reinterpret_cast<void*>(initialize))(nullptr);
    if (FAILED(status)) {
        return ReportLine{"OleInitialize failed with status ",
                          SystemCode{SystemCode::Kind::Status, static_cast<std::uint32_t>(status),
                                     {}, {}},
                          {}};
    }
    return std::nullopt;
}
