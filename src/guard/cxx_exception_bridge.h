#pragma once

#include "bridge/cxx_bridge_interface.h"

// The bridge's call when the process holds the MinGW C++ runtime, which a server built on it
// has loaded by the time it is loaded itself; null otherwise. When the bridge is needed but
// cannot be loaded, says so on standard error and gives null.
BridgeCall CppExceptionBridgeForLoadedServer();
