#include "core/pe_layout.h"

namespace {

constexpr std::uint64_t NewHeaderOffsetField = 0x3C;
constexpr std::uint64_t FileHeaderSize = 20;
constexpr std::uint64_t SectionHeaderSize = 40;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint32_t ExportDirectoryIndex = 0;
constexpr std::uint32_t ImportDirectoryIndex = 1;
constexpr std::uint32_t ResourceDirectoryIndex = 2;

PeHeaders::Directory ReadDirectory(const PeBytes& bytes, std::uint64_t directories,
                                   std::uint32_t index) {
    return {*bytes.Read<std::uint32_t>(directories + 8 * index),
            *bytes.Read<std::uint32_t>(directories + 8 * index + 4)};
}

}  // namespace

std::optional<std::uint64_t> PeFileHeaderOffset(const PeBytes& bytes) {
    const auto dosSignature = bytes.Read<std::uint16_t>(0);
    const auto newHeader = bytes.Read<std::uint32_t>(NewHeaderOffsetField);
    if (!dosSignature || *dosSignature != 0x5A4D || !newHeader) {
        return std::nullopt;
    }
    const auto signature = bytes.Read<std::uint32_t>(*newHeader);
    if (!signature || *signature != 0x00004550) {
        return std::nullopt;
    }
    return std::uint64_t{*newHeader} + 4;
}

std::optional<PeHeaders> ReadPeHeaders(const PeBytes& bytes) {
    const auto fileHeader = PeFileHeaderOffset(bytes);
    if (!fileHeader || !bytes.Has(*fileHeader, FileHeaderSize)) {
        return std::nullopt;
    }
    PeHeaders headers;
    headers.machine = *bytes.Read<std::uint16_t>(*fileHeader);
    const std::uint16_t sectionCount = *bytes.Read<std::uint16_t>(*fileHeader + 2);
    const std::uint16_t optionalSize = *bytes.Read<std::uint16_t>(*fileHeader + 16);
    const std::uint64_t optional = *fileHeader + FileHeaderSize;
    if (!bytes.Has(optional, optionalSize)) {
        return std::nullopt;
    }
    const auto magic = bytes.Read<std::uint16_t>(optional);
    if (!magic || (*magic != Pe32Magic && *magic != Pe32PlusMagic)) {
        return std::nullopt;
    }
    headers.wide = *magic == Pe32PlusMagic;
    const std::uint64_t countField = headers.wide ? 108 : 92;
    if (optionalSize < countField + 4 || optionalSize < 64) {
        return std::nullopt;
    }
    headers.headersEnd =
        std::min<std::uint64_t>(*bytes.Read<std::uint32_t>(optional + 60), bytes.Size());
    const std::uint32_t directoryCount = *bytes.Read<std::uint32_t>(optional + countField);
    const std::uint64_t directories = optional + countField + 4;
    const std::uint64_t directoryRoom = (optionalSize - countField - 4) / 8;
    if (directoryCount > directoryRoom) {
        return std::nullopt;
    }
    if (directoryCount > ExportDirectoryIndex) {
        headers.exportDirectory = ReadDirectory(bytes, directories, ExportDirectoryIndex);
    }
    if (directoryCount > ImportDirectoryIndex) {
        headers.importDirectory = ReadDirectory(bytes, directories, ImportDirectoryIndex);
    }
    if (directoryCount > ResourceDirectoryIndex) {
        headers.resourceDirectory = ReadDirectory(bytes, directories, ResourceDirectoryIndex);
    }
    const std::uint64_t sectionTable = optional + optionalSize;
    if (!bytes.Has(sectionTable, SectionHeaderSize * sectionCount)) {
        return std::nullopt;
    }
    for (std::uint16_t index = 0; index < sectionCount; ++index) {
        const std::uint64_t header = sectionTable + SectionHeaderSize * index;
        PeSection section{*bytes.Read<std::uint32_t>(header + 12),
                          *bytes.Read<std::uint32_t>(header + 16),
                          *bytes.Read<std::uint32_t>(header + 20)};
        // A section of zero bytes in the file (.bss) may point anywhere.
        if (section.rawSize != 0 && !bytes.Has(section.rawOffset, section.rawSize)) {
            return std::nullopt;
        }
        headers.sections.push_back(section);
    }
    return headers;
}
