#include "registration/ole_initialization.h"

#include "platform/error_stream.h"
#include "platform/wide_text.h"
#include "registration/server_registration.h"

#include <windows.h>

#include <string>

bool InitializeOle() {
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
        const DWORD error = GetLastError();
        std::string text = SystemMessage(error, path);
        WriteErrorLine("comenrol: cannot load OleInitialize from '" + path +
                       "': " + (text.empty() ? "error " + std::to_string(error) : text));
        return false;
    }
    const HRESULT status =
        reinterpret_cast<HRESULT(WINAPI*)(LPVOID)>(reinterpret_cast<void*>(initialize))(nullptr);
    if (FAILED(status)) {
        WriteErrorLine("comenrol: OleInitialize failed with status " + StatusText(status));
        return false;
    }
    return true;
}
