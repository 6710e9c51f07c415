#include "core/registry_tree.h"

#include "core/windows_case.h"

#include <utility>

namespace {

std::u16string Joined(const std::u16string& parent, const std::u16string& child) {
    return parent.empty() ? child : parent + u"\\" + child;
}

void AddWrittenKeys(const RegistryTree& key, const std::u16string& path,
                    std::vector<WrittenKey>& written) {
    if (key.link) {
        return;
    }
    if (!key.values.empty() || key.subkeys.empty()) {
        written.push_back({path, !key.values.empty()});
    }
    for (const RegistryTree& subkey : key.subkeys) {
        AddWrittenKeys(subkey, Joined(path, subkey.name), written);
    }
}

}  // namespace

bool SameRegistryName(const std::u16string& left, const std::u16string& right) {
    return SameWindowsName(left, right);
}

const RegistryTree* FindSubkey(const RegistryTree& tree, const std::u16string& path) {
    const RegistryTree* key = &tree;
    std::size_t start = 0;
    while (key != nullptr && start < path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) {
            end = path.size();
        }
        const std::u16string name = path.substr(start, end - start);
        const RegistryTree* found = nullptr;
        for (const RegistryTree& subkey : key->subkeys) {
            if (SameRegistryName(subkey.name, name)) {
                found = &subkey;
                break;
            }
        }
        key = found;
        start = end + 1;
    }
    return key;
}

namespace {

enum class Place { Outside, OnTheWay, Kept };

bool SamePrefix(const std::u16string& path, const std::u16string& kept) {
    return kept.size() > path.size() && kept[path.size()] == u'\\' &&
           SameRegistryName(kept.substr(0, path.size()), path);
}

Place PlaceOf(const std::u16string& path, const std::vector<std::u16string>& keptPaths) {
    Place place = Place::Outside;
    for (const std::u16string& kept : keptPaths) {
        if (SameRegistryName(path, kept)) {
            return Place::Kept;
        }
        if (path.empty() || SamePrefix(path, kept)) {
            place = Place::OnTheWay;
        }
    }
    return place;
}

// key is the tree's own or on the way to a kept path: its subkeys outside are walked before
// those on the way are taken further down.
void AddKeysBesideTheWay(const RegistryTree& key, const std::u16string& path,
                         const std::vector<std::u16string>& keptPaths,
                         std::vector<WrittenKey>& written) {
    if (!key.values.empty()) {
        written.push_back({path, true});
    }
    std::vector<std::pair<const RegistryTree*, std::u16string>> onTheWay;
    for (const RegistryTree& subkey : key.subkeys) {
        const std::u16string subkeyPath = Joined(path, subkey.name);
        switch (PlaceOf(subkeyPath, keptPaths)) {
        case Place::Outside:
            AddWrittenKeys(subkey, subkeyPath, written);
            break;
        case Place::OnTheWay:
            onTheWay.emplace_back(&subkey, subkeyPath);
            break;
        case Place::Kept:
            break;
        }
    }
    for (const auto& [subkey, subkeyPath] : onTheWay) {
        if (!subkey->link) {
            AddKeysBesideTheWay(*subkey, subkeyPath, keptPaths, written);
        }
    }
}

}  // namespace

std::vector<WrittenKey> KeysWrittenOutside(const RegistryTree& tree,
                                           const std::vector<std::u16string>& keptPaths) {
    std::vector<WrittenKey> written;
    AddKeysBesideTheWay(tree, u"", keptPaths, written);
    return written;
}

std::vector<std::u16string> LinkPaths(const RegistryTree& tree,
                                      const std::vector<std::u16string>& keptPaths) {
    std::vector<std::u16string> links;
    // Each key with its path; reversed on the stack so that the first subkey comes out first.
    std::vector<std::pair<const RegistryTree*, std::u16string>> pending{{&tree, u""}};
    while (!pending.empty()) {
        const auto [key, path] = pending.back();
        pending.pop_back();
        if (PlaceOf(path, keptPaths) == Place::Kept) {
            continue;
        }
        if (key->link) {
            links.push_back(path);
        }
        for (auto subkey = key->subkeys.rbegin(); subkey != key->subkeys.rend(); ++subkey) {
            pending.emplace_back(&*subkey, Joined(path, subkey->name));
        }
    }
    return links;
}
