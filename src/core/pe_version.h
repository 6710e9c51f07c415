#pragma once

// The file version of a PE image's version resource, read from the file's bytes as the loader
// would find it, without version.dll: the tool imports nothing it does not need. Pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The four parts of VS_FIXEDFILEINFO's file version, the most significant first.
using PeFileVersion = std::array<std::uint16_t, 4>;

// The first version resource's file version; nothing when the image has none, or when any
// offset, size or signature on the way to it lies outside the file or is malformed.
std::optional<PeFileVersion> ReadPeFileVersion(std::string_view file);

// "a.b.c.d", in decimal.
std::string PeFileVersionText(const PeFileVersion& version);
