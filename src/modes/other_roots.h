#pragma once

// HKEY_CURRENT_CONFIG and HKEY_USERS under /user: both belong to the machine, except the
// current user's own keys below HKEY_USERS (its SID, and its SID with _Classes), which are
// HKEY_CURRENT_USER and its classes by another name. Shared by /user and by /capture: with
// /user.

#include "core/registry_tree.h"
#include "modes/registry_redirection.h"
#include "modes/run_containment.h"

#include <string>
#include <vector>

// Stand-ins for the two roots below /user's scratch key, under names of their own that its walk
// of the machine's keys does not take for the server's.
class OtherRootStandIns {
public:
    explicit OtherRootStandIns(const ScratchKey& scratch);

    LSTATUS Status() const { return status_; }
    HKEY CurrentConfig() const { return currentConfig_.Get(); }
    HKEY Users() const { return users_.Get(); }
    std::vector<PredefinedKeyTarget> Redirections() const;
    // What the server wrote below each, which are then taken out of the scratch key.
    LSTATUS Collect(RegistryTree& currentConfig, RegistryTree& users);

private:
    const ScratchKey& scratch_;
    OwnedRegistryKey currentConfig_;
    OwnedRegistryKey users_;
    LSTATUS status_;
};

// Both roots sent to their stand-ins until destroyed.
class OtherRootsRedirected {
public:
    explicit OtherRootsRedirected(const OtherRootStandIns& standIns);

    // The first failure, or success.
    LSTATUS Status() const;

private:
    PredefinedKeyOverride currentConfig_;
    PredefinedKeyOverride users_;
};

// The current user's own keys among what the server wrote below HKEY_USERS; null when it wrote
// none there.
const RegistryTree* OwnUserKey(const RegistryTree& users);
const RegistryTree* OwnUserClassesKey(const RegistryTree& users);

// One comenrol: line for each topmost key below HKEY_CURRENT_CONFIG, and below HKEY_USERS other
// than the user's own; gives whether there was any.
bool ReportOtherRootsNotKept(const RegistryTree& currentConfig, const RegistryTree& users);
