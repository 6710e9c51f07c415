#include "copied_server.h"

#include "comenrol_runner.h"
#include "program_directory.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace {

void CopyOrThrow(const std::string& source, const std::string& target) {
    if (!CopyFileA(source.c_str(), target.c_str(), TRUE))
        throw std::runtime_error("cannot copy " + source + " to " + target);
}

}  // namespace

CopiedServer::CopiedServer(const std::string& fixtureFileName, const std::string& copyFileName)
    : directory_("comenrol servers"), fileName_(copyFileName) {
    CopyOrThrow(ComenrolRunner::FixturePath(fixtureFileName), Path());
    // The shared C++ runtime DLLs go with it, as a server ships with its own.
    WIN32_FIND_DATAA found;
    HANDLE first = FindFirstFileA((ServerDirectory() + "\\lib*.dll").c_str(), &found);
    if (first == INVALID_HANDLE_VALUE)
        return;
    const std::unique_ptr<std::remove_pointer_t<HANDLE>, decltype(&FindClose)> search(first,
                                                                                      &FindClose);
    do {
        CopyOrThrow(ComenrolRunner::FixturePath(found.cFileName),
                    directory_.PathOf(found.cFileName));
    } while (FindNextFileA(search.get(), &found));
}
