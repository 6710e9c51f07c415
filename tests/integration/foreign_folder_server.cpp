/*
 * Builds a throwaway folder holding one renamed server and the runtime DLLs it needs. The
 * constructor makes the folder inside the temporary directory, lists the lib*.dll names, then
 * copies the server and each listed DLL; a step that fails to create or copy throws. Files are
 * handled through the wide API, so names outside the ANSI code page survive.
 */
#include "foreign_folder_server.h"

#include "ansi_text.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

ForeignFolderServer::ForeignFolderServer(const std::string& serverDirectory,
                                         const std::string& fixtureFileName,
                                         const std::wstring& folderName,
                                         const std::wstring& serverFileName)
    : base_("comenrol wide"),
      folder_(Widen(base_.Path()) + L"\\" + folderName),
      serverFileName_(serverFileName) {
    if (!CreateDirectoryW(folder_.c_str(), nullptr))
        throw std::runtime_error("cannot create a folder in " + base_.Path());
    const std::wstring servers = Widen(serverDirectory);
    std::vector<std::wstring> runtime;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((servers + L"\\lib*.dll").c_str(), &entry);
    // Without a match, runtime stays empty and only the server is copied.
    if (search != INVALID_HANDLE_VALUE) {
        do {
            runtime.push_back(entry.cFileName);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (!CopyFileW((servers + L"\\" + Widen(fixtureFileName)).c_str(), ServerPath().c_str(), TRUE))
        throw std::runtime_error("cannot copy " + fixtureFileName);
    for (const std::wstring& file : runtime) {
        if (!CopyFileW((servers + L"\\" + file).c_str(), (folder_ + L"\\" + file).c_str(), TRUE))
            throw std::runtime_error("cannot copy " + Narrow(file));
    }
}
