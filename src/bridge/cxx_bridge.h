#pragma once

#include "bridge/cxx_bridge_interface.h"

// Exported by the bridge DLL; linked directly into a program that is its own server, as the
// fault guard's tests are.
extern "C" __declspec(dllexport) int CallCatchingCppExceptions(const ServerCall* call, long* status,
                                                               BridgeMessageReceiver receive,
                                                               void* context);
