#include "modes/ended_runs.h"

#include "modes/registry_access.h"
#include "platform/unique_handle.h"

#include <vector>

namespace {

std::uint64_t TimeValue(const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

std::optional<std::uint64_t> StartTimeOf(HANDLE process) {
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) {
        return std::nullopt;
    }
    return TimeValue(creation);
}

bool HasEnded(const ScratchKeyOwner& owner, const ScratchKeyOwner& thisRun) {
    if (owner.processId == thisRun.processId) {
        return owner.startTime != thisRun.startTime;
    }
    const UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner.processId));
    if (process.Get() == nullptr) {
        // Any other refusal (access denied) is of a process that exists.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.Get(), &exitCode) && exitCode != STILL_ACTIVE) {
        return true;
    }
    if (!owner.startTime) {
        return false;
    }
    const std::optional<std::uint64_t> startTime = StartTimeOf(process.Get());
    return startTime && *startTime != *owner.startTime;
}

}  // namespace

ScratchKeyOwner ThisRun() {
    ScratchKeyOwner run;
    run.processId = GetCurrentProcessId();
    run.startTime = StartTimeOf(GetCurrentProcess()).value_or(0);
    return run;
}

void RemoveScratchKeysOfEndedRuns(HKEY software) {
    const ScratchKeyOwner thisRun = ThisRun();
    std::vector<std::wstring> ended;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name / sizeof name[0];
        if (RegEnumKeyExW(software, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::wstring key(name, length);
        if (const std::optional<ScratchKeyOwner> owner = ScratchKeyOwnerOf(key);
            owner && HasEnded(*owner, thisRun)) {
            ended.push_back(key);
        }
    }
    // A key that cannot go stays for a later run; it is no part of this one.
    for (const std::wstring& key : ended) {
        DeleteRegistryTree(software, key);
    }
}
