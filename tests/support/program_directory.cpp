#include "program_directory.h"

#include <windows.h>

std::string ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of("\\/"));
}

std::string BuildFolder(const std::string& name) {
    std::string programs = ProgramDirectory();
    return programs.substr(0, programs.find_last_of("\\/")) + "\\" + name;
}

std::string ServerDirectory() { return BuildFolder("servers"); }
