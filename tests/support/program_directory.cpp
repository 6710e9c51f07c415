#include "program_directory.h"

#include <windows.h>

const char* const ToolFileName = TOOL_FILE_NAME;

std::string ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of("\\/"));
}

std::string ServerDirectory() {
    std::string relative = SERVER_FOLDER;
    if (relative.empty())
        return ProgramDirectory();
    char path[MAX_PATH];
    DWORD length = GetFullPathNameA((ProgramDirectory() + "\\" + relative).c_str(), sizeof path,
                                    path, nullptr);
    return std::string(path, length);
}

std::string BuildFolder(const std::string& name) {
    std::string programs = ProgramDirectory();
    return programs.substr(0, programs.find_last_of("\\/")) + "\\" + name;
}
