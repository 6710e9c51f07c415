// Writes the Software keys of HKEY_LOCAL_MACHINE (the classes among them) and HKEY_CURRENT_USER
// to a file, one key or value a line in UTF-8 as registry_snapshot flattens them, sorted, so that
// a script compares two states of the registry with diff.
//   registry_listing 32|64 FILE     64: the registry's 64-bit view

#include "registry_snapshot.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    // A name may hold a line end, which would split its line.
    for (std::size_t at = utf8.find('\n'); at != std::string::npos; at = utf8.find('\n', at)) {
        utf8.replace(at, 1, "\\n");
    }
    return utf8;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "32") != 0 && std::strcmp(argv[1], "64") != 0)) {
        std::fprintf(stderr, "usage: registry_listing 32|64 FILE\n");
        return 2;
    }
    const REGSAM view = std::strcmp(argv[1], "64") == 0 ? KEY_WOW64_64KEY : 0;
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "registry_listing: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const auto& [hive, name] : {std::pair{HKEY_LOCAL_MACHINE, L"HKLM\\Software"},
                                     std::pair{HKEY_CURRENT_USER, L"HKCU\\Software"}}) {
        for (const auto& [path, data] : TakeRegistrySnapshot(hive, L"Software", view)) {
            std::fprintf(file, "%s\t%s\n", Utf8(name + path).c_str(), data.c_str());
        }
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
