#pragma once

// Writing a file whole or not at all.

#include <string>

// Writes bytes to a temporary file beside path (UTF-8) and renames it over path, so that path is
// either what it was or the whole new file. Gives false after saying why on standard error.
bool ReplaceFile(const std::string& path, const std::string& bytes);
