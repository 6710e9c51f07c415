#include "registration/load_failure_cause.h"

#include "core/library_path.h"
#include "core/missing_dependency.h"
#include "core/pe_image.h"
#include "platform/own_machine.h"
#include "platform/tool_directory.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "registration/twin_hand_over.h"

#include <windows.h>

#include <cctype>
#include <optional>
#include <vector>

namespace {

// Larger files are no DLL a server ships with; they are left unread.
constexpr DWORD LargestFileRead = 512u << 20;

std::optional<std::string> ReadWholeFile(const std::string& path) {
    UniqueHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > LargestFileRead) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

std::string Folder(UINT(WINAPI* query)(LPWSTR, UINT)) {
    wchar_t folder[MAX_PATH];
    const UINT length = query(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? Utf8FromWide(std::wstring(folder, length))
                                           : std::string();
}

std::string CurrentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, &folder[0]);
    folder.resize(length < size ? length : 0);
    return Utf8FromWide(folder);
}

std::vector<std::string> PathFolders() {
    std::vector<std::string> folders;
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) {
        return folders;
    }
    std::wstring widePath(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", &widePath[0], size);
    widePath.resize(length < size ? length : 0);
    const std::string path = Utf8FromWide(widePath);
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string folder = path.substr(start, end - start);
        while (!folder.empty() && folder.back() == '\\') {
            folder.pop_back();
        }
        if (!folder.empty()) {
            folders.push_back(std::move(folder));
        }
        start = end + 1;
    }
    return folders;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StartsWithIgnoringCase(const std::string& text, const char* start) {
    for (std::size_t index = 0; start[index] != '\0'; ++index) {
        if (index >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[index])) != start[index]) {
            return false;
        }
    }
    return true;
}

// The loader resolves these names itself, to DLLs of its choosing.
bool IsApiSetName(const std::string& dllName) {
    return StartsWithIgnoringCase(dllName, "api-ms-") || StartsWithIgnoringCase(dllName, "ext-ms-");
}

// The loader's order for the server's load: its own folder or the tool's first, then the system
// folder, the Windows folder, the current folder and the PATH.
class LoaderSearch {
public:
    explicit LoaderSearch(const std::string& firstFolder)
        : systemFolder_(Folder(GetSystemDirectoryW)), windowsFolder_(Folder(GetWindowsDirectoryW)) {
        folders_ = {firstFolder, systemFolder_, windowsFolder_, CurrentFolder()};
        for (std::string& folder : PathFolders()) {
            folders_.push_back(std::move(folder));
        }
    }

    LocatedDependency Locate(const std::string& dllName) const {
        LocatedDependency found;
        if (IsApiSetName(dllName)) {
            found.kind = LocatedDependency::Kind::Sound;
            return found;
        }
        if (HMODULE loaded = GetModuleHandleW(WideFromUtf8(dllName).c_str())) {
            found.kind = LocatedDependency::Kind::Sound;
            found.exports = [loaded](const ImportedFunction& function) {
                return GetProcAddress(loaded, function.byOrdinal
                                                  ? MAKEINTRESOURCEA(function.ordinal)
                                                  : function.name.c_str()) != nullptr;
            };
            return found;
        }
        for (const std::string& folder : folders_) {
            if (folder.empty()) {
                continue;
            }
            const std::string candidate = folder + "\\" + dllName;
            if (!IsFile(candidate)) {
                continue;
            }
            // The system's own DLLs are taken as whole.
            if (folder == systemFolder_ || folder == windowsFolder_) {
                found.kind = LocatedDependency::Kind::Sound;
                return found;
            }
            found.kind = LocatedDependency::Kind::File;
            found.path = candidate;
            if (const auto bytes = ReadWholeFile(candidate)) {
                found.image = ReadPeImage(*bytes);
            }
            return found;
        }
        return found;
    }

private:
    std::string systemFolder_;
    std::string windowsFolder_;
    std::vector<std::string> folders_;
};

// The file the loader took for the server: the path itself when it is absolute, else what the
// search for a relative name finds.
std::string ServerFile(const std::string& path) {
    if (IsAbsoluteLibraryPath(path)) {
        return path;
    }
    wchar_t found[MAX_PATH];
    const DWORD length =
        SearchPathW(nullptr, WideFromUtf8(path).c_str(), L".dll", MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH ? Utf8FromWide(std::wstring(found, length))
                                           : std::string();
}

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

std::string LoadFailureCause(const std::string& path, DependencySearch search) {
    const std::string serverFile = ServerFile(path);
    const auto bytes = serverFile.empty() ? std::nullopt : ReadWholeFile(serverFile);
    const auto server = bytes ? ReadPeImage(*bytes) : std::nullopt;
    if (!server || server->machine != OwnMachine) {
        return "";
    }
    const std::string serverFolder = FolderOf(serverFile);
    const LoaderSearch loaderSearch(search == DependencySearch::ServerFolderFirst
                                        ? serverFolder
                                        : Utf8FromWide(ToolDirectory()));
    DependencySearchContext context;
    context.ownMachine = OwnMachine;
    context.locate = [&](const std::string& dllName) { return loaderSearch.Locate(dllName); };
    context.machineName = [](std::uint16_t machine) { return MachineName(machine); };
    const std::string serverFileName =
        serverFolder.empty() ? serverFile : serverFile.substr(serverFolder.size() + 1);
    return MissingDependencyText(*server, serverFileName, context);
}
