#pragma once

// The message texts of faults, taken from the system's own exception record and the module
// that holds an address.

#include "core/fault_message_text.h"

#include <windows.h>

// context may be null, or lack the SSE state; the register then reads as 0.
FaultRecord FaultRecordFrom(const EXCEPTION_RECORD& record, const CONTEXT* context = nullptr);

// Writes the file name of the module whose image holds the address into name, in UTF-8, empty
// when the address lies in no module. Allocates nothing; a name cut to capacity ends on a whole
// character.
void ModuleFileNameAt(std::uintptr_t address, char* name, DWORD capacity) noexcept;
