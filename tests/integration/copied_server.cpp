/*
 * Wraps a ForeignFolderServer for tests that use narrow strings, widening the copy's name on the
 * way in and narrowing paths on the way out.
 */
#include "copied_server.h"

#include "ansi_text.h"
#include "program_directory.h"

CopiedServer::CopiedServer(const std::string& fixtureFileName, const std::string& copyFileName)
    : server_(ServerDirectory(), fixtureFileName, L"comenrol servers", Widen(copyFileName)) {}

std::string CopiedServer::Directory() const { return Narrow(server_.Folder()); }

std::string CopiedServer::Path() const { return Narrow(server_.ServerPath()); }
