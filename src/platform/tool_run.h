#pragma once

// This run of the tool, and whether another has ended, for what runs leave behind them under
// names that say which run made it (core/run_identity.h).

#include "core/run_identity.h"

// This process's id and start time.
RunIdentity ThisRun();

// Whether the run's process is gone or its id now belongs to a process started at another time.
// A run named by a process id alone whose id is in use cannot be told from a live one, so it has
// not ended; nor has one whose process the system will not say anything about.
bool HasEnded(const RunIdentity& run);
