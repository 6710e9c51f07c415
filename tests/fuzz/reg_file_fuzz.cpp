// Properties of the .reg writer on random trees: a tree that holds a link or a name no line can
// carry (a line end, another control character, half a surrogate pair) is refused, and any other
// is written as UTF-16LE with a byte order mark and an independent reader gets the same trees
// back from it.

#include "core/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/reg_file_writer.h"
#include "property_check.h"
#include "reg_file_reader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// What names are made of: the characters the format quotes, escapes or brackets, a space,
// non-ASCII ones and a character outside the basic plane (two UTF-16 units).
const std::u16string NameCharacters[] = {
    u"a", u"Z", u"0", u" ", u"\"", u"[", u"]", u"=", u"@", u"\u00E9", u"\u4E2D", u"\U0001F600",
};
constexpr std::size_t NameCharacterCount = sizeof NameCharacters / sizeof NameCharacters[0];

// Value names may also hold a backslash and be empty (the default value); key names may not.
std::u16string NameFrom(FuzzedDataProvider& input, bool valueName) {
    std::u16string name;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(valueName ? 0 : 1, 12);
    for (std::size_t index = 0; index < length; ++index) {
        const std::size_t pick =
            input.ConsumeIntegralInRange<std::size_t>(0, NameCharacterCount - (valueName ? 0 : 1));
        name += pick == NameCharacterCount ? u"\\" : NameCharacters[pick];
    }
    // Now and then one unit that a line of the file cannot carry.
    static const char16_t Unholdable[] = {u'\r', u'\n', u'\t', 0, 0xD800, 0xDC00};
    if (input.ConsumeIntegralInRange(0, 63) == 0) {
        name.insert(input.ConsumeIntegralInRange<std::size_t>(0, name.size()), 1,
                    input.PickValueInArray(Unholdable));
    }
    return name;
}

const std::uint32_t ValueTypes[] = {RegNone, RegString, RegExpandString, RegBinary, RegDword,
                                    5,       6,         RegMultiString,  8,         9,
                                    10,      RegQword,  0x12345678,      0xFFFFFFFF};

RegistryValueData ValueFrom(FuzzedDataProvider& input) {
    RegistryValueData value;
    value.name = NameFrom(input, true);
    value.type = input.PickValueInArray(ValueTypes);
    std::u16string string;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: {
        const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 64);
        value.data = input.ConsumeBytes<std::uint8_t>(length);
        return value;
    }
    case 1:
        // A string of the characters names are made of, which a REG_SZ writes quoted.
        string = NameFrom(input, true);
        break;
    default:
        // Any code units but the line ends, as a careless server may store them.
        for (std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 8); length > 0;
             --length) {
            string +=
                static_cast<char16_t>(input.ConsumeIntegralInRange<std::uint16_t>(0x20, 0xFFFF));
        }
        break;
    }
    for (char16_t character : string + u'\0') {
        value.data.push_back(static_cast<std::uint8_t>(character & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(character >> 8));
    }
    return value;
}

RegistryTree TreeFrom(FuzzedDataProvider& input, std::u16string name, int depth) {
    RegistryTree tree;
    tree.name = std::move(name);
    if (depth < 3 && input.ConsumeIntegralInRange(0, 63) == 0) {
        tree.link = true;
        return tree;
    }
    const int values = input.ConsumeIntegralInRange(0, 4);
    for (int value = 0; value < values; ++value) {
        tree.values.push_back(ValueFrom(input));
    }
    const int subkeys = depth == 0 ? 0 : input.ConsumeIntegralInRange(0, 3);
    for (int subkey = 0; subkey < subkeys; ++subkey) {
        tree.subkeys.push_back(TreeFrom(input, NameFrom(input, false), depth - 1));
    }
    return tree;
}

// Whether a name holds a control character or a surrogate outside a pair.
bool Unholdable(const std::u16string& name) {
    for (std::size_t index = 0; index < name.size(); ++index) {
        const char16_t unit = name[index];
        if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < name.size() &&
            name[index + 1] >= 0xDC00 && name[index + 1] <= 0xDFFF) {
            ++index;
        } else if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) {
            return true;
        }
    }
    return false;
}

// Whether the file would hold anything it cannot carry: a link or a name the format refuses,
// below the section's own key, whose name and values are not written.
bool HoldsUnholdable(const RegistryTree& tree, bool section) {
    if (!section) {
        if (tree.link || Unholdable(tree.name)) {
            return true;
        }
        for (const RegistryValueData& value : tree.values) {
            if (Unholdable(value.name)) {
                return true;
            }
        }
    }
    for (const RegistryTree& subkey : tree.subkeys) {
        if (HoldsUnholdable(subkey, false)) {
            return true;
        }
    }
    return false;
}

bool PrintableOnOneLine(const std::u16string& text) { return !Unholdable(text); }

bool SameValue(const RegistryValueData& left, const RegistryValueData& right) {
    return left.name == right.name && left.type == right.type && left.data == right.data;
}

// The section's own key is not written, so neither its name nor its values come back.
bool SameTree(const RegistryTree& left, const RegistryTree& right, bool section) {
    if (!section && (left.name != right.name || left.values.size() != right.values.size())) {
        return false;
    }
    for (std::size_t value = 0; !section && value < left.values.size(); ++value) {
        if (!SameValue(left.values[value], right.values[value])) {
            return false;
        }
    }
    if (left.subkeys.size() != right.subkeys.size()) {
        return false;
    }
    for (std::size_t subkey = 0; subkey < left.subkeys.size(); ++subkey) {
        if (!SameTree(left.subkeys[subkey], right.subkeys[subkey], false)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::vector<std::u16string> paths = {u"HKEY_LOCAL_MACHINE",
                                               u"HKEY_CURRENT_USER\\Software\\Classes"};
    std::vector<RegistryTree> trees;
    std::vector<RegFileSection> sections;
    for (const std::u16string& path : paths) {
        trees.push_back(TreeFrom(input, path, 3));
    }
    for (std::size_t section = 0; section < paths.size(); ++section) {
        sections.push_back({paths[section], &trees[section]});
    }

    bool unholdable = false;
    for (const RegistryTree& tree : trees) {
        unholdable = unholdable || HoldsUnholdable(tree, true);
    }
    const std::optional<RegFileRefusal> refusal = FirstRefusal(sections);
    Check(refusal.has_value() == unholdable,
          "a tree is refused exactly when it holds a link or a name the file cannot carry");
    if (refusal) {
        Check(PrintableOnOneLine(ShownName(refusal->keyPath)) &&
                  PrintableOnOneLine(ShownName(refusal->valueName)),
              "the names of a refusal are shown on one line");
        return 0;
    }
    const std::optional<std::u16string> text = Utf16TextOf(RegFileBytes(RegFileText(sections)));
    Check(text.has_value(), "the file is UTF-16LE with a byte order mark");
    const std::optional<std::vector<RegistryTree>> read = ReadRegFile(*text, paths);
    Check(read.has_value(), "the reader reads every line");
    for (std::size_t section = 0; section < paths.size(); ++section) {
        Check(SameTree(trees[section], (*read)[section], true),
              "the trees read back are the trees written");
    }
    return 0;
}
