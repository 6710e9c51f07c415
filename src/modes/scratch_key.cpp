#include "modes/scratch_key.h"

#include "core/scratch_key_name.h"
#include "modes/registry_access.h"
#include "platform/unique_handle.h"

#include <optional>
#include <vector>

namespace {

LSTATUS CreateKey(HKEY parent, const wchar_t* name, OwnedRegistryKey& key) {
    return RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key.Receive(), nullptr);
}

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

ScratchKeyOwner ThisRun() {
    ScratchKeyOwner run;
    run.processId = GetCurrentProcessId();
    run.startTime = StartTimeOf(GetCurrentProcess()).value_or(0);
    return run;
}

// A key of a process id in use without a start time cannot be told from a live run's, so it
// stays.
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

// Every scratch key below software whose run has ended goes, whatever it holds, links included.
void RemoveScratchKeysOfEndedRuns(HKEY software, const ScratchKeyOwner& thisRun) {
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

}  // namespace

ScratchKey::ScratchKey() : status_(CreateKey(HKEY_CURRENT_USER, L"Software", software_)) {
    const ScratchKeyOwner thisRun = ThisRun();
    name_ = ScratchKeyName(thisRun);
    if (status_ == ERROR_SUCCESS) {
        RemoveScratchKeysOfEndedRuns(software_.Get(), thisRun);
        status_ = CreateKey(software_.Get(), name_.c_str(), key_);
    }
}

ScratchKey::~ScratchKey() {
    key_ = OwnedRegistryKey();
    Delete();
}

void ScratchKey::Delete() const {
    if (software_.Get() != nullptr) {
        DeleteRegistryTree(software_.Get(), name_);
    }
}

LSTATUS ScratchKey::CreateStandIn(const wchar_t* name, OwnedRegistryKey& standIn) const {
    return CreateKey(key_.Get(), name, standIn);
}
