#include "core/capture/capture_model.h"

#include "core/capture/ownership.h"
#include "core/windows_case.h"

namespace {

std::u16string UnitsOf(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t index = 0; index + 1 < data.size(); index += 2) {
        units += static_cast<char16_t>(data[index] | (data[index + 1] << 8));
    }
    return units;
}

void Decode(ModelValue& value) {
    value.units = UnitsOf(value.data);
    const std::u16string& units = value.units;
    const bool even = value.data.size() % 2 == 0;
    switch (value.type) {
    case RegString:
    case RegExpandString:
        if (even && !units.empty() && units.find(u'\0') == units.size() - 1) {
            value.text = units.substr(0, units.size() - 1);
        }
        break;
    case RegMultiString: {
        if (!even) {
            break;
        }
        if (units.size() < 2) {
            if (units.empty() || units[0] == 0) {
                value.strings.emplace();
            }
            break;
        }
        if (units[units.size() - 1] != 0 || units[units.size() - 2] != 0) {
            break;
        }
        std::vector<std::u16string> strings;
        for (std::size_t start = 0; start + 1 < units.size();) {
            const std::size_t end = units.find(u'\0', start);
            strings.push_back(units.substr(start, end - start));
            start = end + 1;
        }
        value.strings = std::move(strings);
        break;
    }
    case RegDword:
        if (value.data.size() == 4) {
            value.number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                           (static_cast<std::uint32_t>(value.data[3]) << 24);
        }
        break;
    default:
        break;
    }
}

ModelKey& SubkeyOf(ModelKey& key, const std::u16string& name, KeyRole role) {
    for (ModelKey& subkey : key.subkeys) {
        if (SameWindowsName(subkey.name, name)) {
            return subkey;
        }
    }
    ModelKey subkey;
    subkey.name = name;
    subkey.path = key.path + u"\\" + name;
    subkey.below = key.below.empty() ? name : key.below + u"\\" + name;
    subkey.role = role;
    key.subkeys.push_back(std::move(subkey));
    return key.subkeys.back();
}

void MergeValues(ModelKey& target, const RegistryTree& source) {
    for (const RegistryValueData& written : source.values) {
        ModelValue value{written.name, written.type, written.data, {}, {}, {}, {}};
        Decode(value);
        bool merged = false;
        for (ModelValue& existing : target.values) {
            if (!merged && SameWindowsName(existing.name, value.name)) {
                value.name = existing.name;
                existing = std::move(value);
                merged = true;
            }
        }
        if (!merged) {
            target.values.push_back(std::move(value));
        }
    }
}

// Without recursion on the stack: the trees may be as deep as the registry allows. A key's
// subkeys are all merged before any is taken further, so that none moves while it waits.
void MergeBelow(ModelKey& target, const RegistryTree& source) {
    std::vector<std::pair<ModelKey*, const RegistryTree*>> pending{{&target, &source}};
    while (!pending.empty()) {
        const auto [into, from] = pending.back();
        pending.pop_back();
        std::vector<std::size_t> places;
        for (const RegistryTree& subkey : from->subkeys) {
            ModelKey& key = SubkeyOf(*into, subkey.name, KeyRole::WrittenIn);
            key.role = KeyRole::WrittenIn;
            key.link = key.link || subkey.link;
            MergeValues(key, subkey);
            places.push_back(static_cast<std::size_t>(&key - into->subkeys.data()));
        }
        for (std::size_t index = 0; index < places.size(); ++index) {
            pending.emplace_back(&into->subkeys[places[index]], &from->subkeys[index]);
        }
    }
}

ModelKey& RootOf(CaptureModel& model, const std::u16string& name) {
    for (ModelKey& root : model.roots) {
        if (SameWindowsName(root.name, name)) {
            return root;
        }
    }
    ModelKey root;
    root.name = name;
    root.path = name;
    root.role = KeyRole::Section;
    model.roots.push_back(std::move(root));
    return model.roots.back();
}

}  // namespace

CaptureModel BuildCaptureModel(const std::vector<WrittenSection>& sections,
                               const CapturedServer& server) {
    CaptureModel model;
    model.server = server;
    for (const WrittenSection& section : sections) {
        std::size_t end = section.path.find(u'\\');
        ModelKey* key = &RootOf(model, section.path.substr(0, end));
        while (end != std::u16string::npos) {
            const std::size_t start = end + 1;
            end = section.path.find(u'\\', start);
            key = &SubkeyOf(*key, section.path.substr(start, end - start), KeyRole::Section);
        }
        key->link = key->link || section.tree->link;
        MergeValues(*key, *section.tree);
        MergeBelow(*key, *section.tree);
    }
    bool machineWide = false;
    for (const ModelKey& root : model.roots) {
        machineWide = machineWide || (root.name != u"HKEY_CURRENT_USER" && !root.subkeys.empty());
    }
    model.perUserPackage = server.perUser || !machineWide;
    AssignRoles(model);
    return model;
}

const ModelKey* FindKey(const ModelKey& key, const std::u16string& path) {
    const ModelKey* found = &key;
    std::size_t start = 0;
    while (found != nullptr && start < path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) {
            end = path.size();
        }
        const std::u16string name = path.substr(start, end - start);
        const ModelKey* next = nullptr;
        for (const ModelKey& subkey : found->subkeys) {
            if (next == nullptr && SameWindowsName(subkey.name, name)) {
                next = &subkey;
            }
        }
        found = next;
        start = end + 1;
    }
    return found;
}

const ModelValue* FindValue(const ModelKey& key, const std::u16string& name) {
    for (const ModelValue& value : key.values) {
        if (SameWindowsName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

std::vector<const ModelKey*> AllKeys(const CaptureModel& model) {
    std::vector<const ModelKey*> keys;
    std::vector<const ModelKey*> pending;
    for (auto root = model.roots.rbegin(); root != model.roots.rend(); ++root) {
        pending.push_back(&*root);
    }
    while (!pending.empty()) {
        const ModelKey* key = pending.back();
        pending.pop_back();
        keys.push_back(key);
        for (auto subkey = key->subkeys.rbegin(); subkey != key->subkeys.rend(); ++subkey) {
            pending.push_back(&*subkey);
        }
    }
    return keys;
}

std::vector<const ModelKey*> WrittenKeys(const CaptureModel& model) {
    std::vector<const ModelKey*> keys;
    for (const ModelKey* key : AllKeys(model)) {
        if (key->role != KeyRole::Section) {
            keys.push_back(key);
        }
    }
    return keys;
}
