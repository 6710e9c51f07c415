#include "twin_places.h"

#include "program_directory.h"

#include <windows.h>

std::string ToolFileNameOf(Tool tool) {
    return tool == Tool::X86 ? "comenrol.exe" : "comenrol64.exe";
}

std::string ToolPathOf(Tool tool) { return ToolDirectory() + "\\" + ToolFileNameOf(tool); }

std::string ToolDirectory() { return ProgramDirectory(); }

std::string ServerDirectoryOf(Tool architecture) {
    if (architecture == Tool::X86)
        return ServerDirectory();
    char path[MAX_PATH];
    DWORD length = GetFullPathNameA((ProgramDirectory() + "\\" + TWIN_SERVER_FOLDER).c_str(),
                                    sizeof path, path, nullptr);
    return std::string(path, length);
}
