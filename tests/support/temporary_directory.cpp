#include "temporary_directory.h"

#include "ansi_text.h"

#include <windows.h>

#include <stdexcept>

namespace {

// Wide, so that files whose names no code page holds go too.
void RemoveTree(const std::wstring& directory) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = directory + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
}

}  // namespace

TemporaryDirectory::TemporaryDirectory(const std::string& namePrefix) {
    char base[MAX_PATH];
    DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length >= sizeof base)
        throw std::runtime_error("no temporary directory");
    // The process id keeps test programs that run side by side apart; the counter keeps the
    // directories of one program apart.
    static unsigned counter = 0;
    for (;;) {
        std::string candidate = std::string(base, length) + namePrefix + " " +
                                std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(++counter);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + candidate);
    }
}

TemporaryDirectory::~TemporaryDirectory() { RemoveTree(Widen(path_)); }
