#pragma once

// Writing a file whole or not at all.

#include "core/report_line.h"

#include <optional>
#include <string>

// Writes bytes to a temporary file beside path (UTF-8) and renames it over path, so that path is
// either what it was or the whole new file. Gives the line that says why it failed, or nothing.
std::optional<ReportLine> WriteFileWhole(const std::string& path, const std::string& bytes);
