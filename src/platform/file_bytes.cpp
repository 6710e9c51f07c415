#include "platform/file_bytes.h"

#include "platform/unique_handle.h"
#include "platform/wide_text.h"

#include <windows.h>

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
