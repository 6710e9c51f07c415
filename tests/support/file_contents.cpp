#include "file_contents.h"

#include "platform/unique_handle.h"

#include <windows.h>

std::string ReadWholeFile(const std::string& path) {
    // Share everything: a server that is still being torn down may hold the file open.
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string contents;
    if (!file.Valid())
        return contents;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        contents.append(chunk, read);
    return contents;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::string contents = ReadWholeFile(path);
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < contents.size()) {
        std::string::size_type end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        lines.push_back(contents.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
