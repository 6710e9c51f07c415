#pragma once

// Scopes that redirect this process's predefined registry keys for the length of a server's
// call, and the scratch key the redirected writes land in.

#include "platform/owned_registry_key.h"

#include <windows.h>

#include <string>

// Sends every use of a predefined key (HKEY_LOCAL_MACHINE, ...) in this process to an open key
// until destroyed. The target must stay open for as long.
class PredefinedKeyOverride {
public:
    PredefinedKeyOverride(HKEY predefined, HKEY target);
    PredefinedKeyOverride(const PredefinedKeyOverride&) = delete;
    PredefinedKeyOverride& operator=(const PredefinedKeyOverride&) = delete;
    ~PredefinedKeyOverride();

    LSTATUS Status() const { return status_; }

private:
    HKEY predefined_;
    LSTATUS status_;
};

// A key of this run's own under HKCU\Software, named for this process and its start time, deleted
// with everything below it when destroyed, whatever happened meanwhile; those that ended runs
// left are deleted first. Non-volatile: a server cannot create a non-volatile key below a
// volatile one.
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
    // Creates a subkey to stand in for one predefined key.
    LSTATUS CreateSubkey(const wchar_t* name, OwnedRegistryKey& subkey) const;

private:
    std::wstring name_;
    OwnedRegistryKey software_;
    OwnedRegistryKey key_;
    LSTATUS status_;
};

// Opens HKCU\Software\Classes, creating it when missing.
LSTATUS OpenUserClasses(OwnedRegistryKey& classes);

// One comenrol: line for a failed registry step, naming what it was doing.
void ReportRegistryFailure(const std::string& step, LSTATUS status);
