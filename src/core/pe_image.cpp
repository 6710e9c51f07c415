#include "core/pe_image.h"

#include "core/pe_layout.h"

#include <algorithm>

namespace {

constexpr std::uint64_t ImportDescriptorSize = 20;
constexpr std::uint64_t ExportDirectorySize = 40;

class Reader {
public:
    explicit Reader(std::string_view file) : bytes_(file) {}

    std::optional<std::vector<ImportedLibrary>> ReadImports(const PeHeaders& headers) const {
        std::vector<ImportedLibrary> libraries;
        if (headers.importDirectory.address == 0) {
            return libraries;
        }
        for (std::uint64_t descriptor = headers.importDirectory.address;;
             descriptor += ImportDescriptorSize) {
            const auto place = headers.Place(descriptor);
            if (!place || place->end - place->offset < ImportDescriptorSize) {
                return std::nullopt;
            }
            const std::uint32_t lookupTable = *bytes_.Read<std::uint32_t>(place->offset);
            const std::uint32_t name = *bytes_.Read<std::uint32_t>(place->offset + 12);
            const std::uint32_t addressTable = *bytes_.Read<std::uint32_t>(place->offset + 16);
            // The loader's own end of the list.
            if (name == 0 || addressTable == 0) {
                return libraries;
            }
            ImportedLibrary library;
            const auto dllName = StringAt(headers, name);
            if (!dllName || dllName->empty()) {
                return std::nullopt;
            }
            library.dllName = *dllName;
            auto functions = ReadThunks(headers, lookupTable != 0 ? lookupTable : addressTable);
            if (!functions) {
                return std::nullopt;
            }
            library.functions = std::move(*functions);
            libraries.push_back(std::move(library));
        }
    }

    std::optional<std::vector<ImportedFunction>> ReadThunks(const PeHeaders& headers,
                                                            std::uint64_t thunk) const {
        const std::uint64_t thunkSize = headers.wide ? 8 : 4;
        const std::uint64_t ordinalFlag = headers.wide ? 1ULL << 63 : 1ULL << 31;
        std::vector<ImportedFunction> functions;
        for (;; thunk += thunkSize) {
            const auto place = headers.Place(thunk);
            if (!place || place->end - place->offset < thunkSize) {
                return std::nullopt;
            }
            const std::uint64_t value = headers.wide ? *bytes_.Read<std::uint64_t>(place->offset)
                                                     : *bytes_.Read<std::uint32_t>(place->offset);
            if (value == 0) {
                return functions;
            }
            ImportedFunction function;
            if (value & ordinalFlag) {
                function.byOrdinal = true;
                function.ordinal = static_cast<std::uint16_t>(value);
            } else {
                // A hint, then the name.
                const auto name = StringAt(headers, (value & 0x7FFFFFFF) + 2);
                if (!name || name->empty()) {
                    return std::nullopt;
                }
                function.name = *name;
            }
            functions.push_back(std::move(function));
        }
    }

    bool ReadExports(const PeHeaders& headers, PeImage& image) const {
        const PeHeaders::Directory& directory = headers.exportDirectory;
        if (directory.address == 0) {
            return true;
        }
        const auto place = headers.Place(directory.address);
        if (!place || place->end - place->offset < ExportDirectorySize) {
            return false;
        }
        const std::uint32_t base = *bytes_.Read<std::uint32_t>(place->offset + 16);
        const std::uint32_t functionCount = *bytes_.Read<std::uint32_t>(place->offset + 20);
        const std::uint32_t nameCount = *bytes_.Read<std::uint32_t>(place->offset + 24);
        const std::uint32_t functions = *bytes_.Read<std::uint32_t>(place->offset + 28);
        const std::uint32_t names = *bytes_.Read<std::uint32_t>(place->offset + 32);
        const std::uint32_t nameOrdinals = *bytes_.Read<std::uint32_t>(place->offset + 36);
        // Ordinals are 16-bit: a table that reaches past them is no export table.
        if (std::uint64_t{base} + functionCount > 0x10000) {
            return false;
        }
        for (std::uint32_t index = 0; index < functionCount; ++index) {
            const auto address = ArrayElement<std::uint32_t>(headers, functions, index);
            if (!address) {
                return false;
            }
            if (*address == 0) {
                continue;
            }
            ExportedFunction function;
            function.ordinal = static_cast<std::uint16_t>(base + index);
            // An address inside the export directory is the text of a forwarder, not code.
            if (*address >= directory.address &&
                *address - directory.address < std::uint64_t{directory.size}) {
                const auto forwarder = StringAt(headers, *address);
                if (!forwarder || forwarder->empty()) {
                    return false;
                }
                function.forwarder = *forwarder;
            }
            image.exportedFunctions.push_back(std::move(function));
        }
        for (std::uint32_t index = 0; index < nameCount; ++index) {
            const auto nameAddress = ArrayElement<std::uint32_t>(headers, names, index);
            const auto functionIndex = ArrayElement<std::uint16_t>(headers, nameOrdinals, index);
            if (!nameAddress || !functionIndex || *functionIndex >= functionCount) {
                return false;
            }
            const auto name = StringAt(headers, *nameAddress);
            if (!name || name->empty()) {
                return false;
            }
            image.exportedNames.push_back(
                {*name, static_cast<std::uint16_t>(base + *functionIndex)});
        }
        return true;
    }

private:
    std::optional<std::string> StringAt(const PeHeaders& headers, std::uint64_t address) const {
        const auto place = headers.Place(address);
        if (!place) {
            return std::nullopt;
        }
        return bytes_.String(place->offset, place->end);
    }

    template <typename Number>
    std::optional<Number> ArrayElement(const PeHeaders& headers, std::uint64_t array,
                                       std::uint64_t index) const {
        const auto place = headers.Place(array + sizeof(Number) * index);
        if (!place || place->end - place->offset < sizeof(Number)) {
            return std::nullopt;
        }
        return bytes_.Read<Number>(place->offset);
    }

    PeBytes bytes_;
};

}  // namespace

std::optional<PeImage> ReadPeImage(std::string_view file) {
    const Reader reader(file);
    const auto headers = ReadPeHeaders(PeBytes(file));
    if (!headers) {
        return std::nullopt;
    }
    PeImage image;
    image.machine = headers->machine;
    image.wide = headers->wide;
    auto imports = reader.ReadImports(*headers);
    if (!imports || !reader.ReadExports(*headers, image)) {
        return std::nullopt;
    }
    image.imports = std::move(*imports);
    return image;
}

std::optional<std::uint16_t> ReadPeMachine(std::string_view file) {
    const PeBytes bytes(file);
    const auto fileHeader = PeFileHeaderOffset(bytes);
    if (!fileHeader) {
        return std::nullopt;
    }
    return bytes.Read<std::uint16_t>(*fileHeader);
}

bool ExportsName(const PeImage& image, std::string_view name) {
    return std::any_of(image.exportedNames.begin(), image.exportedNames.end(),
                       [&](const ExportedName& exported) { return exported.name == name; });
}

bool ExportsOrdinal(const PeImage& image, std::uint16_t ordinal) {
    return std::any_of(
        image.exportedFunctions.begin(), image.exportedFunctions.end(),
        [&](const ExportedFunction& exported) { return exported.ordinal == ordinal; });
}
