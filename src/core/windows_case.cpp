#include "core/windows_case.h"

namespace {

// A run of units shifted by delta to their upper case, or, with delta 0, a run of pairs, each
// an upper-case unit and its lower case after it.
struct CaseRange {
    char16_t first;
    char16_t last;
    int delta;
};

const CaseRange Ranges[] = {
    {u'a', u'z', -0x20},
    {0xB5, 0xB5, 0x39C - 0xB5},
    {0xE0, 0xF6, -0x20},
    {0xF8, 0xFE, -0x20},
    {0xFF, 0xFF, 0x178 - 0xFF},
    {0x100, 0x12F, 0},
    {0x132, 0x137, 0},
    {0x139, 0x148, 0},
    {0x14A, 0x177, 0},
    {0x179, 0x17E, 0},
    {0x1CD, 0x1DC, 0},
    {0x1DE, 0x1EF, 0},
    {0x1F8, 0x21F, 0},
    {0x222, 0x233, 0},
    {0x246, 0x24F, 0},
    {0x3AC, 0x3AC, 0x386 - 0x3AC},
    {0x3AD, 0x3AF, 0x388 - 0x3AD},
    {0x3B1, 0x3C1, -0x20},
    {0x3C2, 0x3C2, 0x3A3 - 0x3C2},
    {0x3C3, 0x3CB, -0x20},
    {0x3CC, 0x3CC, 0x38C - 0x3CC},
    {0x3CD, 0x3CE, 0x38E - 0x3CD},
    {0x3E2, 0x3EF, 0},
    {0x430, 0x44F, -0x20},
    {0x450, 0x45F, -0x50},
    {0x460, 0x481, 0},
    {0x48A, 0x4BF, 0},
    {0x4C1, 0x4CE, 0},
    {0x4CF, 0x4CF, 0x4C0 - 0x4CF},
    {0x4D0, 0x52F, 0},
    {0x561, 0x586, -0x30},
    {0x1E00, 0x1E95, 0},
    {0x1EA0, 0x1EFF, 0},
    {0x2170, 0x217F, -0x10},
    {0x24D0, 0x24E9, -0x1A},
    {0x2C30, 0x2C5E, -0x30},
    {0x2C80, 0x2CE3, 0},
    {0x2D00, 0x2D25, 0x10A0 - 0x2D00},
    {0xFF41, 0xFF5A, -0x20},
};

}  // namespace

char16_t WindowsUpperCase(char16_t unit) {
    // Below the first range but a to z nothing changes: most names and paths are ASCII.
    if (unit < Ranges[1].first) {
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    }
    for (const CaseRange& range : Ranges) {
        if (unit < range.first || unit > range.last) {
            continue;
        }
        if (range.delta != 0) {
            return static_cast<char16_t>(unit + range.delta);
        }
        // In a run of pairs the upper case comes first.
        return (unit - range.first) % 2 == 1 ? static_cast<char16_t>(unit - 1) : unit;
    }
    return unit;
}

std::u16string WindowsUpperCase(std::u16string text) {
    for (char16_t& unit : text) {
        unit = WindowsUpperCase(unit);
    }
    return text;
}

bool SameWindowsName(const std::u16string& left, const std::u16string& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (WindowsUpperCase(left[index]) != WindowsUpperCase(right[index])) {
            return false;
        }
    }
    return true;
}
