#include "platform/file_bytes.h"

#include "platform/unique_handle.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <cstdint>

namespace {

// Larger files are no DLL a server ships with; they are left unread.
constexpr DWORD LargestFileRead = 512u << 20;

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path) {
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

MappedFile::MappedFile(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size;
    if (!file_.Valid() || !GetFileSizeEx(file_.Get(), &size) || size.QuadPart == 0 ||
        static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
        return;
    }
    mapping_.Reset(CreateFileMappingW(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_.Valid()) {
        return;
    }
    view_ = static_cast<const char*>(MapViewOfFile(mapping_.Get(), FILE_MAP_READ, 0, 0, 0));
    size_ = view_ != nullptr ? static_cast<std::size_t>(size.QuadPart) : 0;
}

MappedFile::~MappedFile() {
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
    }
}
