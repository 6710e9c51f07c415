#include "core/pe_image.h"

#include <algorithm>

namespace {

constexpr std::uint64_t NewHeaderOffsetField = 0x3C;
constexpr std::uint64_t FileHeaderSize = 20;
constexpr std::uint64_t SectionHeaderSize = 40;
constexpr std::uint64_t ImportDescriptorSize = 20;
constexpr std::uint64_t ExportDirectorySize = 40;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint32_t ExportDirectoryIndex = 0;
constexpr std::uint32_t ImportDirectoryIndex = 1;

// Every read is checked against the file; offsets are 64-bit so that no sum of 32-bit fields
// wraps around.
class FileBytes {
public:
    explicit FileBytes(std::string_view file) : file_(file) {}

    std::uint64_t Size() const { return file_.size(); }

    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= file_.size() && size <= file_.size() - offset;
    }

    template <typename Number>
    std::optional<Number> Read(std::uint64_t offset) const {
        if (!Has(offset, sizeof(Number))) {
            return std::nullopt;
        }
        std::uint64_t number = 0;
        for (std::size_t byte = sizeof(Number); byte > 0; --byte) {
            number = number << 8 | static_cast<unsigned char>(file_[offset + byte - 1]);
        }
        return static_cast<Number>(number);
    }

    // A zero-terminated string that ends before limit.
    std::optional<std::string> String(std::uint64_t offset, std::uint64_t limit) const {
        limit = std::min<std::uint64_t>(limit, file_.size());
        if (offset >= limit) {
            return std::nullopt;
        }
        const std::string_view rest = file_.substr(offset, limit - offset);
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(rest.substr(0, end));
    }

private:
    std::string_view file_;
};

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Where the bytes of an address of the loaded image lie in the file: the headers as they stand,
// a section's bytes up to its raw size. The end is where the bytes stop being that area's.
struct FilePlace {
    std::uint64_t offset;
    std::uint64_t end;
};

struct Headers {
    std::uint16_t machine = 0;
    bool wide = false;
    std::uint64_t headersEnd = 0;  // the headers' size, or the file's when that is smaller
    std::vector<Section> sections;
    struct Directory {
        std::uint32_t address = 0;
        std::uint32_t size = 0;
    } exportDirectory, importDirectory;

    std::optional<FilePlace> Place(std::uint64_t address) const {
        if (address < headersEnd) {
            return FilePlace{address, headersEnd};
        }
        for (const Section& section : sections) {
            if (address >= section.virtualAddress &&
                address - section.virtualAddress < section.rawSize) {
                const std::uint64_t offset =
                    std::uint64_t{section.rawOffset} + (address - section.virtualAddress);
                return FilePlace{offset, std::uint64_t{section.rawOffset} + section.rawSize};
            }
        }
        return std::nullopt;
    }
};

class Reader {
public:
    explicit Reader(std::string_view file) : bytes_(file) {}

    std::optional<std::uint64_t> FileHeaderOffset() const {
        const auto dosSignature = bytes_.Read<std::uint16_t>(0);
        const auto newHeader = bytes_.Read<std::uint32_t>(NewHeaderOffsetField);
        if (!dosSignature || *dosSignature != 0x5A4D || !newHeader) {
            return std::nullopt;
        }
        const auto signature = bytes_.Read<std::uint32_t>(*newHeader);
        if (!signature || *signature != 0x00004550) {
            return std::nullopt;
        }
        return std::uint64_t{*newHeader} + 4;
    }

    std::optional<Headers> ReadHeaders() const {
        const auto fileHeader = FileHeaderOffset();
        if (!fileHeader || !bytes_.Has(*fileHeader, FileHeaderSize)) {
            return std::nullopt;
        }
        Headers headers;
        headers.machine = *bytes_.Read<std::uint16_t>(*fileHeader);
        const std::uint16_t sectionCount = *bytes_.Read<std::uint16_t>(*fileHeader + 2);
        const std::uint16_t optionalSize = *bytes_.Read<std::uint16_t>(*fileHeader + 16);
        const std::uint64_t optional = *fileHeader + FileHeaderSize;
        if (!bytes_.Has(optional, optionalSize)) {
            return std::nullopt;
        }
        const auto magic = bytes_.Read<std::uint16_t>(optional);
        if (!magic || (*magic != Pe32Magic && *magic != Pe32PlusMagic)) {
            return std::nullopt;
        }
        headers.wide = *magic == Pe32PlusMagic;
        const std::uint64_t countField = headers.wide ? 108 : 92;
        if (optionalSize < countField + 4 || optionalSize < 64) {
            return std::nullopt;
        }
        headers.headersEnd =
            std::min<std::uint64_t>(*bytes_.Read<std::uint32_t>(optional + 60), bytes_.Size());
        const std::uint32_t directoryCount = *bytes_.Read<std::uint32_t>(optional + countField);
        const std::uint64_t directories = optional + countField + 4;
        const std::uint64_t directoryRoom = (optionalSize - countField - 4) / 8;
        if (directoryCount > directoryRoom) {
            return std::nullopt;
        }
        if (directoryCount > ExportDirectoryIndex) {
            headers.exportDirectory = ReadDirectory(directories, ExportDirectoryIndex);
        }
        if (directoryCount > ImportDirectoryIndex) {
            headers.importDirectory = ReadDirectory(directories, ImportDirectoryIndex);
        }
        const std::uint64_t sectionTable = optional + optionalSize;
        if (!bytes_.Has(sectionTable, SectionHeaderSize * sectionCount)) {
            return std::nullopt;
        }
        for (std::uint16_t index = 0; index < sectionCount; ++index) {
            const std::uint64_t header = sectionTable + SectionHeaderSize * index;
            Section section{*bytes_.Read<std::uint32_t>(header + 12),
                            *bytes_.Read<std::uint32_t>(header + 16),
                            *bytes_.Read<std::uint32_t>(header + 20)};
            // A section of zero bytes in the file (.bss) may point anywhere.
            if (section.rawSize != 0 && !bytes_.Has(section.rawOffset, section.rawSize)) {
                return std::nullopt;
            }
            headers.sections.push_back(section);
        }
        return headers;
    }

    std::optional<std::vector<ImportedLibrary>> ReadImports(const Headers& headers) const {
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

    std::optional<std::vector<ImportedFunction>> ReadThunks(const Headers& headers,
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

    bool ReadExports(const Headers& headers, PeImage& image) const {
        const Headers::Directory& directory = headers.exportDirectory;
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
    Headers::Directory ReadDirectory(std::uint64_t directories, std::uint32_t index) const {
        return {*bytes_.Read<std::uint32_t>(directories + 8 * index),
                *bytes_.Read<std::uint32_t>(directories + 8 * index + 4)};
    }

    std::optional<std::string> StringAt(const Headers& headers, std::uint64_t address) const {
        const auto place = headers.Place(address);
        if (!place) {
            return std::nullopt;
        }
        return bytes_.String(place->offset, place->end);
    }

    template <typename Number>
    std::optional<Number> ArrayElement(const Headers& headers, std::uint64_t array,
                                       std::uint64_t index) const {
        const auto place = headers.Place(array + sizeof(Number) * index);
        if (!place || place->end - place->offset < sizeof(Number)) {
            return std::nullopt;
        }
        return bytes_.Read<Number>(place->offset);
    }

    FileBytes bytes_;
};

}  // namespace

std::optional<PeImage> ReadPeImage(std::string_view file) {
    const Reader reader(file);
    const auto headers = reader.ReadHeaders();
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
    const Reader reader(file);
    const auto fileHeader = reader.FileHeaderOffset();
    if (!fileHeader) {
        return std::nullopt;
    }
    return FileBytes(file).Read<std::uint16_t>(*fileHeader);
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
