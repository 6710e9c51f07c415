#include "platform/tool_files.h"

#include "platform/ntdll_function.h"
#include "platform/tool_directory.h"
#include "platform/unique_handle.h"

#include <windows.h>
#include <winternl.h>

#if defined(_WIN64)
const wchar_t* const BridgeFileName = L"comenrol64_bridge.dll";
const wchar_t* const TwinFileName = L"comenrol.exe";
#else
const wchar_t* const BridgeFileName = L"comenrol_bridge.dll";
const wchar_t* const TwinFileName = L"comenrol64.exe";
#endif

namespace {

const wchar_t* const PackageFileNames[] = {L"comenrol.exe", L"comenrol_bridge.dll",
                                           L"comenrol64.exe", L"comenrol64_bridge.dll"};

// A file opened to be told apart from others: every name of one file, on one volume, gives the
// same index.
struct OpenedFile {
    UniqueHandle handle;
    LONGLONG index = 0;
};

bool Open(const std::wstring& path, OpenedFile& file) {
    using QueryFile = NtStatus(NTAPI*)(HANDLE file, IO_STATUS_BLOCK* status, void* information,
                                       ULONG size, FILE_INFORMATION_CLASS kind);
    static const auto query = NtdllFunction<QueryFile>("NtQueryInformationFile");
    // No access asked for, so that a file in use, a running executable among them, opens too.
    file.handle.Reset(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    IO_STATUS_BLOCK status;
    LARGE_INTEGER index;
    if (!file.handle.Valid() || query == nullptr ||
        query(file.handle.Get(), &status, &index, sizeof index, FileInternalInformation) < 0) {
        return false;
    }
    file.index = index.QuadPart;
    return true;
}

// Only files of one index have their volumes compared: asking for a volume is the costly part,
// under Wine a request to its mount manager.
bool IsSameFile(const OpenedFile& file, const std::wstring& path) {
    OpenedFile other;
    BY_HANDLE_FILE_INFORMATION left;
    BY_HANDLE_FILE_INFORMATION right;
    return Open(path, other) && other.index == file.index &&
           GetFileInformationByHandle(file.handle.Get(), &left) &&
           GetFileInformationByHandle(other.handle.Get(), &right) &&
           left.dwVolumeSerialNumber == right.dwVolumeSerialNumber;
}

}  // namespace

bool IsToolFile(const std::wstring& path) {
    OpenedFile file;
    if (!Open(path, file)) {
        return false;
    }
    // The running executable may have been renamed; the others are found by their own names.
    if (IsSameFile(file, ToolExecutable())) {
        return true;
    }
    const std::wstring folder = ToolDirectory() + L"\\";
    for (const wchar_t* name : PackageFileNames) {
        if (IsSameFile(file, folder + name)) {
            return true;
        }
    }
    return false;
}
