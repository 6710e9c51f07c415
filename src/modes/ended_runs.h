#pragma once

// Telling this run's scratch key from those of runs that have ended, which a killed or
// terminated run leaves behind under HKCU\Software.

#include "core/scratch_key_name.h"

#include <windows.h>

// This process's id and start time.
ScratchKeyOwner ThisRun();

// Deletes every scratch key below software whose run has ended, whatever it holds, links
// included. A key whose process still runs is left, and so is an earlier version's key (process
// id alone) of a process id in use, which cannot be told from a live run's.
void RemoveScratchKeysOfEndedRuns(HKEY software);
