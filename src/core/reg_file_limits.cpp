#include "core/reg_file_limits.h"

#include <utility>

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether the unit at index is one the file cannot hold, seen with its neighbours.
bool Unholdable(const std::u16string& name, std::size_t index) {
    const char16_t unit = name[index];
    if (unit < 0x20) {
        return true;
    }
    if (IsHighSurrogate(unit)) {
        return index + 1 == name.size() || !IsLowSurrogate(name[index + 1]);
    }
    if (IsLowSurrogate(unit)) {
        return index == 0 || !IsHighSurrogate(name[index - 1]);
    }
    return false;
}

}  // namespace

bool RegFileCanHoldName(const std::u16string& name) {
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (Unholdable(name, index)) {
            return false;
        }
    }
    return true;
}

std::optional<RegFileRefusal> FirstRefusal(const std::vector<RegFileSection>& sections) {
    using Reason = RegFileRefusal::Reason;
    for (const RegFileSection& section : sections) {
        if (section.tree->link) {
            return RegFileRefusal{Reason::Link, section.path, {}};
        }
        std::vector<std::pair<const RegistryTree*, std::u16string>> pending;
        for (auto subkey = section.tree->subkeys.rbegin(); subkey != section.tree->subkeys.rend();
             ++subkey) {
            pending.emplace_back(&*subkey, section.path + u"\\" + subkey->name);
        }
        while (!pending.empty()) {
            const auto [key, path] = pending.back();
            pending.pop_back();
            if (!RegFileCanHoldName(key->name)) {
                return RegFileRefusal{Reason::KeyName, path, {}};
            }
            if (key->link) {
                return RegFileRefusal{Reason::Link, path, {}};
            }
            for (const RegistryValueData& value : key->values) {
                if (!RegFileCanHoldName(value.name)) {
                    return RegFileRefusal{Reason::ValueName, path, value.name};
                }
            }
            for (auto subkey = key->subkeys.rbegin(); subkey != key->subkeys.rend(); ++subkey) {
                pending.emplace_back(&*subkey, path + u"\\" + subkey->name);
            }
        }
    }
    return std::nullopt;
}
