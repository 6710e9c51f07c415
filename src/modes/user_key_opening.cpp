#include "modes/user_key_opening.h"

#include "modes/registry_access.h"
#include "modes/user_keys.h"

UserKeyOpening::UserKeyOpening()
    // Enough to open the key again and to create the classes below it.
    : currentUserStatus_(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0,
                                       KEY_READ | KEY_CREATE_SUB_KEY, currentUser_.Receive())),
      ownUser_(OwnUserKeyName()) {}

LSTATUS UserKeyOpening::Open(HANDLE token, bool classes, REGSAM access, HKEY* result) const {
    std::u16string user;
    if (const LSTATUS status = UserKeyNameOf(token, user); status != ERROR_SUCCESS) {
        return status;
    }
    if (user != ownUser_) {
        const std::wstring name = WideFromUtf16(user) + (classes ? L"_Classes" : L"");
        return RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, access, result);
    }
    if (currentUserStatus_ != ERROR_SUCCESS) {
        return currentUserStatus_;
    }
    if (!classes) {
        return RegOpenKeyExW(currentUser_.Get(), nullptr, 0, access, result);
    }
    // A capture's stand-in has no classes until the server writes some.
    return RegCreateKeyExW(currentUser_.Get(), L"Software\\Classes", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, access, nullptr, result, nullptr);
}
