#pragma once

// A small .reg file reader of the fuzz test's own, written apart from the writer so that a
// round trip shows the writer's faults instead of sharing them.

#include "core/registry_tree.h"

#include <optional>
#include <string>
#include <vector>

// The text of a UTF-16LE file with its byte order mark, or nothing when the bytes are not that:
// an odd length, no mark, or a surrogate without its partner.
std::optional<std::u16string> Utf16TextOf(const std::string& bytes);

// The trees below the given section paths, as the text lists them, or nothing when a line is
// not one this tool's .reg files have.
std::optional<std::vector<RegistryTree>> ReadRegFile(const std::u16string& text,
                                                     const std::vector<std::u16string>& sections);
