#pragma once

// The NSIS include that /capture:FILE.nsh writes: two macros without parameters, one that writes
// every key and value the server's registration wrote, with the server's path made the installed
// one ($INSTDIR), and one for the uninstaller that deletes them again. Pure.

#include "core/capture/capture_formats.h"

#include <string>

// The macros' names: Register_NAME and Unregister_NAME, NAME being the server's file name
// without its extension, every character NSIS does not take in a name made an underscore.
std::string NsisMacroSuffix(const std::u16string& serverPath);

// The keys the server owns are deleted whole by the uninstaller, the others lose the values the
// installer wrote and go only when they are left empty (ownership.h); in a package for the
// machine, what the server wrote for the capturing user is left out and named.
CaptureResult NsisDocument(const CaptureModel& model, const CaptureFormat& format);
