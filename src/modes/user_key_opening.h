#pragma once

// The user's own keys for a server that opens them by RegOpenCurrentUser or
// RegOpenUserClassesRoot: Windows finds them by the user's name, past every override, and Wine
// below HKEY_USERS, where a mode has a stand-in. Here they are the keys the mode gives
// HKEY_CURRENT_USER, and its Software\Classes.

#include "platform/owned_registry_key.h"

#include <windows.h>

#include <string>

class UserKeyOpening {
public:
    // Takes HKEY_CURRENT_USER as it is mapped now, before the server can map it to keys of its
    // own.
    UserKeyOpening();

    // The keys of the user whose token this is: the user's own as the mode gives them, or another
    // user's below HKEY_USERS, which the mode redirects too.
    LSTATUS Open(HANDLE token, bool classes, REGSAM access, HKEY* result) const;

private:
    OwnedRegistryKey currentUser_;
    LSTATUS currentUserStatus_;
    std::u16string ownUser_;
};
