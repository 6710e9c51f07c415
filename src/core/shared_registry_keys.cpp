#include "core/shared_registry_keys.h"

#include "core/registry_tree.h"

#include <vector>

namespace {

using Names = std::vector<std::u16string>;

std::vector<std::u16string> Components(const std::u16string& path) {
    std::vector<std::u16string> components;
    std::size_t start = 0;
    while (start <= path.size() && !path.empty()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) {
            end = path.size();
        }
        components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

bool OneOf(const std::u16string& name, const Names& names) {
    for (const std::u16string& listed : names) {
        if (SameRegistryName(name, listed)) {
            return true;
        }
    }
    return false;
}

// Keys of the classes whose subkeys are registrations, each the server's own.
const Names Registrations = {u"CLSID", u"Interface", u"TypeLib", u"AppID",
                             u"Component Categories", u"Record"};
// Keys of the classes that Windows and every program share: the shell's own classes, and
// MIME, whose content types are registrations again.
const Names SharedClasses = {u"*",     u"AllFilesystemObjects",   u"Directory", u"Drive",
                             u"Folder", u"SystemFileAssociations", u"MIME"};

// components[from...] below a classes root.
KeyOwnership InClasses(const Names& components, std::size_t from) {
    const std::size_t depth = components.size() - from;
    if (depth == 0) {
        return KeyOwnership::Shared;
    }
    const std::u16string& first = components[from];
    if (SameRegistryName(first, u"Wow6432Node")) {
        return InClasses(components, from + 1);
    }
    const bool fileType = !first.empty() && first[0] == u'.';
    if (depth == 1) {
        return fileType || OneOf(first, Registrations) || OneOf(first, SharedClasses)
                   ? KeyOwnership::Shared
                   : KeyOwnership::Own;
    }
    if (OneOf(first, Registrations)) {
        return depth == 2 ? KeyOwnership::Own : KeyOwnership::WrittenIn;
    }
    if (SameRegistryName(first, u"MIME") && SameRegistryName(components[from + 1], u"Database")) {
        if (depth == 2 || (depth == 3 && SameRegistryName(components[from + 2], u"Content Type"))) {
            return KeyOwnership::Shared;
        }
        if (depth == 4 && SameRegistryName(components[from + 2], u"Content Type")) {
            return KeyOwnership::Own;
        }
    }
    if (SameRegistryName(first, u"SystemFileAssociations") && depth == 2) {
        return KeyOwnership::Shared;
    }
    return KeyOwnership::WrittenIn;
}

// components[from...] below a hive's root.
KeyOwnership InHive(const Names& components, std::size_t from) {
    const std::size_t depth = components.size() - from;
    if (depth <= 1) {
        return KeyOwnership::Shared;
    }
    if (!SameRegistryName(components[from], u"Software")) {
        return KeyOwnership::WrittenIn;
    }
    std::size_t classes = from + 1;
    if (SameRegistryName(components[classes], u"Wow6432Node")) {
        if (depth == 2) {
            return KeyOwnership::Shared;
        }
        ++classes;
    }
    return SameRegistryName(components[classes], u"Classes") ? InClasses(components, classes + 1)
                                                             : KeyOwnership::WrittenIn;
}

}  // namespace

KeyOwnership OwnershipOf(RootKind root, const std::u16string& path) {
    const Names components = Components(path);
    switch (root) {
    case RootKind::Classes:
        return InClasses(components, 0);
    case RootKind::Hive:
        return InHive(components, 0);
    case RootKind::Users:
        break;
    }
    if (components.size() <= 1) {
        return KeyOwnership::Shared;
    }
    // A user's classes are a hive of their own beside the user's: S-1-5-21-..._Classes.
    const std::u16string& user = components[0];
    const std::u16string suffix = u"_Classes";
    const bool classes = user.size() > suffix.size() &&
                         SameRegistryName(user.substr(user.size() - suffix.size()), suffix);
    return classes ? InClasses(components, 1) : InHive(components, 1);
}
