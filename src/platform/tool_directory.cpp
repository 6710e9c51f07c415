#include "platform/tool_directory.h"

#include <windows.h>

std::wstring ToolExecutable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ToolDirectory() {
    const std::wstring path = ToolExecutable();
    return path.substr(0, path.find_last_of(L'\\'));
}
