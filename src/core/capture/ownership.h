#pragma once

// What an uninstall may take: the rule of ownership. The server owns a class key whose
// InprocServer32 or LocalServer32 names its file or a file of its folder, a ProgID whose CLSID
// names one of those classes, a type library version whose win32 or win64 path names its file,
// and an AppID that only its own classes name; those go whole. Anywhere else only the values it
// wrote go, and a key only when it is left empty; the containers every registration shares, and
// every key the server created empty where it wrote no value above it, are made on install if
// missing and never removed. Pure.

#include "core/capture/capture_model.h"

// Gives every key of the model its role and, for a machine-wide capture, marks what the server
// wrote for the capturing user alone.
void AssignRoles(CaptureModel& model);
