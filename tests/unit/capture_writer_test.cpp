#include "core/capture/capture_formats.h"
#include "core/capture/reg_file_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    const char* name;
    std::string fileName;
    const char* extension;
};

class CaptureFormatChoice : public testing::TestWithParam<FormatCase> {};

TEST_P(CaptureFormatChoice, FollowsTheFilesExtension) {
    EXPECT_STREQ(CaptureFormatFor(GetParam().fileName).extension, GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CaptureFormatChoice,
    testing::Values(FormatCase{"Reg", "C:\\out\\viewer.reg", ".reg"},
                    FormatCase{"RegInCapitals", "VIEWER.REG", ".reg"},
                    FormatCase{"NoExtension", "viewer", ".reg"},
                    FormatCase{"Wxs", "C:\\out\\viewer.wxs", ".wxs"},
                    FormatCase{"WxsInCapitals", "VIEWER.WXS", ".wxs"},
                    FormatCase{"OtherExtension", "viewer.txt", ".reg"},
                    FormatCase{"ExtensionInAFolderName", "C:\\a.reg.d\\viewer", ".reg"},
                    FormatCase{"Manifest", "C:\\out\\viewer.sxs.manifest", ".manifest"},
                    FormatCase{"ManifestInAnyCase", "VIEWER.SXS.Manifest", ".manifest"},
                    FormatCase{"ManifestOnlyAtTheEnd", "viewer.manifest.reg", ".reg"},
                    FormatCase{"NsisInclude", "C:\\out\\Viewer.NSH", ".nsh"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(RegFileDocument, IsTheRegFileOrItsRefusal) {
    RegistryTree classes;
    classes.subkeys.push_back({u"Viewer.1", {}, {}});
    const std::vector<WrittenSection> sections = {{u"HKEY_CLASSES_ROOT", &classes}};
    const CaptureResult written = WriteCapture(sections, {}, "x.reg");
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(written));
    EXPECT_EQ(std::get<CaptureDocument>(written).bytes, RegFileBytes(RegFileText(BuildCaptureModel(sections, {}))));
    EXPECT_TRUE(std::get<CaptureDocument>(written).leftOut.empty());

    classes.subkeys.back().link = true;
    const CaptureResult refused = WriteCapture(sections, {}, "x.reg");
    ASSERT_TRUE(std::holds_alternative<CaptureRefusal>(refused));
    EXPECT_EQ(std::get<CaptureRefusal>(refused).line,
              "nothing captured, the server made a registry link, which a .reg file cannot hold: "
              "HKEY_CLASSES_ROOT\\Viewer.1");
}

}  // namespace
