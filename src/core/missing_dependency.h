#pragma once

#include "core/pe_image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the search for a failed load's cause learns of one imported DLL name.
struct LocatedDependency {
    enum class Kind {
        Missing,  // in none of the folders the loader searched
        Sound,    // loaded already, an API set, or the system's own: not gone into
        File,     // a file in one of the folders: read and gone into
    };
    Kind kind = Kind::Missing;
    std::string path;              // of a File
    std::optional<PeImage> image;  // of a File; nothing when it is no PE image
    // Whether a Sound one exports a function; none answers yes.
    std::function<bool(const ImportedFunction&)> exports;
};

struct DependencySearchContext {
    std::uint16_t ownMachine = 0;
    // Resolves a DLL name as the loader did for the server's load.
    std::function<LocatedDependency(const std::string& dllName)> locate;
    std::function<std::string(std::uint16_t machine)> machineName;
};

// The first missing piece of the server's load-time dependencies, depth-first in import order,
// as the part of the line after the server's path ("it needs 'viewcore.dll', which is in none of
// the folders the loader searched"); empty when nothing is missing.
std::string MissingDependencyText(const PeImage& server, const std::string& serverFileName,
                                  const DependencySearchContext& context);
