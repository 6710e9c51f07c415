#include "core/per_user_split.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::u16string OwnUser = u"S-1-5-21-1-2-3-1000";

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

// Each root as the server wrote it, missing ones empty.
struct SplitCase {
    const char* name;
    RegistryTree classesRoot;
    RegistryTree localMachine;
    RegistryTree currentUser;
    RegistryTree users;
    RegistryTree currentConfig;
    // "SECTION <- first subkey of the kept tree" for each kept section, in order.
    std::vector<std::string> kept;
    std::vector<std::string> notKept;
    // The keys the machine has already, by their full names.
    std::set<std::u16string> onTheMachine = {};
};

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::vector<std::string> Described(const std::vector<RegFileSection>& sections) {
    std::vector<std::string> described;
    for (const RegFileSection& section : sections) {
        described.push_back(Narrow(section.path) + " <- " +
                            (section.tree->subkeys.empty()
                                 ? std::string("(nothing)")
                                 : Narrow(section.tree->subkeys.front().name)));
    }
    return described;
}

const std::string Values = "not kept, values the server wrote for the whole machine: ";
const std::string Created = "not kept, a key the server created for the whole machine: ";
const std::string Linked = "not kept, the server made a registry link: ";

class PerUserSplitOfWrites : public testing::TestWithParam<SplitCase> {};

TEST_P(PerUserSplitOfWrites, KeepsTheUsersKeysAndNamesTheRestByOneRule) {
    const SplitCase& split = GetParam();
    const PerUserSplit result =
        SplitForUser({&split.classesRoot, &split.localMachine, &split.currentUser, &split.users,
                      &split.currentConfig},
                     OwnUser, [&split](const std::u16string& fullName) {
                         return split.onTheMachine.count(fullName) != 0;
                     });
    EXPECT_EQ(Described(result.kept), split.kept);
    EXPECT_EQ(result.notKept, split.notKept);
}

const std::string UserClasses = "HKEY_CURRENT_USER\\Software\\Classes";
const std::string CurrentUser = "HKEY_CURRENT_USER";

INSTANTIATE_TEST_SUITE_P(
    Writes, PerUserSplitOfWrites,
    testing::Values(
        SplitCase{"ClassesThroughBothRoots",
                  Key(u"", {Key(u"CLSID")}),
                  Key(u"", {Key(u"Software", {Key(u"Classes", {Key(u"AppID")})})}),
                  Key(u""),
                  Key(u""),
                  Key(u""),
                  {UserClasses + " <- CLSID", UserClasses + " <- AppID",
                   CurrentUser + " <- (nothing)"},
                  {}},
        SplitCase{"TheUsersOwnKeysBelowUsers",
                  Key(u""),
                  Key(u""),
                  Key(u"", {Key(u"Software")}),
                  Key(u"", {Key(OwnUser, {Key(u"Environment")}),
                            Key(OwnUser + u"_Classes", {Key(u"TypeLib")})}),
                  Key(u""),
                  {UserClasses + " <- (nothing)", CurrentUser + " <- Software",
                   CurrentUser + " <- Environment", UserClasses + " <- TypeLib"},
                  {}},
        // The same rule under every root: each key that holds values, each empty key at the
        // end of a path, each link.
        SplitCase{"EveryRootByItsDeepestKeys",
                  Key(u""),
                  Key(u"", {Key(u"Software", {Key(u"Vendor", {Key(u"Settings", {}, true)})})}),
                  Key(u""),
                  Key(u"", {Key(u".DEFAULT", {Key(u"Software", {Key(u"Vendor", {}, true)})}),
                            Link(u"S-1-5-18")}),
                  Key(u"", {Key(u"Software", {Key(u"Vendor", {Key(u"Empty")})})}, true),
                  {UserClasses + " <- (nothing)", CurrentUser + " <- (nothing)"},
                  {Values + "HKEY_LOCAL_MACHINE\\Software\\Vendor\\Settings",
                   Values + "HKEY_CURRENT_CONFIG",
                   Created + "HKEY_CURRENT_CONFIG\\Software\\Vendor\\Empty",
                   Values + "HKEY_USERS\\.DEFAULT\\Software\\Vendor", Linked + "HKEY_USERS\\S-1-5-18"}},
        SplitCase{"LinksOutsideTheClassesOnly",
                  Key(u""),
                  Key(u"", {Key(u"Software", {Key(u"Classes", {Link(u"Kept")}), Link(u"Vendor")})}),
                  Key(u""),
                  Key(u""),
                  Key(u""),
                  {UserClasses + " <- (nothing)", UserClasses + " <- Kept",
                   CurrentUser + " <- (nothing)"},
                  {Linked + "HKEY_LOCAL_MACHINE\\Software\\Vendor"}},
        SplitCase{"AnotherUsersKeysAreTheMachines",
                  Key(u""),
                  Key(u""),
                  Key(u""),
                  Key(u"", {Key(u"S-1-5-21-9-9-9-1001", {Key(u"Software", {}, true)})}),
                  Key(u""),
                  {UserClasses + " <- (nothing)", CurrentUser + " <- (nothing)"},
                  {Values + "HKEY_USERS\\S-1-5-21-9-9-9-1001\\Software"}},
        // The stand-ins start empty: a key the server only opened is new in them, not on the
        // machine. Values it wrote into a key the machine has are its own all the same.
        SplitCase{"KeysTheMachineHasAreNotCreated",
                  Key(u""),
                  Key(u"", {Key(u"Software", {Key(u"Vendor", {Key(u"Opened"), Key(u"New"),
                                                              Key(u"Written", {}, true)})})}),
                  Key(u""),
                  Key(u"", {Key(u".DEFAULT", {Key(u"Opened")})}),
                  Key(u"", {Key(u"System", {Key(u"Opened")})}),
                  {UserClasses + " <- (nothing)", CurrentUser + " <- (nothing)"},
                  {Created + "HKEY_LOCAL_MACHINE\\Software\\Vendor\\New",
                   Values + "HKEY_LOCAL_MACHINE\\Software\\Vendor\\Written"},
                  {u"HKEY_LOCAL_MACHINE\\Software", u"HKEY_LOCAL_MACHINE\\Software\\Vendor",
                   u"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Opened",
                   u"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Written",
                   u"HKEY_USERS\\.DEFAULT\\Opened", u"HKEY_CURRENT_CONFIG\\System\\Opened"}},
        // A line end in a name would start a line without the tool's prefix.
        SplitCase{"NamesOnOneLine",
                  Key(u""),
                  Key(u"", {Key(u"Software", {Key(u"a\nb", {}, true), Key(u"c\rd"),
                                              Link(u"e\x7F\xD800")})}),
                  Key(u""),
                  Key(u""),
                  Key(u""),
                  {UserClasses + " <- (nothing)", CurrentUser + " <- (nothing)"},
                  {Values + "HKEY_LOCAL_MACHINE\\Software\\a<U+000A>b",
                   Created + "HKEY_LOCAL_MACHINE\\Software\\c<U+000D>d",
                   Linked + "HKEY_LOCAL_MACHINE\\Software\\e<U+007F><U+D800>"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(PerUserSplitOfWrites, KeepsNothingBelowUsersWhenTheUserIsUnknown) {
    const RegistryTree users = Key(u"", {Key(OwnUser, {Key(u"Environment", {}, true)})});
    const PerUserSplit result = SplitForUser({nullptr, nullptr, nullptr, &users, nullptr}, u"",
                                             [](const std::u16string&) { return false; });
    EXPECT_TRUE(result.kept.empty());
    EXPECT_EQ(result.notKept,
              std::vector<std::string>{Values + "HKEY_USERS\\" + Narrow(OwnUser) + "\\Environment"});
}

}  // namespace
