#include "modes/whole_file_write.h"

#include "core/replace_retry.h"
#include "core/temporary_file_name.h"
#include "platform/tool_run.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <cstring>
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

// FILE as its folder, with the separator, and its name.
struct Place {
    std::wstring folder;
    std::wstring name;
};

Place PlaceOf(const std::wstring& extendedPath) {
    const std::size_t separator = extendedPath.rfind(L'\\');
    return {extendedPath.substr(0, separator + 1), extendedPath.substr(separator + 1)};
}

// The temporary file. From its creation until it is renamed into place the system deletes it
// when its handle closes, so a run that is ended meanwhile leaves nothing (a machine that stops
// can: the next run removes it). It stays open without sharing until then, so that no other
// run, here or on another machine sharing the folder, can remove it while it is written.
class TemporaryFile {
public:
    explicit TemporaryFile(std::wstring path)
        : path_(std::move(path)),
          handle_(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr)),
          marked_(Opened() && SetDeletion(true)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Not renamed: gone with its handle, or, on a file system that would not mark it, by name.
    ~TemporaryFile() {
        if (Opened()) {
            handle_.Reset();
            DeleteFileW(path_.c_str());
        }
    }

    bool Opened() const { return handle_.Valid(); }

    // Flushed, so that a machine stopping after the rename finds FILE whole.
    bool Write(const std::string& bytes) {
        DWORD written = 0;
        return WriteFile(handle_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) &&
               written == bytes.size() && FlushFileBuffers(handle_.Get());
    }

    // ntPath: the new name as the kernel takes it, which SetFileInformationByHandle passes on.
    DWORD RenameTo(const std::wstring& ntPath) {
        const DWORD nameBytes = static_cast<DWORD>(ntPath.size() * sizeof(wchar_t));
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = nameBytes;
        std::memcpy(rename->FileName, ntPath.data(), nameBytes);
        if (marked_ && !SetDeletion(false)) {
            return GetLastError();
        }
        if (!SetFileInformationByHandle(handle_.Get(), FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size()))) {
            const DWORD error = GetLastError();
            if (marked_) {
                SetDeletion(true);
            }
            return error;
        }
        // Another run can replace FILE only once nobody holds it open.
        handle_.Reset();
        return ERROR_SUCCESS;
    }

private:
    bool SetDeletion(bool deleted) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = deleted;
        return SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &disposition,
                                          sizeof disposition);
    }

    std::wstring path_;
    UniqueHandle handle_;
    // Whether the system deletes it with its handle: a file system may not.
    bool marked_;
};

// Owns a FindFirstFileW search.
class DirectorySearch {
public:
    DirectorySearch(const std::wstring& pattern, WIN32_FIND_DATAW& entry)
        : handle_(FindFirstFileW(pattern.c_str(), &entry)) {}
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;
    ~DirectorySearch() {
        if (Found()) {
            FindClose(handle_);
        }
    }

    bool Found() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATAW& entry) const { return FindNextFileW(handle_, &entry); }

private:
    HANDLE handle_;
};

// The run that left a file beside FILE, when the file is one of FILE's temporary files: the
// pattern also finds names that match FILE's only by their short names or by wildcards in it.
std::optional<RunIdentity> WriterOf(const WIN32_FIND_DATAW& entry, const std::wstring& name) {
    const std::wstring found = entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || found.size() < name.size() ||
        CompareStringOrdinal(found.c_str(), static_cast<int>(name.size()), name.c_str(),
                             static_cast<int>(name.size()), TRUE) != CSTR_EQUAL) {
        return std::nullopt;
    }
    return TemporaryFileOwnerOf(found.substr(name.size()));
}

// Only the temporary files of FILE whose run has ended go. One that a live writer holds open
// cannot be deleted, and one that cannot go stays for a later run: it is no part of this one.
void RemoveTemporaryFilesOfEndedRuns(const Place& file) {
    WIN32_FIND_DATAW entry;
    const DirectorySearch search(file.folder + TemporaryFilesPattern(file.name), entry);
    for (bool more = search.Found(); more; more = search.Next(entry)) {
        if (const std::optional<RunIdentity> writer = WriterOf(entry, file.name);
            writer && HasEnded(*writer)) {
            DeleteFileW((file.folder + entry.cFileName).c_str());
        }
    }
}

// Another process has FILE open: a run that has just renamed its file over it, or a reader.
bool HeldByAnother(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// \\?\ and \\.\ are the kernel's \??\.
std::wstring KernelPath(std::wstring extendedPath) {
    if (extendedPath.compare(0, 4, L"\\\\?\\") == 0 ||
        extendedPath.compare(0, 4, L"\\\\.\\") == 0) {
        extendedPath[1] = L'?';
    }
    return extendedPath;
}

DWORD RenameOver(TemporaryFile& temporary, const std::wstring& extendedPath) {
    const std::wstring ntPath = KernelPath(extendedPath);
    const ULONGLONG start = GetTickCount64();
    for (std::uint32_t tries = 1;; ++tries) {
        const DWORD error = temporary.RenameTo(ntPath);
        if (error == ERROR_SUCCESS || !HeldByAnother(error)) {
            return error;
        }
        const std::optional<std::uint32_t> wait = ReplaceRetryWait(tries, GetTickCount64() - start);
        if (!wait) {
            return error;
        }
        Sleep(*wait);
    }
}

// What no wait makes replaceable: a folder, or a read-only file, which Windows refuses to replace
// (Wine's rename replaces it all the same).
bool CannotBeReplaced(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

DWORD WriteWhole(const std::wstring& extendedPath, const std::string& bytes) {
    if (CannotBeReplaced(extendedPath)) {
        return ERROR_ACCESS_DENIED;
    }
    const Place file = PlaceOf(extendedPath);
    RemoveTemporaryFilesOfEndedRuns(file);
    TemporaryFile temporary(file.folder + TemporaryFileName(file.name, ThisRun()));
    if (!temporary.Opened() || !temporary.Write(bytes)) {
        return GetLastError();
    }
    return RenameOver(temporary, extendedPath);
}

}  // namespace

std::optional<ReportLine> WriteFileWhole(const std::string& path, const std::string& bytes) {
    const DWORD error = WriteWhole(ExtendedPath(WideFromUtf8(path)), bytes);
    if (error == ERROR_SUCCESS) {
        return std::nullopt;
    }
    return CannotLine("write '" + path + "'", error, path);
}
