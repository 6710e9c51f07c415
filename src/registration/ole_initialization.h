#pragma once

// /ole: OLE initialised on the tool's thread before the server is loaded, as servers written for
// the system's own registration tool expect. ole32.dll is loaded only here, from the system
// folder by its full path, so that a run without /ole does not carry it (nor user32 with it).

#include "core/report_line.h"

#include <optional>

// The line that says why it failed, or nothing. OLE stays initialised until the process ends.
std::optional<ReportLine> InitializeOle();
