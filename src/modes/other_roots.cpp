#include "modes/other_roots.h"

#include "core/utf8_text.h"
#include "modes/registry_access.h"
#include "platform/error_stream.h"

#include <sddl.h>

#include <memory>

namespace {

const wchar_t CurrentConfigStandIn[] = L"comenrol HKEY_CURRENT_CONFIG";
const wchar_t UsersStandIn[] = L"comenrol HKEY_USERS";

// The SID of the user this process runs as, as HKEY_USERS names its key; empty when unknown.
std::u16string OwnUserKeyName() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    std::u16string name;
    wchar_t* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        name = Utf16FromWide(text);
        LocalFree(text);
    }
    CloseHandle(token);
    return name;
}

const RegistryTree* SubkeyNamed(const RegistryTree& tree, const std::u16string& name) {
    return name.empty() ? nullptr : FindSubkey(tree, name);
}

void ReportNotKept(const std::string& root, const std::u16string& path) {
    WriteErrorLine("comenrol: not kept, the server wrote it for the whole machine: " + root +
                   (path.empty() ? std::string() : "\\" + Utf8FromUtf16(path)));
}

}  // namespace

OtherRootStandIns::OtherRootStandIns(const ScratchKey& scratch)
    : scratch_(scratch), status_(scratch.CreateSubkey(CurrentConfigStandIn, currentConfig_)) {
    if (status_ == ERROR_SUCCESS) {
        status_ = scratch.CreateSubkey(UsersStandIn, users_);
    }
}

std::vector<PredefinedKeyTarget> OtherRootStandIns::Redirections() const {
    return {{HKEY_CURRENT_CONFIG, CurrentConfig()}, {HKEY_USERS, Users()}};
}

OtherRootsRedirected::OtherRootsRedirected(const OtherRootStandIns& standIns)
    : currentConfig_(HKEY_CURRENT_CONFIG, standIns.CurrentConfig()),
      users_(HKEY_USERS, standIns.Users()) {}

LSTATUS OtherRootsRedirected::Status() const {
    return currentConfig_.Status() != ERROR_SUCCESS ? currentConfig_.Status() : users_.Status();
}

LSTATUS OtherRootStandIns::Collect(RegistryTree& currentConfig, RegistryTree& users) {
    LSTATUS status = ReadRegistryTree(currentConfig_.Get(), currentConfig);
    if (status == ERROR_SUCCESS) {
        status = ReadRegistryTree(users_.Get(), users);
    }
    currentConfig_ = OwnedRegistryKey();
    users_ = OwnedRegistryKey();
    for (const wchar_t* standIn : {CurrentConfigStandIn, UsersStandIn}) {
        if (const LSTATUS deleted = DeleteRegistryTree(scratch_.Get(), standIn);
            status == ERROR_SUCCESS) {
            status = deleted;
        }
    }
    return status;
}

const RegistryTree* OwnUserKey(const RegistryTree& users) {
    return SubkeyNamed(users, OwnUserKeyName());
}

const RegistryTree* OwnUserClassesKey(const RegistryTree& users) {
    const std::u16string name = OwnUserKeyName();
    return SubkeyNamed(users, name.empty() ? name : name + u"_Classes");
}

bool ReportOtherRootsNotKept(const RegistryTree& currentConfig, const RegistryTree& users) {
    bool any = false;
    if (!currentConfig.values.empty()) {
        ReportNotKept("HKEY_CURRENT_CONFIG", {});
        any = true;
    }
    for (const RegistryTree& key : currentConfig.subkeys) {
        ReportNotKept("HKEY_CURRENT_CONFIG", key.name);
        any = true;
    }
    if (!users.values.empty()) {
        ReportNotKept("HKEY_USERS", {});
        any = true;
    }
    const RegistryTree* own = OwnUserKey(users);
    const RegistryTree* ownClasses = OwnUserClassesKey(users);
    for (const RegistryTree& key : users.subkeys) {
        if (&key != own && &key != ownClasses) {
            ReportNotKept("HKEY_USERS", key.name);
            any = true;
        }
    }
    return any;
}
