#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the loader reads of a PE file to bind it: its machine, the DLLs and functions it imports
// at load time (delay-loaded ones are left out: they bind at their first call), and what it
// exports. Read from the file's bytes, not from a mapped image.

struct ImportedFunction {
    bool byOrdinal = false;
    std::uint16_t ordinal = 0;  // when byOrdinal
    std::string name;           // otherwise

    bool operator==(const ImportedFunction& other) const {
        return byOrdinal == other.byOrdinal && ordinal == other.ordinal && name == other.name;
    }
};

struct ImportedLibrary {
    std::string dllName;  // as the importer wrote it, without a folder
    std::vector<ImportedFunction> functions;

    bool operator==(const ImportedLibrary& other) const {
        return dllName == other.dllName && functions == other.functions;
    }
};

struct ExportedFunction {
    std::uint16_t ordinal = 0;
    std::string forwarder;  // "OTHER.Function" or "OTHER.#12" when forwarded; empty otherwise

    bool operator==(const ExportedFunction& other) const {
        return ordinal == other.ordinal && forwarder == other.forwarder;
    }
};

struct ExportedName {
    std::string name;
    std::uint16_t ordinal = 0;  // of the function the name stands for

    bool operator==(const ExportedName& other) const {
        return name == other.name && ordinal == other.ordinal;
    }
};

struct PeImage {
    std::uint16_t machine = 0;
    bool wide = false;  // PE32+, with 64-bit import thunks
    std::vector<ImportedLibrary> imports;
    std::vector<ExportedFunction> exportedFunctions;  // in ordinal order
    std::vector<ExportedName> exportedNames;          // in the file's order

    bool operator==(const PeImage& other) const {
        return machine == other.machine && wide == other.wide && imports == other.imports &&
               exportedFunctions == other.exportedFunctions && exportedNames == other.exportedNames;
    }
};

// The image's tables; nothing when the bytes are no PE image or any offset, size, count or name
// of the tables read lies outside the file or is malformed.
std::optional<PeImage> ReadPeImage(std::string_view file);

// The machine field alone: the file header, without the tables behind it.
std::optional<std::uint16_t> ReadPeMachine(std::string_view file);

// Whether the image exports a function of that name, or of that ordinal; a forwarded export
// counts, since the loader follows it.
bool ExportsName(const PeImage& image, std::string_view name);
bool ExportsOrdinal(const PeImage& image, std::uint16_t ordinal);
