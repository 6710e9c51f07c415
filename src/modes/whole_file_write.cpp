#include "modes/whole_file_write.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <vector>

namespace {

// path as the wide functions take it beyond MAX_PATH: whole, behind \\?\, so that the
// temporary name beside a FILE of up to MAX_PATH - 1 characters can be longer than that.
std::wstring ExtendedPath(const std::wstring& wide) {
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return wide;
    }
    std::vector<wchar_t> full(size);
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    const std::wstring whole(full.data(), fullLength);
    if (whole.compare(0, 4, L"\\\\?\\") == 0 || whole.compare(0, 4, L"\\\\.\\") == 0) {
        return whole;
    }
    if (whole.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + whole.substr(2);
    }
    return L"\\\\?\\" + whole;
}

// The temporary file: closed, and deleted unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::wstring path)
        : path_(std::move(path)),
          handle_(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        Close();
        if (!renamed_) {
            DeleteFileW(path_.c_str());
        }
    }

    bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }

    bool Write(const std::string& bytes) {
        DWORD written = 0;
        return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) &&
               written == bytes.size();
    }

    bool Close() {
        const bool closed = handle_ == INVALID_HANDLE_VALUE || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

    bool RenameTo(const std::wstring& path) {
        renamed_ = MoveFileExW(path_.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        return renamed_;
    }

private:
    std::wstring path_;
    HANDLE handle_;
    bool renamed_ = false;
};

// Windows refuses to replace a read-only file; Wine's MoveFileEx replaces it all the same.
bool IsReadOnlyFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<ReportLine> WriteFileWhole(const std::string& path, const std::string& bytes) {
    const std::wstring target = ExtendedPath(WideFromUtf8(path));
    DWORD error = ERROR_ACCESS_DENIED;
    if (!IsReadOnlyFile(target)) {
        TemporaryFile temporary(target + L".comenrol-" + std::to_wstring(GetCurrentProcessId()));
        if (temporary.Opened() && temporary.Write(bytes) && temporary.Close() &&
            temporary.RenameTo(target)) {
            return std::nullopt;
        }
        error = GetLastError();
    }
    return CannotLine("write '" + path + "'", error, path);
}
