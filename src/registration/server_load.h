#pragma once

#include <windows.h>

#include <string>

// How the loader was asked to find a server's dependencies.
enum class DependencySearch {
    ServerFolderFirst,  // the altered search: the server's own folder takes the tool's place
    ToolFolderFirst,    // the standard search, for a bare or relative name
};

struct ServerLoad {
    HMODULE module = nullptr;  // null when the load failed
    DWORD error = 0;           // the loader's error when it failed
    DependencySearch search = DependencySearch::ToolFolderFirst;
};

// Loads the server from the path (UTF-8) exactly as given. A full path is loaded as the system's own
// tool does it, so that the DLLs beside the server supply its imports, not those beside the tool;
// the altered search is not defined for a relative path, which gets the loader's own order.
ServerLoad LoadServer(const std::string& path);

// The file the loader took for a loaded server: its full path, as the loader names it.
std::wstring LoadedFile(HMODULE module);
