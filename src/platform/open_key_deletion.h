#pragma once

#include <windows.h>

// Deletes the key that key refers to, which must have no subkeys left. Unlike RegDeleteKey,
// which opens the key again by name and so follows a registry link to its target, this deletes
// a link opened with REG_OPTION_OPEN_LINK as the link itself.
LSTATUS DeleteOpenKey(HKEY key);
