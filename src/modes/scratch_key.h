#pragma once

// A key of this run's own under HKCU\Software, named for this process and its start time
// (core/scratch_key_name.h), that the keys a registry mode redirects to stand in for the
// predefined ones live in.

#include "platform/owned_registry_key.h"

#include <windows.h>

#include <string>

// Deleted with everything below it when destroyed, whatever happened meanwhile; the scratch keys
// that ended runs left are deleted first. Non-volatile: a server cannot create a non-volatile key
// below a volatile one.
class ScratchKey {
public:
    ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    ~ScratchKey();
    // Deletes it now, as the destructor would: for a process that ends without destructors.
    void Delete() const;

    LSTATUS Status() const { return status_; }
    HKEY Get() const { return key_.Get(); }
    // Creates the subkey that stands in for one predefined key.
    LSTATUS CreateStandIn(const wchar_t* name, OwnedRegistryKey& standIn) const;

private:
    std::wstring name_;
    OwnedRegistryKey software_;
    OwnedRegistryKey key_;
    LSTATUS status_;
};
