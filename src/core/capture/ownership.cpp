#include "core/capture/ownership.h"

#include "core/capture/server_path.h"
#include "core/windows_case.h"

#include <set>

namespace {

using Names = std::vector<std::u16string>;

bool OneOf(const std::u16string& name, const Names& names) {
    for (const std::u16string& listed : names) {
        if (SameWindowsName(name, listed)) {
            return true;
        }
    }
    return false;
}

// Keys of the classes whose subkeys are registrations.
const Names Registrations = {u"CLSID", u"Interface", u"TypeLib", u"AppID",
                             u"Component Categories", u"Record"};
// Keys of the classes that Windows and every program share: the shell's own classes, MIME.
const Names SharedClasses = {u"*",      u"AllFilesystemObjects",   u"Directory", u"Drive",
                             u"Folder", u"SystemFileAssociations", u"MIME",      u"Wow6432Node"};

// A key at the top of the classes that holds no registration of its own.
bool IsSharedTopKey(const std::u16string& name) {
    return (!name.empty() && name[0] == u'.') || OneOf(name, Registrations) ||
           OneOf(name, SharedClasses);
}

void MarkBelow(ModelKey& key, KeyRole role) {
    for (ModelKey& subkey : key.subkeys) {
        subkey.role = role;
        MarkBelow(subkey, role);
    }
}

void MarkForUser(ModelKey& key) {
    key.forUser = true;
    for (ModelKey& subkey : key.subkeys) {
        MarkForUser(subkey);
    }
}

ModelKey* Find(ModelKey& key, const std::u16string& path) {
    return const_cast<ModelKey*>(FindKey(key, path));
}

// The default text of the subkey, or empty.
std::u16string SubkeyText(const ModelKey& key, const std::u16string& subkey) {
    const ModelKey* found = FindKey(key, subkey);
    const ModelValue* value = found == nullptr ? nullptr : FindValue(*found, u"");
    return value == nullptr || !value->text ? std::u16string() : *value->text;
}

// The default role by the key's place: the keys at the top of a hive, which every program
// shares, stay; so does a key created empty where the server wrote nothing above it (a container
// such as HKCR\Interface), while one created empty below the server's values is part of its
// data. sharedLevels: how many levels below a root are a hive's top keys.
void AssignPlaceRoles(ModelKey& key, std::size_t depth, std::size_t sharedLevels,
                      bool belowValues) {
    for (ModelKey& subkey : key.subkeys) {
        if (subkey.role != KeyRole::Section) {
            const bool empty = subkey.values.empty() && subkey.subkeys.empty() && !subkey.link;
            subkey.role = (empty && !belowValues) || depth < sharedLevels ? KeyRole::Container
                                                                         : KeyRole::WrittenIn;
        }
        const bool written = subkey.role != KeyRole::Section && !subkey.values.empty();
        AssignPlaceRoles(subkey, depth + 1, sharedLevels, belowValues || written);
    }
}

// Every classes root of the model with the 32-bit view below each.
std::vector<ModelKey*> ClassesRoots(CaptureModel& model) {
    std::vector<ModelKey*> roots;
    const auto add = [&roots](ModelKey* key) {
        if (key != nullptr) {
            roots.push_back(key);
            if (ModelKey* view = Find(*key, u"Wow6432Node")) {
                roots.push_back(view);
            }
        }
    };
    for (ModelKey& root : model.roots) {
        if (root.name == u"HKEY_CLASSES_ROOT") {
            add(&root);
        } else if (root.name == u"HKEY_LOCAL_MACHINE" || root.name == u"HKEY_CURRENT_USER") {
            add(Find(root, u"Software\\Classes"));
            add(Find(root, u"Software\\Wow6432Node\\Classes"));
        } else if (root.name == u"HKEY_USERS") {
            for (ModelKey& user : root.subkeys) {
                const std::u16string suffix = u"_Classes";
                const bool classes =
                    user.name.size() > suffix.size() &&
                    SameWindowsName(user.name.substr(user.name.size() - suffix.size()), suffix);
                add(classes ? &user : Find(user, u"Software\\Classes"));
            }
        }
    }
    return roots;
}

class Owner {
public:
    Owner(CaptureModel& model) : model_(model), classesRoots_(ClassesRoots(model)) {}

    void Assign() {
        for (ModelKey* root : classesRoots_) {
            if (root->role != KeyRole::Section && !root->below.empty()) {
                root->role = KeyRole::Container;
            }
            for (ModelKey& top : root->subkeys) {
                if (top.role != KeyRole::Section && IsSharedTopKey(top.name)) {
                    top.role = KeyRole::Container;
                }
            }
        }
        ForEach(u"CLSID", &Owner::ReadClass);
        ForEach(u"CLSID", &Owner::NoteForeignAppId);
        for (ModelKey* root : classesRoots_) {
            for (ModelKey& top : root->subkeys) {
                OwnProgid(top);
            }
        }
        ForEach(u"TypeLib", &Owner::OwnLibraryVersions);
        ForEach(u"AppID", &Owner::OwnAppId);
    }

private:
    using Reader = void (Owner::*)(ModelKey&);

    void ForEach(const std::u16string& container, Reader read) {
        for (ModelKey* root : classesRoots_) {
            if (ModelKey* key = Find(*root, container)) {
                for (ModelKey& entry : key->subkeys) {
                    (this->*read)(entry);
                }
            }
        }
    }

    static void Own(ModelKey& key) {
        key.role = KeyRole::Own;
        MarkBelow(key, KeyRole::InOwn);
    }

    void ReadClass(ModelKey& key) {
        for (const char16_t* server : {u"InprocServer32", u"LocalServer32"}) {
            const std::u16string text = SubkeyText(key, server);
            if (!text.empty() && NamesServerFile(text, model_.server, true)) {
                Own(key);
                classes_.insert(WindowsUpperCase(key.name));
                if (const ModelValue* appId = FindValue(key, u"AppID"); appId && appId->text) {
                    appIds_.insert(WindowsUpperCase(*appId->text));
                }
                return;
            }
        }
    }

    // An AppID that a class of another server names too is not the server's alone.
    void NoteForeignAppId(ModelKey& key) {
        const ModelValue* appId = FindValue(key, u"AppID");
        if (key.role != KeyRole::Own && appId != nullptr && appId->text) {
            appIds_.erase(WindowsUpperCase(*appId->text));
        }
    }

    void OwnProgid(ModelKey& key) {
        if (key.role == KeyRole::Section || IsSharedTopKey(key.name)) {
            return;
        }
        const std::u16string clsid = SubkeyText(key, u"CLSID");
        if (!clsid.empty() && classes_.count(WindowsUpperCase(clsid)) != 0) {
            Own(key);
        }
    }

    void OwnLibraryVersions(ModelKey& library) {
        for (ModelKey& version : library.subkeys) {
            for (const ModelKey& language : version.subkeys) {
                for (const char16_t* platform : {u"win32", u"win64"}) {
                    const std::u16string path = SubkeyText(language, platform);
                    if (!path.empty() && NamesServerFile(path, model_.server, false)) {
                        Own(version);
                    }
                }
            }
        }
    }

    void OwnAppId(ModelKey& key) {
        if (appIds_.count(WindowsUpperCase(key.name)) != 0) {
            Own(key);
        }
    }

    CaptureModel& model_;
    std::vector<ModelKey*> classesRoots_;
    std::set<std::u16string> classes_;  // upper-cased CLSIDs of the server's classes
    std::set<std::u16string> appIds_;
};

}  // namespace

void AssignRoles(CaptureModel& model) {
    for (ModelKey& root : model.roots) {
        // No key of the classes is a hive's top; below HKEY_USERS the users' keys are hives.
        AssignPlaceRoles(root, 0,
                         root.name == u"HKEY_CLASSES_ROOT" ? 0
                         : root.name == u"HKEY_USERS"      ? 2
                                                           : 1,
                         false);
    }
    Owner(model).Assign();
    if (model.perUserPackage) {
        return;
    }
    for (ModelKey& root : model.roots) {
        if (root.name == u"HKEY_USERS") {
            MarkForUser(root);
        } else if (root.name == u"HKEY_CURRENT_USER") {
            for (ModelKey& top : root.subkeys) {
                if (!SameWindowsName(top.name, u"Software")) {
                    MarkForUser(top);
                    continue;
                }
                top.forUser = true;
                for (ModelKey& below : top.subkeys) {
                    if (!SameWindowsName(below.name, u"Classes")) {
                        MarkForUser(below);
                    }
                }
            }
        }
    }
}
