#pragma once

// A file read whole, for the pure readers of its bytes (the PE image, its version resource).

#include <optional>
#include <string>

// The bytes of the file at path (UTF-8); nothing when it cannot be read, or when it is larger
// than any DLL a server ships with.
std::optional<std::string> ReadFileBytes(const std::string& path);
