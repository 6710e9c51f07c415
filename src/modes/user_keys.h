#pragma once

// The current user's own keys, where /user keeps what a server writes.

#include "platform/owned_registry_key.h"

#include <windows.h>

#include <string>

// Opens HKCU\Software\Classes, creating it when missing.
LSTATUS OpenUserClasses(OwnedRegistryKey& classes);

// The user a token is for, by the name of its key below HKEY_USERS (its SID).
LSTATUS UserKeyNameOf(HANDLE token, std::u16string& name);

// The user this process runs as, by the name of its key below HKEY_USERS; empty when unknown.
std::u16string OwnUserKeyName();
