#include "registration/server_load.h"

#include "core/library_path.h"
#include "platform/wide_text.h"

#include <cstdint>

namespace {

// The 16-bit era's rule, that a handle of 32 or less is a failed load, is kept where a 32-bit tool
// has always followed it; on x64 only NULL is a failure.
bool LoadFailed(HMODULE handle) {
#if defined(_WIN64)
    return handle == nullptr;
#else
    return reinterpret_cast<std::uintptr_t>(handle) <= 32;
#endif
}

}  // namespace

ServerLoad LoadServer(const std::string& path) {
    ServerLoad load;
    const std::wstring widePath = WideFromUtf8(path);
    if (IsAbsoluteLibraryPath(path)) {
        load.search = DependencySearch::ServerFolderFirst;
        load.module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else {
        load.module = LoadLibraryW(widePath.c_str());
    }
    if (LoadFailed(load.module)) {
        load.error = GetLastError();
        load.module = nullptr;
    }
    return load;
}

std::wstring LoadedFile(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // A path that fills the buffer may have been cut.
        path.resize(path.size() * 2);
    }
}
