#include "pe_image_writer.h"

#include <algorithm>
#include <cstdint>

namespace {

class Bytes {
public:
    std::size_t Size() const { return bytes_.size(); }
    const std::string& Text() const { return bytes_; }

    void Put(std::size_t offset, std::uint64_t number, std::size_t width) {
        if (bytes_.size() < offset + width) {
            bytes_.resize(offset + width, '\0');
        }
        for (std::size_t byte = 0; byte < width; ++byte) {
            bytes_[offset + byte] = static_cast<char>(number >> (8 * byte));
        }
    }

    std::size_t Append(std::size_t width) {
        const std::size_t offset = bytes_.size();
        bytes_.resize(offset + width, '\0');
        return offset;
    }

    std::size_t AppendString(const std::string& text) {
        const std::size_t offset = bytes_.size();
        bytes_ += text;
        bytes_ += '\0';
        return offset;
    }

private:
    std::string bytes_;
};

std::uint32_t Address(std::size_t sectionOffset) {
    return PeImageLayout::SectionAddress + static_cast<std::uint32_t>(sectionOffset);
}

struct Directory {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

Directory WriteImports(const PeImage& image, Bytes& section) {
    if (image.imports.empty()) {
        return {};
    }
    const std::size_t thunkWidth = image.wide ? 8 : 4;
    const std::uint64_t ordinalFlag = image.wide ? 1ULL << 63 : 1ULL << 31;
    const std::size_t descriptors = section.Append(20 * (image.imports.size() + 1));
    for (std::size_t index = 0; index < image.imports.size(); ++index) {
        const ImportedLibrary& library = image.imports[index];
        const std::size_t count = library.functions.size() + 1;
        const std::size_t lookup = section.Append(thunkWidth * count);
        const std::size_t addresses = section.Append(thunkWidth * count);
        for (std::size_t function = 0; function < library.functions.size(); ++function) {
            const ImportedFunction& imported = library.functions[function];
            std::uint64_t thunk = ordinalFlag | imported.ordinal;
            if (!imported.byOrdinal) {
                const std::size_t hintAndName = section.Append(2);
                section.AppendString(imported.name);
                thunk = Address(hintAndName);
            }
            section.Put(lookup + thunkWidth * function, thunk, thunkWidth);
            section.Put(addresses + thunkWidth * function, thunk, thunkWidth);
        }
        const std::size_t name = section.AppendString(library.dllName);
        const std::size_t descriptor = descriptors + 20 * index;
        section.Put(descriptor, Address(lookup), 4);
        section.Put(descriptor + 12, Address(name), 4);
        section.Put(descriptor + 16, Address(addresses), 4);
    }
    return {Address(descriptors), static_cast<std::uint32_t>(20 * (image.imports.size() + 1))};
}

// Functions that are not forwarded point at the section's first bytes, which are no table.
Directory WriteExports(const PeImage& image, Bytes& section) {
    if (image.exportedFunctions.empty() && image.exportedNames.empty()) {
        return {};
    }
    std::uint32_t lowest = 0xFFFF;
    std::uint32_t highest = 0;
    for (const ExportedFunction& function : image.exportedFunctions) {
        lowest = std::min<std::uint32_t>(lowest, function.ordinal);
        highest = std::max<std::uint32_t>(highest, function.ordinal);
    }
    for (const ExportedName& name : image.exportedNames) {
        lowest = std::min<std::uint32_t>(lowest, name.ordinal);
        highest = std::max<std::uint32_t>(highest, name.ordinal);
    }
    const std::uint32_t functionCount = highest - lowest + 1;
    const std::size_t directory = section.Append(40);
    const std::size_t functions = section.Append(4 * functionCount);
    const std::size_t names = section.Append(4 * image.exportedNames.size());
    const std::size_t nameOrdinals = section.Append(2 * image.exportedNames.size());
    section.Put(directory + 16, lowest, 4);
    section.Put(directory + 20, functionCount, 4);
    section.Put(directory + 24, image.exportedNames.size(), 4);
    section.Put(directory + 28, Address(functions), 4);
    section.Put(directory + 32, Address(names), 4);
    section.Put(directory + 36, Address(nameOrdinals), 4);
    for (const ExportedFunction& function : image.exportedFunctions) {
        const std::uint32_t address = function.forwarder.empty()
                                          ? Address(0)
                                          : Address(section.AppendString(function.forwarder));
        section.Put(functions + 4 * (function.ordinal - lowest), address, 4);
    }
    for (std::size_t index = 0; index < image.exportedNames.size(); ++index) {
        const ExportedName& name = image.exportedNames[index];
        section.Put(names + 4 * index, Address(section.AppendString(name.name)), 4);
        section.Put(nameOrdinals + 2 * index, name.ordinal - lowest, 2);
    }
    return {Address(directory), static_cast<std::uint32_t>(section.Size() - directory)};
}

Directory WriteVersion(const PeFileVersion& version, Bytes& section) {
    const std::size_t root = section.Append(88 + 92);
    // Each directory's one entry, named by number, leads to the next level.
    const std::size_t levels[][2] = {{16, 24}, {1, 48}, {0x409, 72}};
    for (std::size_t level = 0; level < 3; ++level) {
        const std::size_t directory = root + 24 * level;
        section.Put(directory + 14, 1, 2);
        section.Put(directory + 16, levels[level][0], 4);
        section.Put(directory + 20, levels[level][1] | (level < 2 ? 0x80000000u : 0), 4);
    }
    section.Put(root + 72, Address(root + 88), 4);
    section.Put(root + 76, 92, 4);
    const std::size_t info = root + 88;
    section.Put(info, 92, 2);
    section.Put(info + 2, 52, 2);
    const std::u16string key = u"VS_VERSION_INFO";
    for (std::size_t index = 0; index < key.size(); ++index) {
        section.Put(info + 6 + 2 * index, key[index], 2);
    }
    section.Put(info + 40, 0xFEEF04BD, 4);
    section.Put(info + 44, 0x00010000, 4);
    section.Put(info + 48, std::uint32_t{version[0]} << 16 | version[1], 4);
    section.Put(info + 52, std::uint32_t{version[2]} << 16 | version[3], 4);
    return {Address(root), 88 + 92};
}

std::string WriteImage(const PeImage& image, const std::optional<PeFileVersion>& version) {
    Bytes section;
    section.Append(16);
    const Directory resources = version ? WriteVersion(*version, section) : Directory{};
    const Directory imports = WriteImports(image, section);
    const Directory exports = WriteExports(image, section);

    Bytes file;
    file.Put(0, 0x5A4D, 2);
    file.Put(0x3C, PeImageLayout::NewHeader, 4);
    file.Put(PeImageLayout::NewHeader, 0x00004550, 4);
    const std::size_t fileHeader = PeImageLayout::FileHeader;
    const std::size_t optional = PeImageLayout::OptionalHeader;
    const std::size_t countField = image.wide ? 108 : 92;
    const std::size_t directoryCount = 16;
    const std::size_t optionalSize = countField + 4 + 8 * directoryCount;
    file.Put(fileHeader, image.machine, 2);
    file.Put(fileHeader + 2, 1, 2);
    file.Put(fileHeader + 16, optionalSize, 2);
    file.Put(optional, image.wide ? 0x20B : 0x10B, 2);
    file.Put(optional + 60, PeImageLayout::SectionData, 4);
    file.Put(optional + countField, directoryCount, 4);
    file.Put(optional + countField + 4, exports.address, 4);
    file.Put(optional + countField + 8, exports.size, 4);
    file.Put(optional + countField + 12, imports.address, 4);
    file.Put(optional + countField + 16, imports.size, 4);
    file.Put(optional + countField + 20, resources.address, 4);
    file.Put(optional + countField + 24, resources.size, 4);
    const std::size_t sectionHeader = optional + optionalSize;
    file.Put(sectionHeader + 8, section.Size(), 4);
    file.Put(sectionHeader + 12, PeImageLayout::SectionAddress, 4);
    file.Put(sectionHeader + 16, section.Size(), 4);
    file.Put(sectionHeader + 20, PeImageLayout::SectionData, 4);
    file.Put(PeImageLayout::SectionData - 1, 0, 1);
    return file.Text() + section.Text();
}

}  // namespace

std::string WritePeImage(const PeImage& image) { return WriteImage(image, std::nullopt); }

std::string WritePeImage(const PeImage& image, const PeFileVersion& version) {
    return WriteImage(image, version);
}
