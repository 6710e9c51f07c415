#pragma once

// What /user keeps of a run's writes and what it names as not kept, for /user and for
// /capture: with /user alike: the classes, whatever root the server wrote them through, and the
// user's own keys, HKEY_CURRENT_USER and its two names below HKEY_USERS; everything else the
// server wrote belongs to the whole machine. Pure.

#include "core/reg_file_writer.h"

#include <functional>
#include <string>
#include <vector>

// What the server wrote through each predefined key, as read from the key that stood in for it;
// null for a root whose writes went where /user keeps them already.
struct WrittenRoots {
    const RegistryTree* classesRoot = nullptr;
    const RegistryTree* localMachine = nullptr;
    const RegistryTree* currentUser = nullptr;
    const RegistryTree* users = nullptr;
    const RegistryTree* currentConfig = nullptr;
};

// The names of the two sections of what is kept.
extern const char16_t* const UserClassesSection;  // HKEY_CURRENT_USER\Software\Classes
extern const char16_t* const CurrentUserSection;  // HKEY_CURRENT_USER

struct PerUserSplit {
    // Each kept tree under one of the two section names, the classes through HKEY_CLASSES_ROOT
    // first, then those through HKEY_LOCAL_MACHINE, then the user's keys and the user's keys of
    // HKEY_USERS.
    std::vector<RegFileSection> kept;
    // One line (UTF-8, without the tool's prefix) for each key holding values, empty key the
    // machine lacks and link not kept, by one rule for every root (registry_tree.h's
    // KeysWrittenOutside and LinkPaths): HKEY_LOCAL_MACHINE, then HKEY_CURRENT_CONFIG, then
    // HKEY_USERS.
    std::vector<std::string> notKept;
};

// Whether the machine has a key already, by its full name (HKEY_LOCAL_MACHINE\Software\X). The
// stand-ins start empty, so a key the server only opened there is new in them; that is no key
// created for the machine.
using MachineKeyQuery = std::function<bool(const std::u16string& fullName)>;

// ownUserKeyName: the user's SID as HKEY_USERS names its key; empty when unknown, and then
// nothing below HKEY_USERS is the user's.
PerUserSplit SplitForUser(const WrittenRoots& written, const std::u16string& ownUserKeyName,
                          const MachineKeyQuery& machineHasKey);
