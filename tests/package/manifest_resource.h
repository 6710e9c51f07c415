#pragma once

#include <optional>
#include <string>

// The text of a program's application manifest, resource 1 of type RT_MANIFEST, as the loader
// reads it; empty when the file has none.
std::optional<std::string> ManifestOf(const std::string& path);
