#pragma once

// What /user keeps of a server's machine-wide writes: its classes. Shared by /user and by
// /capture: with /user, which both drop and name the rest.

#include "core/registry_tree.h"

// Where the server's machine-wide classes live below HKEY_LOCAL_MACHINE.
extern const char16_t* const MachineClassesPath;

// One comenrol: line for each topmost key below HKEY_LOCAL_MACHINE that holds something other
// than classes; gives whether there was any.
bool ReportMachineKeysNotKept(const RegistryTree& machine);

// One comenrol: line for each registry link the server made below HKEY_LOCAL_MACHINE, none of
// which is followed or kept; gives whether there was any.
bool ReportLinksNotKept(const RegistryTree& machine);
