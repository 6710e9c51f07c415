#pragma once

#include "temporary_directory.h"

#include <string>

// A fixture server copied under a new name, with the C++ runtime DLLs beside it, into a fresh
// directory whose name has spaces, for paths that must be quoted and module names that must lose
// their directory.
class CopiedServer {
public:
    CopiedServer(const std::string& fixtureFileName, const std::string& copyFileName);

    const std::string& Directory() const { return directory_.Path(); }
    std::string Path() const { return directory_.PathOf(fileName_); }

private:
    TemporaryDirectory directory_;
    std::string fileName_;
};
