#pragma once

#include "temporary_directory.h"

#include <string>

// A fixture server copied into a fresh folder whose name the ANSI code page need not hold, with
// the runtime DLLs it imports beside it, as a server ships.
class ForeignFolderServer {
public:
    // fixtureFileName is taken from serverDirectory, with the lib*.dll there.
    ForeignFolderServer(const std::string& serverDirectory, const std::string& fixtureFileName,
                        const std::wstring& folderName, const std::wstring& serverFileName);

    const std::wstring& Folder() const { return folder_; }
    const std::wstring& ServerFileName() const { return serverFileName_; }
    std::wstring ServerPath() const { return folder_ + L"\\" + serverFileName_; }

private:
    TemporaryDirectory base_;
    std::wstring folder_;
    std::wstring serverFileName_;
};
