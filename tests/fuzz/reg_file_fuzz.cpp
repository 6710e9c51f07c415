// Properties of the .reg writer on random trees: the file is UTF-16LE with a byte order mark,
// and an independent reader gets the same trees back from it.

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
