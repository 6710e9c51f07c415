#include "core/pe_image.h"
#include "pe_image_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

ImportedFunction ByName(const char* name) { return {false, 0, name}; }
ImportedFunction ByOrdinal(std::uint16_t ordinal) { return {true, ordinal, ""}; }

PeImage Viewer(bool wide) {
    PeImage image;
    image.machine = wide ? 0x8664 : 0x014C;
    image.wide = wide;
    image.imports = {{"viewcore.dll", {ByName("CoreStatus"), ByOrdinal(7)}},
                     {"KERNEL32.dll", {ByName("GetLastError")}},
                     {"empty.dll", {}}};
    image.exportedFunctions = {{1, ""}, {2, "viewcore.CoreStatus"}, {5, ""}};
    image.exportedNames = {{"DllRegisterServer", 1}, {"Forwarded", 2}, {"Unnamed", 4}};
    return image;
}

void PutNumber(std::string& file, std::size_t offset, std::uint64_t number, std::size_t width) {
    for (std::size_t byte = 0; byte < width; ++byte)
        file[offset + byte] = static_cast<char>(number >> (8 * byte));
}

std::uint32_t NumberAt(const std::string& file, std::size_t offset) {
    std::uint32_t number = 0;
    for (std::size_t byte = 4; byte > 0; --byte)
        number = number << 8 | static_cast<unsigned char>(file[offset + byte - 1]);
    return number;
}

// The data directories and the section header of the writer's PE32 file.
constexpr std::size_t Directories = PeImageLayout::OptionalHeader + 96;
constexpr std::size_t SectionHeader = Directories + 8 * 16;

std::size_t FileOffsetOf(std::uint32_t address) {
    return address - PeImageLayout::SectionAddress + PeImageLayout::SectionData;
}

std::size_t ExportDirectoryOffset(const std::string& file) {
    return FileOffsetOf(NumberAt(file, Directories));
}

TEST(PeImage, ReadsTheMachineImportsAndExportsOfBothFormats) {
    for (bool wide : {false, true}) {
        const PeImage written = Viewer(wide);
        const auto read = ReadPeImage(WritePeImage(written));
        ASSERT_TRUE(read) << "wide " << wide;
        EXPECT_EQ(*read, written) << "wide " << wide;
    }
}

TEST(PeImage, AnImageWithoutTablesHasNone) {
    PeImage bare;
    bare.machine = 0xAA64;
    bare.wide = true;
    const auto read = ReadPeImage(WritePeImage(bare));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bare);
}

// A name is exported whether the function is the image's own or forwarded, even in a cycle of
// forwarders, which the reader does not follow; an ordinal only when its slot holds a function.
TEST(PeImage, ForwardedExportsCountAndOrdinalsNeedAFunction) {
    PeImage image = Viewer(false);
    image.exportedFunctions.push_back({8, "viewer.Loop"});
    image.exportedFunctions.push_back({9, "viewer.Cycle"});
    image.exportedNames.push_back({"Cycle", 8});
    image.exportedNames.push_back({"Loop", 9});
    const auto read = ReadPeImage(WritePeImage(image));
    ASSERT_TRUE(read);
    EXPECT_TRUE(ExportsName(*read, "Forwarded"));
    EXPECT_TRUE(ExportsName(*read, "Loop"));
    EXPECT_FALSE(ExportsName(*read, "dllregisterserver"));
    EXPECT_TRUE(ExportsOrdinal(*read, 2));
    EXPECT_TRUE(ExportsOrdinal(*read, 9));
    EXPECT_FALSE(ExportsOrdinal(*read, 3));
    EXPECT_FALSE(ExportsOrdinal(*read, 4));
}

// Delay-loaded imports bind at their first call, not at the load: their directory is not read.
TEST(PeImage, LeavesOutTheDelayLoadDirectory) {
    std::string file = WritePeImage(Viewer(false));
    PutNumber(file, Directories + 8 * 13, 0xFFFFFF00, 4);
    PutNumber(file, Directories + 8 * 13 + 4, 0x100, 4);
    const auto read = ReadPeImage(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->imports, Viewer(false).imports);
}

struct CorruptionCase {
    const char* name;
    std::function<void(std::string&)> corrupt;
};

class CorruptImage : public testing::TestWithParam<CorruptionCase> {};

TEST_P(CorruptImage, IsNotReadable) {
    std::string file = WritePeImage(Viewer(false));
    ASSERT_TRUE(ReadPeImage(file));
    GetParam().corrupt(file);
    EXPECT_FALSE(ReadPeImage(file));
}

void CutTo(std::string& file, std::size_t size) { file.resize(size); }

INSTANTIATE_TEST_SUITE_P(
    Corruptions, CorruptImage,
    testing::Values(
        CorruptionCase{"CutInTheFileHeader",
                       [](std::string& file) { CutTo(file, PeImageLayout::FileHeader + 10); }},
        CorruptionCase{"CutInTheOptionalHeader",
                       [](std::string& file) { CutTo(file, PeImageLayout::OptionalHeader + 50); }},
        CorruptionCase{"CutInTheSectionTable",
                       [](std::string& file) { CutTo(file, SectionHeader + 20); }},
        CorruptionCase{"CutInTheSection", [](std::string& file) { CutTo(file, file.size() - 1); }},
        CorruptionCase{
            "SectionSizePastTheEnd",
            [](std::string& file) { PutNumber(file, SectionHeader + 16, file.size(), 4); }},
        CorruptionCase{
            "SectionOffsetThatWrapsAround",
            [](std::string& file) { PutNumber(file, SectionHeader + 20, 0xFFFFFFF0, 4); }},
        CorruptionCase{
            "UnknownOptionalHeader",
            [](std::string& file) { PutNumber(file, PeImageLayout::OptionalHeader, 0x107, 2); }},
        CorruptionCase{"MoreDirectoriesThanTheOptionalHeaderHolds",
                       [](std::string& file) { PutNumber(file, Directories - 4, 17, 4); }},
        CorruptionCase{
            "SectionCountPastTheEnd",
            [](std::string& file) { PutNumber(file, PeImageLayout::FileHeader + 2, 0xFFFF, 2); }},
        CorruptionCase{"ImportTableOutsideEverySection",
                       [](std::string& file) { PutNumber(file, Directories + 8, 0x90000, 4); }},
        CorruptionCase{"ImportTableAtTheSectionsLastBytes",
                       [](std::string& file) {
                           PutNumber(file, Directories + 8,
                                     PeImageLayout::SectionAddress + file.size() -
                                         PeImageLayout::SectionData - 8,
                                     4);
                       }},
        CorruptionCase{"ExportTableOutsideEverySection",
                       [](std::string& file) { PutNumber(file, Directories, 0x7FFFFFFF, 4); }},
        CorruptionCase{"ExportFunctionCountPastTheEnd",
                       [](std::string& file) {
                           PutNumber(file, ExportDirectoryOffset(file) + 20, 0x4000, 4);
                       }},
        CorruptionCase{"ExportFunctionCountThatWrapsAround",
                       [](std::string& file) {
                           PutNumber(file, ExportDirectoryOffset(file) + 20, 0xFFFFFFFF, 4);
                       }},
        CorruptionCase{"OrdinalsPastSixteenBits",
                       [](std::string& file) {
                           PutNumber(file, ExportDirectoryOffset(file) + 16, 0xFFFF, 4);
                       }},
        CorruptionCase{"ExportNameCountPastTheEnd",
                       [](std::string& file) {
                           PutNumber(file, ExportDirectoryOffset(file) + 24, 0x10000000, 4);
                       }},
        CorruptionCase{"NameForAFunctionPastTheTable",
                       [](std::string& file) {
                           const std::size_t directory = ExportDirectoryOffset(file);
                           PutNumber(file, FileOffsetOf(NumberAt(file, directory + 36)), 5, 2);
                       }},
        // The writer puts the export names last: the last one then runs to the section's end.
        CorruptionCase{"ExportNameWithoutItsTerminatingZero",
                       [](std::string& file) { file.back() = 'x'; }},
        CorruptionCase{"ImportedDllNameWithoutItsTerminatingZero",
                       [](std::string& file) {
                           PeImage image;
                           image.machine = 0x014C;
                           image.imports = {{"viewcore.dll", {ByName("CoreStatus")}}};
                           file = WritePeImage(image);
                           file.back() = 'x';
                       }},
        CorruptionCase{"NoPeSignature",
                       [](std::string& file) { file[PeImageLayout::NewHeader] = 'X'; }}),
    CaseName);

}  // namespace
