#pragma once

#include "registration/server_load.h"

#include <string>

// Why the loader refused a server of this tool's own architecture, found by resolving its
// imports as the loader just did, from the folders it searched: the first DLL missing, of the
// other architecture or no image, or the first import a DLL does not export, as the part of the
// line after the server's path. Empty when the search finds nothing wrong (a DLL's
// initialisation failed, say) or the server's file cannot be read.
std::string LoadFailureCause(const std::string& path, DependencySearch search);
