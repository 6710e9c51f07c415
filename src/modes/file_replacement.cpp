#include "modes/file_replacement.h"

#include "platform/error_stream.h"
#include "platform/wide_text.h"

#include <windows.h>

namespace {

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

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes) {
    const std::wstring widePath = WideFromUtf8(path);
    TemporaryFile temporary(widePath + L".comenrol-" + std::to_wstring(GetCurrentProcessId()));
    const bool replaced = temporary.Opened() && temporary.Write(bytes) && temporary.Close() &&
                          temporary.RenameTo(widePath);
    if (!replaced) {
        const DWORD error = GetLastError();
        std::string text = SystemMessage(error, path);
        std::string number = "error " + std::to_string(error);
        WriteErrorLine("comenrol: cannot write '" + path +
                       "': " + (text.empty() ? number : text + " (" + number + ")"));
    }
    return replaced;
}
