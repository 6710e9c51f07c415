#include "copied_server.h"

#include "comenrol_runner.h"

#include <windows.h>

#include <stdexcept>

CopiedServer::CopiedServer(const std::string& fixtureFileName, const std::string& copyFileName)
    : directory_("comenrol servers"), fileName_(copyFileName) {
    if (!CopyFileA(ComenrolRunner::FixturePath(fixtureFileName).c_str(), Path().c_str(), TRUE))
        throw std::runtime_error("cannot copy " + fixtureFileName + " to " + Path());
}
