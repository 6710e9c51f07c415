#pragma once

// The NSIS include that /capture:FILE.nsh writes: two macros without parameters, one that writes
// every key and value the server's registration wrote, with the server's path made the installed
// one ($INSTDIR), and one for the uninstaller that deletes them again. Pure.

#include "core/capture_writer.h"

#include <string>

// The macros' names: Register_NAME and Unregister_NAME, NAME being the server's file name
// without its extension, every character NSIS does not take in a name made an underscore.
std::string NsisMacroSuffix(const std::u16string& serverPath);

CaptureResult NsisDocument(const std::vector<RegFileSection>& sections,
                           const CapturedServer& server);
