#include "core/pe_version.h"
#include "pe_image_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Layout = PeImageLayout;

PeImage Viewer(bool wide) {
    PeImage image;
    image.machine = wide ? 0x8664 : 0x014C;
    image.wide = wide;
    image.imports = {{"KERNEL32.dll", {{false, 0, "GetLastError"}}}};
    image.exportedFunctions = {{1, ""}};
    image.exportedNames = {{"DllRegisterServer", 1}};
    return image;
}

const PeFileVersion Version = {2, 5, 0, 65535};

void PutNumber(std::string& file, std::size_t offset, std::uint64_t number, std::size_t width) {
    for (std::size_t byte = 0; byte < width; ++byte) {
        file[offset + byte] = static_cast<char>(number >> (8 * byte));
    }
}

TEST(PeFileVersion, IsReadFromTheVersionResourceOfBothFormats) {
    for (bool wide : {false, true}) {
        const std::string file = WritePeImage(Viewer(wide), Version);
        EXPECT_EQ(ReadPeFileVersion(file), Version) << "wide " << wide;
        // The other tables are read as before beside it.
        EXPECT_EQ(ReadPeImage(file), Viewer(wide)) << "wide " << wide;
    }
    EXPECT_EQ(PeFileVersionText(Version), "2.5.0.65535");
}

TEST(PeFileVersion, IsNothingForAnImageWithoutResources) {
    EXPECT_EQ(ReadPeFileVersion(WritePeImage(Viewer(false))), std::nullopt);
    EXPECT_EQ(ReadPeFileVersion("MZ"), std::nullopt);
}

struct Corruption {
    const char* name;
    std::function<void(std::string&)> apply;
};

class CorruptVersionResource : public testing::TestWithParam<Corruption> {};

TEST_P(CorruptVersionResource, GivesNoVersion) {
    std::string file = WritePeImage(Viewer(false), Version);
    GetParam().apply(file);
    EXPECT_EQ(ReadPeFileVersion(file), std::nullopt);
}

constexpr std::uint32_t Subdirectory = 0x80000000;

INSTANTIATE_TEST_SUITE_P(
    Corruptions, CorruptVersionResource,
    testing::Values(
        Corruption{"NoVersionType",
                   [](std::string& file) { PutNumber(file, Layout::Resources + 16, 3, 4); }},
        Corruption{
            "TypeNamedNotNumbered",
            [](std::string& file) { PutNumber(file, Layout::Resources + 16, 0x80000010, 4); }},
        Corruption{"MoreEntriesThanTheSectionHolds",
                   [](std::string& file) { PutNumber(file, Layout::Resources + 14, 0xFFFF, 2); }},
        Corruption{"SubdirectoryOutsideTheFile",
                   [](std::string& file) {
                       PutNumber(file, Layout::Resources + 20, Subdirectory | 0x7FFFFFF0, 4);
                   }},
        Corruption{"NameLevelLeadsToDataNotADirectory",
                   [](std::string& file) { PutNumber(file, Layout::ResourceNames + 20, 48, 4); }},
        Corruption{"LanguageLevelLeadsToADirectory",
                   [](std::string& file) {
                       PutNumber(file, Layout::ResourceLanguages + 20, Subdirectory | 72, 4);
                   }},
        Corruption{"DataOutsideEverySection",
                   [](std::string& file) { PutNumber(file, Layout::ResourceData, 0x7FFFFFF0, 4); }},
        Corruption{
            "DataSizePastTheSection",
            [](std::string& file) { PutNumber(file, Layout::ResourceData + 4, 0x10000, 4); }},
        Corruption{"DataTooSmallForTheFixedInfo",
                   [](std::string& file) { PutNumber(file, Layout::ResourceData + 4, 91, 4); }},
        Corruption{"LengthPastTheData",
                   [](std::string& file) { PutNumber(file, Layout::VersionInfo, 93, 2); }},
        Corruption{"NoFixedInfo",
                   [](std::string& file) { PutNumber(file, Layout::VersionInfo + 2, 0, 2); }},
        Corruption{"OtherKey",
                   [](std::string& file) { PutNumber(file, Layout::VersionInfo + 6, 'X', 2); }},
        Corruption{
            "WrongSignature",
            [](std::string& file) { PutNumber(file, Layout::FixedFileInfo, 0xFEEF04BC, 4); }},
        Corruption{"CutShort", [](std::string& file) { file.resize(Layout::FixedFileInfo + 10); }}),
    [](const testing::TestParamInfo<Corruption>& info) { return std::string(info.param.name); });

}  // namespace
