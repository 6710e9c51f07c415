#include "registration/ole_initialization.h"

#include "platform/error_stream.h"
#include "registration/server_registration.h"

#include <windows.h>

#include <string>

bool InitializeOle() {
    char directory[MAX_PATH];
    const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    const std::string path =
        (length > 0 && length < MAX_PATH ? std::string(directory, length) : std::string()) +
        "\\ole32.dll";
    // Never freed: the server may keep using OLE until the process ends.
    HMODULE ole = LoadLibraryA(path.c_str());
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
