#include "core/registry_tree.h"

#include <utility>

namespace {

char16_t FoldedAscii(char16_t character) {
    return character >= u'a' && character <= u'z' ? static_cast<char16_t>(character - 0x20)
                                                  : character;
}

std::u16string Joined(const std::u16string& parent, const std::u16string& child) {
    return parent.empty() ? child : parent + u"\\" + child;
}

}  // namespace

bool SameRegistryName(const std::u16string& left, const std::u16string& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (FoldedAscii(left[index]) != FoldedAscii(right[index])) {
            return false;
        }
    }
    return true;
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

std::vector<std::u16string> TopmostKeysOutside(const RegistryTree& tree,
                                               const std::u16string& keptPath) {
    std::vector<std::u16string> outside;
    const RegistryTree* key = &tree;
    std::u16string keyPath;
    std::u16string rest = keptPath;
    while (!rest.empty()) {
        const std::size_t end = rest.find(u'\\');
        const std::u16string next = rest.substr(0, end);
        rest = end == std::u16string::npos ? std::u16string() : rest.substr(end + 1);
        if (!key->values.empty()) {
            outside.push_back(keyPath);
        }
        const RegistryTree* onTheWay = nullptr;
        for (const RegistryTree& subkey : key->subkeys) {
            if (SameRegistryName(subkey.name, next)) {
                onTheWay = &subkey;
            } else {
                outside.push_back(Joined(keyPath, subkey.name));
            }
        }
        if (onTheWay == nullptr) {
            return outside;
        }
        key = onTheWay;
        keyPath = Joined(keyPath, onTheWay->name);
    }
    return outside;
}

std::vector<std::u16string> LinkPaths(const RegistryTree& tree) {
    std::vector<std::u16string> links;
    // Each key with its path; reversed on the stack so that the first subkey comes out first.
    std::vector<std::pair<const RegistryTree*, std::u16string>> pending{{&tree, u""}};
    while (!pending.empty()) {
        const auto [key, path] = pending.back();
        pending.pop_back();
        if (key->link) {
            links.push_back(path);
        }
        for (auto subkey = key->subkeys.rbegin(); subkey != key->subkeys.rend(); ++subkey) {
            pending.emplace_back(&*subkey, Joined(path, subkey->name));
        }
    }
    return links;
}
