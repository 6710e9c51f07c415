#pragma once

#include "core/pe_image.h"
#include "core/pe_version.h"

#include <string>

// A PE file holding the tables of image and nothing else: one section with the import and export
// tables, laid out independently of the reader, so that a test can read back what it wrote and
// craft corruptions at known places. Offsets of the parts it writes, for those corruptions:
struct PeImageLayout {
    static constexpr std::size_t NewHeader = 0x40;
    static constexpr std::size_t FileHeader = NewHeader + 4;
    static constexpr std::size_t OptionalHeader = FileHeader + 20;
    static constexpr std::size_t SectionData = 0x200;
    static constexpr std::uint32_t SectionAddress = 0x1000;
    // With a version: its resource directories (type, name, language, each with one entry),
    // the data entry, then VS_VERSIONINFO with its VS_FIXEDFILEINFO, first in the section.
    static constexpr std::size_t Resources = SectionData + 16;
    static constexpr std::size_t ResourceNames = Resources + 24;
    static constexpr std::size_t ResourceLanguages = Resources + 48;
    static constexpr std::size_t ResourceData = Resources + 72;
    static constexpr std::size_t VersionInfo = Resources + 88;
    static constexpr std::size_t FixedFileInfo = VersionInfo + 40;
};

std::string WritePeImage(const PeImage& image);
std::string WritePeImage(const PeImage& image, const PeFileVersion& version);
