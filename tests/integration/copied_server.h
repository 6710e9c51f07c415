#pragma once

#include "foreign_folder_server.h"

#include <string>

// A fixture server copied under a new name, with the C++ runtime DLLs beside it, into a fresh
// directory whose name has spaces, for paths that must be quoted and module names that must lose
// their directory.
class CopiedServer {
public:
    CopiedServer(const std::string& fixtureFileName, const std::string& copyFileName);

    std::string Directory() const;
    std::string Path() const;

private:
    ForeignFolderServer server_;
};
