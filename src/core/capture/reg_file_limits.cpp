#include "core/capture/reg_file_limits.h"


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

std::optional<RegFileRefusal> FirstRefusal(const CaptureModel& model) {
    using Reason = RegFileRefusal::Reason;
    for (const ModelKey* key : AllKeys(model)) {
        // A section's own key, which stood in for a root, is refused only for a link.
        const bool written = key->role != KeyRole::Section;
        if (written && !RegFileCanHoldName(key->name)) {
            return RegFileRefusal{Reason::KeyName, key->path, {}};
        }
        if (key->link) {
            return RegFileRefusal{Reason::Link, key->path, {}};
        }
        for (const ModelValue& value : key->values) {
            if (written && !RegFileCanHoldName(value.name)) {
                return RegFileRefusal{Reason::ValueName, key->path, value.name};
            }
        }
    }
    return std::nullopt;
}
