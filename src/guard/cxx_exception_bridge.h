#pragma once

#include "bridge/cxx_bridge_interface.h"
#include "core/report_line.h"

#include <optional>

struct BridgeLookup {
    BridgeCall call = nullptr;
    // When the bridge is needed but cannot be loaded: the line that says so.
    std::optional<ReportLine> missing;
};

// The bridge's call when the process holds the MinGW C++ runtime, which a server built on it
// has loaded by the time it is loaded itself; no call otherwise.
BridgeLookup CppExceptionBridgeForLoadedServer();
