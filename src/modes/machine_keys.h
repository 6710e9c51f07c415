#pragma once

// What the machine has, asked after a run's redirection has ended: a key the server only opened
// in an empty stand-in looks new there, and the machine tells whether it is.

#include <string>

// Whether the machine has the key of that full name (HKEY_LOCAL_MACHINE, HKEY_CURRENT_CONFIG or
// HKEY_USERS and the path below it), in the view of the registry the server has; a key the
// user may not open is there too. An object, not a function: a std::function made of a
// function's pointer would bring the runtime's descriptions of every fundamental type into the
// tool, 7 KiB.
struct MachineHasKey {
    bool operator()(const std::u16string& fullName) const;
};
