#include "core/registry_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RegistryTree Key(const std::u16string& name, std::vector<RegistryTree> subkeys = {},
                 bool withValue = false) {
    RegistryTree key{name, {}, std::move(subkeys)};
    if (withValue) {
        key.values.push_back({u"Setting", 1, {}});
    }
    return key;
}

RegistryTree Link(const std::u16string& name) {
    RegistryTree link = Key(name);
    link.link = true;
    return link;
}

std::vector<std::string> Narrowed(const std::vector<std::u16string>& paths) {
    std::vector<std::string> narrow;
    for (const std::u16string& path : paths) {
        narrow.emplace_back(path.begin(), path.end());
    }
    return narrow;
}

// "values PATH" for a key that holds values, "created PATH" for an empty one.
std::vector<std::string> Described(const std::vector<WrittenKey>& keys) {
    std::vector<std::string> described;
    for (const WrittenKey& key : keys) {
        described.push_back((key.holdsValues ? "values " : "created ") +
                            std::string(key.path.begin(), key.path.end()));
    }
    return described;
}

struct OutsideCase {
    const char* name;
    RegistryTree machine;
    std::vector<std::string> written;
};

class KeysOutsideTheClasses : public testing::TestWithParam<OutsideCase> {};

TEST_P(KeysOutsideTheClasses, AreThoseWithValuesAndTheEmptyOnesAtTheEnds) {
    EXPECT_EQ(Described(KeysWrittenOutside(GetParam().machine, {u"Software\\Classes"})),
              GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, KeysOutsideTheClasses,
    testing::Values(
        OutsideCase{"Nothing", Key(u""), {}},
        OutsideCase{
            "ClassesOnly", Key(u"", {Key(u"Software", {Key(u"Classes", {Key(u"CLSID")})})}), {}},
        OutsideCase{"ClassesInAnotherCase",
                    Key(u"", {Key(u"SOFTWARE", {Key(u"classes", {Key(u"CLSID")})})}),
                    {}},
        OutsideCase{
            "VendorBesideTheClasses",
            Key(u"", {Key(u"Software", {Key(u"Classes"), Key(u"Vendor", {Key(u"Viewer")})})}),
            {"created Software\\Vendor\\Viewer"}},
        OutsideCase{"OtherTopKeys",
                    Key(u"", {Key(u"System", {Key(u"Deep")}), Key(u"Software", {Key(u"Classes")}),
                              Key(u"Hardware")}),
                    {"created System\\Deep", "created Hardware"}},
        OutsideCase{"ValueOnTheWay",
                    Key(u"", {Key(u"Software", {Key(u"Classes")}, true)}),
                    {"values Software"}},
        OutsideCase{"ValueOnTheMachineItself", Key(u"", {}, true), {"values "}},
        OutsideCase{"SoftwareWithoutClasses",
                    Key(u"", {Key(u"Software", {Key(u"Vendor")})}),
                    {"created Software\\Vendor"}},
        OutsideCase{
            "ValuesDeepInAVendorKeyBesideAnEmptyOne",
            Key(u"", {Key(u"Software", {Key(u"Vendor", {Key(u"Settings", {}, true),
                                                        Key(u"Cache", {Key(u"Empty")})})})}),
            {"values Software\\Vendor\\Settings", "created Software\\Vendor\\Cache\\Empty"}},
        OutsideCase{
            "EveryKeyWithValuesAtEveryDepth",
            Key(u"", {Key(u"Software",
                          {Key(u"Classes", {Key(u"CLSID", {}, true)}),
                           Key(u"Microsoft",
                               {Key(u"Windows", {Key(u"CurrentVersion", {}, true)}, true),
                                Key(u"Windows NT", {Key(u"Run", {}, true), Key(u"Empty")})})})}),
            {"values Software\\Microsoft\\Windows",
             "values Software\\Microsoft\\Windows\\CurrentVersion",
             "values Software\\Microsoft\\Windows NT\\Run",
             "created Software\\Microsoft\\Windows NT\\Empty"}},
        OutsideCase{"LinkIsLeftToTheLinesOfLinks",
                    Key(u"", {Key(u"Software", {Key(u"Vendor", {Link(u"Link"), Key(u"Empty")})})}),
                    {"created Software\\Vendor\\Empty"}}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

TEST(FindSubkey, FollowsThePathWithoutRegardToCase) {
    const RegistryTree tree = Key(u"", {Key(u"Software", {Key(u"Classes", {Key(u"CLSID")})})});
    const RegistryTree* found = FindSubkey(tree, u"software\\CLASSES");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, u"Classes");
    EXPECT_EQ(FindSubkey(tree, u"Software\\Vendor"), nullptr);
    EXPECT_EQ(FindSubkey(tree, u"Software\\Classes\\CLSID\\X"), nullptr);
}

TEST(LinkPaths, NameEveryLinkInTheOrderOfTheWalk) {
    RegistryTree link = Key(u"Loop");
    link.link = true;
    RegistryTree top = Key(u"Top");
    top.link = true;
    const RegistryTree tree =
        Key(u"", {Key(u"A", {Key(u"B", {link}), Key(u"C")}), top, Key(u"D", {Key(u"E")})});
    EXPECT_EQ(Narrowed(LinkPaths(tree)), (std::vector<std::string>{"A\\B\\Loop", "Top"}));
    EXPECT_EQ(Narrowed(LinkPaths(Key(u"", {Key(u"Plain")}))), std::vector<std::string>{});
}

}  // namespace
