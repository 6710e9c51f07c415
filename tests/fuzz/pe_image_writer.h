#pragma once

#include "core/pe_image.h"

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
};

std::string WritePeImage(const PeImage& image);
