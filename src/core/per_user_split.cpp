#include "core/per_user_split.h"

#include "core/shown_name.h"
#include "core/utf8_text.h"

const char16_t* const UserClassesSection = u"HKEY_CURRENT_USER\\Software\\Classes";
const char16_t* const CurrentUserSection = u"HKEY_CURRENT_USER";

namespace {

const char16_t* const MachineClassesPath = u"Software\\Classes";

std::u16string FullName(const char16_t* root, const std::u16string& path) {
    return root + (path.empty() ? std::u16string() : u"\\" + path);
}

std::string Shown(const std::u16string& fullName) { return Utf8FromUtf16(ShownName(fullName)); }

// The words hold for an unregistration too, which may create or write a key it means to clean.
// An empty key is the deepest of a path the server named, so when the machine has it, it has
// every key above it and the server created none.
void NameNotKept(const char16_t* root, const RegistryTree& tree,
                 const std::vector<std::u16string>& keptPaths, const MachineKeyQuery& machineHasKey,
                 std::vector<std::string>& lines) {
    for (const WrittenKey& key : KeysWrittenOutside(tree, keptPaths)) {
        const std::u16string name = FullName(root, key.path);
        if (key.holdsValues) {
            lines.push_back("not kept, values the server wrote for the whole machine: " +
                            Shown(name));
        } else if (!machineHasKey(name)) {
            lines.push_back("not kept, a key the server created for the whole machine: " +
                            Shown(name));
        }
    }
    for (const std::u16string& path : LinkPaths(tree, keptPaths)) {
        lines.push_back("not kept, the server made a registry link: " +
                        Shown(FullName(root, path)));
    }
}

void Keep(const char16_t* section, const RegistryTree* tree, std::vector<RegFileSection>& kept) {
    if (tree != nullptr) {
        kept.push_back({section, tree});
    }
}

}  // namespace

PerUserSplit SplitForUser(const WrittenRoots& written, const std::u16string& ownUserKeyName,
                          const MachineKeyQuery& machineHasKey) {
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
        NameNotKept(u"HKEY_LOCAL_MACHINE", *written.localMachine, {MachineClassesPath},
                    machineHasKey, split.notKept);
    }
    Keep(CurrentUserSection, written.currentUser, split.kept);
    if (written.currentConfig != nullptr) {
        NameNotKept(u"HKEY_CURRENT_CONFIG", *written.currentConfig, {}, machineHasKey,
                    split.notKept);
    }
    if (written.users != nullptr) {
        if (!ownUserKeyName.empty()) {
            Keep(CurrentUserSection, FindSubkey(*written.users, ownUserKeyName), split.kept);
            Keep(UserClassesSection, FindSubkey(*written.users, ownClassesName), split.kept);
        }
        NameNotKept(u"HKEY_USERS", *written.users, ownUserKeys, machineHasKey, split.notKept);
    }
    return split;
}
