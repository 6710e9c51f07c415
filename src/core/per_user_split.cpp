#include "core/per_user_split.h"

#include "core/utf8_text.h"

const char16_t* const UserClassesSection = u"HKEY_CURRENT_USER\\Software\\Classes";
const char16_t* const CurrentUserSection = u"HKEY_CURRENT_USER";

namespace {

const char16_t* const MachineClassesPath = u"Software\\Classes";

std::string FullName(const char* root, const std::u16string& path) {
    return root + (path.empty() ? std::string() : "\\" + Utf8FromUtf16(path));
}

// The words hold for an unregistration too, which may create or write a key it means to clean.
void NameNotKept(const char* root, const RegistryTree& tree,
                 const std::vector<std::u16string>& keptPaths, std::vector<std::string>& lines) {
    for (const WrittenKey& key : KeysWrittenOutside(tree, keptPaths)) {
        lines.push_back(std::string("not kept, ") +
                        (key.holdsValues ? "values the server wrote for the whole machine: "
                                         : "a key the server created for the whole machine: ") +
                        FullName(root, key.path));
    }
    for (const std::u16string& path : LinkPaths(tree, keptPaths)) {
        lines.push_back("not kept, the server made a registry link: " + FullName(root, path));
    }
}

void Keep(const char16_t* section, const RegistryTree* tree, std::vector<WrittenSection>& kept) {
    if (tree != nullptr) {
        kept.push_back({section, tree});
    }
}

}  // namespace

PerUserSplit SplitForUser(const WrittenRoots& written, const std::u16string& ownUserKeyName) {
    PerUserSplit split;
    const std::u16string ownClassesName = ownUserKeyName + u"_Classes";
    std::vector<std::u16string> ownUserKeys;
    if (!ownUserKeyName.empty()) {
        ownUserKeys = {ownUserKeyName, ownClassesName};
    }
    Keep(UserClassesSection, written.classesRoot, split.kept);
    if (written.localMachine != nullptr) {
        Keep(UserClassesSection, FindSubkey(*written.localMachine, MachineClassesPath),
             split.kept);
        NameNotKept("HKEY_LOCAL_MACHINE", *written.localMachine, {MachineClassesPath},
                    split.notKept);
    }
    Keep(CurrentUserSection, written.currentUser, split.kept);
    if (written.currentConfig != nullptr) {
        NameNotKept("HKEY_CURRENT_CONFIG", *written.currentConfig, {}, split.notKept);
    }
    if (written.users != nullptr) {
        if (!ownUserKeyName.empty()) {
            Keep(CurrentUserSection, FindSubkey(*written.users, ownUserKeyName), split.kept);
            Keep(UserClassesSection, FindSubkey(*written.users, ownClassesName), split.kept);
        }
        NameNotKept("HKEY_USERS", *written.users, ownUserKeys, split.notKept);
    }
    return split;
}
