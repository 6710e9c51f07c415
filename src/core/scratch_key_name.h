#pragma once

// The name of a run's scratch key under HKCU\Software: it says which run made it, so that a later
// run can tell the keys of runs that ended. Pure.

#include "core/run_identity.h"

#include <optional>
#include <string>

// comenrol scratch <process id> <start time>, both in decimal.
std::wstring ScratchKeyName(const RunIdentity& owner);

// The run a key name says made it, or nothing when the name is no scratch key's.
std::optional<RunIdentity> ScratchKeyOwnerOf(const std::wstring& name);
