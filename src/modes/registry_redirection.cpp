#include "modes/registry_redirection.h"

#include "core/message_inserts.h"
#include "modes/ended_runs.h"
#include "modes/registry_access.h"
#include "platform/error_stream.h"

PredefinedKeyOverride::PredefinedKeyOverride(HKEY predefined, HKEY target)
    : predefined_(predefined), status_(RegOverridePredefKey(predefined, target)) {}

PredefinedKeyOverride::~PredefinedKeyOverride() {
    if (status_ == ERROR_SUCCESS) {
        RegOverridePredefKey(predefined_, nullptr);
    }
}

namespace {

LSTATUS CreateKey(HKEY parent, const wchar_t* name, OwnedRegistryKey& key) {
    return RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key.Receive(), nullptr);
}

}  // namespace

ScratchKey::ScratchKey()
    : name_(ScratchKeyName(ThisRun())),
      status_(CreateKey(HKEY_CURRENT_USER, L"Software", software_)) {
    if (status_ == ERROR_SUCCESS) {
        RemoveScratchKeysOfEndedRuns(software_.Get());
    }
    if (status_ == ERROR_SUCCESS) {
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

LSTATUS ScratchKey::CreateSubkey(const wchar_t* name, OwnedRegistryKey& subkey) const {
    return CreateKey(key_.Get(), name, subkey);
}

LSTATUS OpenUserClasses(OwnedRegistryKey& classes) {
    return CreateKey(HKEY_CURRENT_USER, L"Software\\Classes", classes);
}

void ReportRegistryFailure(const std::string& step, LSTATUS status) {
    std::string text = SystemMessage(static_cast<DWORD>(status), UnnamedFileInsert);
    std::string number = "error " + std::to_string(status);
    WriteErrorLine("comenrol: cannot " + step + ": " +
                   (text.empty() ? number : text + " (" + number + ")"));
}
