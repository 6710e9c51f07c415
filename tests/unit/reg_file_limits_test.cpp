#include "core/reg_file_limits.h"
#include "core/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NameCase {
    const char* name;
    std::u16string registryName;
    bool held;
    std::u16string printable;
};

class RegFileName : public testing::TestWithParam<NameCase> {};

TEST_P(RegFileName, IsHeldOrShownWithWhatItCannotHold) {
    EXPECT_EQ(RegFileCanHoldName(GetParam().registryName), GetParam().held);
    EXPECT_EQ(ShownName(GetParam().registryName), GetParam().printable);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RegFileName,
    testing::Values(
        NameCase{"Plain", u"Viewer.1", true, u"Viewer.1"},
        NameCase{"Empty", u"", true, u""},
        NameCase{"QuotesBracketsAndBackslash", u"a\"b]\\[c=@", true, u"a\"b]\\[c=@"},
        NameCase{"SurrogatePair", u"x\U0001F600y", true, u"x\U0001F600y"},
        NameCase{"CarriageReturnAndLineFeed", u"k]\r\n[HKEY_CURRENT_USER\\X", false,
                 u"k]<U+000D><U+000A>[HKEY_CURRENT_USER\\X"},
        NameCase{"Tab", u"a\tb", false, u"a<U+0009>b"},
        NameCase{"Zero", std::u16string(u"a\0b", 3), false, u"a<U+0000>b"},
        NameCase{"LoneHighSurrogate", u"a\xD83D", false, u"a<U+D83D>"},
        NameCase{"LoneLowSurrogate", u"\xDE00z", false, u"<U+DE00>z"},
        NameCase{"SwappedPair", u"\xDE00\xD83D", false, u"<U+DE00><U+D83D>"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

RegistryValueData Value(const std::u16string& name) { return {name, RegDword, {1, 0, 0, 0}}; }

RegistryTree Key(const std::u16string& name, std::vector<RegistryValueData> values = {},
                 std::vector<RegistryTree> subkeys = {}, bool link = false) {
    return {name, std::move(values), std::move(subkeys), link};
}

using Reason = RegFileRefusal::Reason;

struct RefusalCase {
    const char* name;
    RegistryTree tree;
    bool refused;
    Reason reason;
    std::u16string keyPath;
    std::u16string valueName;
};

class RegFileRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(RegFileRefusals, NameTheFirstKeyTheFileCannotHold) {
    const RegistryTree empty = Key(u"");
    const std::optional<RegFileRefusal> refusal =
        FirstRefusal({{u"HKEY_CLASSES_ROOT", &empty}, {u"HKEY_LOCAL_MACHINE", &GetParam().tree}});
    ASSERT_EQ(refusal.has_value(), GetParam().refused);
    if (refusal) {
        EXPECT_EQ(refusal->reason, GetParam().reason);
        EXPECT_EQ(refusal->keyPath, GetParam().keyPath);
        EXPECT_EQ(refusal->valueName, GetParam().valueName);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RegFileRefusals,
    testing::Values(
        RefusalCase{"EverythingHeld",
                    Key(u"", {}, {Key(u"Software", {Value(u"a\"b")}, {Key(u"Classes")})}),
                    false, Reason::KeyName, u"", u""},
        RefusalCase{"KeyNameWithALineEnd",
                    Key(u"", {}, {Key(u"Software", {}, {Key(u"k]\r\n[HKEY_CURRENT_USER")})}), true,
                    Reason::KeyName, u"HKEY_LOCAL_MACHINE\\Software\\k]\r\n[HKEY_CURRENT_USER",
                    u""},
        RefusalCase{"ValueNameWithALineFeed",
                    Key(u"", {}, {Key(u"Software", {Value(u"ok"), Value(u"a\nb")})}), true,
                    Reason::ValueName, u"HKEY_LOCAL_MACHINE\\Software", u"a\nb"},
        RefusalCase{"Link", Key(u"", {}, {Key(u"Software", {}, {Key(u"L", {}, {}, true)})}), true,
                    Reason::Link, u"HKEY_LOCAL_MACHINE\\Software\\L", u""},
        // Depth first, in the order the file lists keys: the deep key before the later sibling.
        RefusalCase{"FirstInTheFilesOrder",
                    Key(u"", {},
                        {Key(u"A", {}, {Key(u"Deep", {Value(u"\r")})}), Key(u"B\n")}),
                    true, Reason::ValueName, u"HKEY_LOCAL_MACHINE\\A\\Deep", u"\r"},
        // A value of the section's own key is not written, so it cannot be refused.
        RefusalCase{"ValueOfTheSectionItself", Key(u"", {Value(u"\n")}), false, Reason::KeyName,
                    u"", u""}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(RegFileRefusals, ASectionThatIsALinkIsRefusedByItsPath) {
    const RegistryTree link = Key(u"Classes", {}, {}, true);
    const std::optional<RegFileRefusal> refusal =
        FirstRefusal({{u"HKEY_CURRENT_USER\\Software\\Classes", &link}});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason, Reason::Link);
    EXPECT_EQ(refusal->keyPath, u"HKEY_CURRENT_USER\\Software\\Classes");
}

}  // namespace
