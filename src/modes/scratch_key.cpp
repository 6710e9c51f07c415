#include "modes/scratch_key.h"

#include "core/scratch_key_name.h"
#include "modes/registry_access.h"
#include "platform/tool_run.h"

#include <optional>
#include <vector>

namespace {

LSTATUS CreateKey(HKEY parent, const wchar_t* name, OwnedRegistryKey& key) {
    return RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key.Receive(), nullptr);
}

// Every scratch key below software whose run has ended goes, whatever it holds, links included.
void RemoveScratchKeysOfEndedRuns(HKEY software) {
    std::vector<std::wstring> ended;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name / sizeof name[0];
        if (RegEnumKeyExW(software, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::wstring key(name, length);
        if (const std::optional<RunIdentity> owner = ScratchKeyOwnerOf(key);
            owner && HasEnded(*owner)) {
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
    name_ = ScratchKeyName(ThisRun());
    if (status_ == ERROR_SUCCESS) {
        RemoveScratchKeysOfEndedRuns(software_.Get());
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
