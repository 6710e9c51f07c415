// Properties of the NSIS include on random trees: exactly a tree with a link, a name no captured
// file carries or a value NSIS cannot write exactly is refused; any other include is read by an independent reader of its lines, and its first macro, run on an empty
// registry, writes every key and every value but the ones named as left out, byte for byte,
// with $INSTDIR read as the captured folder; its second macro then leaves no value behind and no
// key but the shared ones.

#include "core/capture/nsis_writer.h"
#include "core/capture/reg_file_limits.h"
#include "core/capture/ownership.h"
#include "nsis_include_reader.h"
#include "property_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::u16string Folder = u"C:\\Srv Dir";
const std::u16string ServerPath = Folder + u"\\viewer.dll";

// What names are made of: what NSIS quotes, escapes or expands, what starts its comments, a
// space, non-ASCII characters and one outside the basic plane.
const std::u16string NameCharacters[] = {
    u"a", u"Z", u"0", u" ", u"$", u"\"", u"{", u"}", u"%", u"'", u"`", u";", u"#", u"!",
    u"U+24", u"\u00E9", u"\u4E2D", u"\U0001F600",
};
// Further pieces of string values: the server's names and what only an escape carries.
const std::u16string TextPieces[] = {
    ServerPath, Folder, Folder + u"\\help.chm", u"\\", u"\t", u"\r\n", u"\x01", u"\x7F",
    u"$INSTDIR", u"${U+24}", u"$\\", u"$\\\"",
};

std::u16string NameFrom(FuzzedDataProvider& input, bool valueName) {
    std::u16string name;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(valueName ? 0 : 1, 8);
    for (std::size_t index = 0; index < length; ++index) {
        const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(
            0, std::size(NameCharacters) - (valueName ? 0 : 1));
        name += pick == std::size(NameCharacters) ? u"\\" : NameCharacters[pick];
    }
    static const char16_t Unholdable[] = {u'\n', u'\t', 0xD800, 0xDC00};
    if (input.ConsumeIntegralInRange(0, 63) == 0) {
        name.insert(input.ConsumeIntegralInRange<std::size_t>(0, name.size()), 1,
                    input.PickValueInArray(Unholdable));
    }
    return name;
}

std::vector<std::uint8_t> Utf16Data(const std::u16string& text) {
    std::vector<std::uint8_t> data;
    for (char16_t unit : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return data;
}

const std::uint32_t ValueTypes[] = {RegNone, RegString, RegExpandString, RegBinary,
                                    RegDword, RegMultiString, RegQword, 0x12345678};

RegistryValueData ValueFrom(FuzzedDataProvider& input, std::u16string name) {
    RegistryValueData value{std::move(name), input.PickValueInArray(ValueTypes), {}};
    const bool textual = value.type == RegString || value.type == RegExpandString ||
                      value.type == RegMultiString;
    // Mostly what a server writes; now and then bytes of any length, which a string or a
    // REG_DWORD is refused for.
    if (!textual || input.ConsumeIntegralInRange(0, 15) == 0) {
        const bool dword = value.type == RegDword && input.ConsumeIntegralInRange(0, 15) != 0;
        value.data = input.ConsumeBytes<std::uint8_t>(
            dword ? 4 : input.ConsumeIntegralInRange<std::size_t>(0, 24));
        return value;
    }
    std::u16string text;
    for (int pieces = input.ConsumeIntegralInRange(0, 6); pieces > 0; --pieces) {
        text += input.ConsumeBool() ? NameFrom(input, true) : input.PickValueInArray(TextPieces);
    }
    if (input.ConsumeIntegralInRange(0, 31) == 0) {
        text += static_cast<char16_t>(0xD800);
    }
    // A multi-string's list ends in an empty string.
    text += u'\0';
    if (value.type == RegMultiString) {
        text += u'\0';
    }
    value.data = Utf16Data(text);
    return value;
}

bool Taken(const std::vector<std::u16string>& names, const std::u16string& name) {
    for (const std::u16string& taken : names) {
        if (SameRegistryName(taken, name)) {
            return true;
        }
    }
    return false;
}

RegistryTree TreeFrom(FuzzedDataProvider& input, std::u16string name, int depth) {
    RegistryTree tree{std::move(name), {}, {}};
    if (depth < 2 && input.ConsumeIntegralInRange(0, 63) == 0) {
        tree.link = true;
        return tree;
    }
    std::vector<std::u16string> names;
    for (int value = input.ConsumeIntegralInRange(0, 3); value > 0; --value) {
        std::u16string valueName = NameFrom(input, true);
        if (!Taken(names, valueName)) {
            names.push_back(valueName);
            tree.values.push_back(ValueFrom(input, valueName));
        }
    }
    names.clear();
    // Now and then the names the uninstall rule knows.
    static const char16_t* const Known[] = {u"CLSID", u"Software", u"Classes", u".txt", u"{1}"};
    for (int subkey = depth == 0 ? 0 : input.ConsumeIntegralInRange(0, 3); subkey > 0; --subkey) {
        std::u16string subkeyName =
            input.ConsumeBool() ? input.PickValueInArray(Known) : NameFrom(input, false);
        if (!Taken(names, subkeyName)) {
            names.push_back(subkeyName);
            tree.subkeys.push_back(TreeFrom(input, subkeyName, depth - 1));
        }
    }
    return tree;
}

bool EndsInDollarBackslash(const std::u16string& text) {
    return text.size() >= 2 && text.compare(text.size() - 2, 2, u"$\\") == 0;
}

bool HasLoneSurrogate(const std::u16string& text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool high = text[index] >= 0xD800 && text[index] <= 0xDBFF;
        if (high && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] <= 0xDFFF) {
            ++index;
        } else if (text[index] >= 0xD800 && text[index] <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// The text of a REG_SZ or REG_EXPAND_SZ that is its characters and one zero, if it is one.
bool CleanString(const RegistryValueData& value, std::u16string& text) {
    if ((value.type != RegString && value.type != RegExpandString) || value.data.size() < 2 ||
        value.data.size() % 2 != 0) {
        return false;
    }
    text.clear();
    for (std::size_t index = 0; index < value.data.size(); index += 2) {
        text += static_cast<char16_t>(value.data[index] | (value.data[index + 1] << 8));
    }
    if (text.back() != 0 || text.find(u'\0') != text.size() - 1) {
        return false;
    }
    text.pop_back();
    return true;
}

// Whether NSIS can write the value exactly: a string is its characters and one zero, which hold
// no half of a surrogate pair and do not end in $\ (which makensis reads as an escaped quote),
// a REG_DWORD 4 bytes, a multi-string ends in two zero characters, and data is 3072 bytes at most.
bool Writable(const RegistryValueData& value) {
    std::u16string text;
    const std::size_t size = value.data.size();
    switch (value.type) {
    case RegString:
    case RegExpandString:
        return CleanString(value, text) && !EndsInDollarBackslash(text) && !HasLoneSurrogate(text);
    case RegDword:
        return size == 4;
    case RegMultiString:
        if (size < 4 || value.data[size - 1] || value.data[size - 2] || value.data[size - 3] ||
            value.data[size - 4]) {
            return false;
        }
        break;
    default:
        break;
    }
    return size <= 3072;
}

// Whether the tree below the section's key holds a value NSIS cannot write exactly, or a value
// name ending in $\.
bool HoldsUnwritable(const RegistryTree& tree) {
    for (const RegistryValueData& value : tree.values) {
        if (EndsInDollarBackslash(value.name) || !Writable(value)) {
            return true;
        }
    }
    for (const RegistryTree& subkey : tree.subkeys) {
        if (HoldsUnwritable(subkey)) {
            return true;
        }
    }
    return false;
}

// A registry on which the macros' instructions are run.
struct Registry {
    RegistryTree roots[5];
    std::size_t Index(const std::string& root) const {
        const char* const names[] = {"HKCR", "HKLM", "HKCU", "HKU", "HKCC"};
        std::size_t index = 0;
        while (index < 4 && root != names[index]) {
            ++index;
        }
        return index;
    }
};

// The key at path below tree, made with its parents when make is set, else null if missing;
// parent receives the key above it.
RegistryTree* KeyAt(RegistryTree& tree, const std::u16string& path, bool make,
                    RegistryTree** parent = nullptr) {
    RegistryTree* key = &tree;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(u'\\', start);
        end = end == std::u16string::npos ? path.size() : end;
        const std::u16string name = path.substr(start, end - start);
        RegistryTree* found = nullptr;
        for (RegistryTree& subkey : key->subkeys) {
            found = SameRegistryName(subkey.name, name) ? &subkey : found;
        }
        if (found == nullptr && !make) {
            return nullptr;
        }
        if (found == nullptr) {
            key->subkeys.push_back({name, {}, {}});
            found = &key->subkeys.back();
        }
        if (parent != nullptr) {
            *parent = key;
        }
        key = found;
        start = end + 1;
    }
    return key;
}

void SetValue(RegistryTree& key, RegistryValueData value) {
    for (RegistryValueData& existing : key.values) {
        if (SameRegistryName(existing.name, value.name)) {
            existing = std::move(value);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

void Run(const NsisInstruction& instruction, Registry& registry) {
    if (instruction.name == "SetRegView") {
        return;
    }
    RegistryTree& root = registry.roots[registry.Index(instruction.root)];
    const bool writes = instruction.name.compare(0, 8, "WriteReg") == 0;
    RegistryTree* parent = nullptr;
    RegistryTree* key = KeyAt(root, instruction.key, writes, &parent);
    if (key == nullptr) {
        return;
    }
    if (instruction.name == "DeleteRegValue") {
        for (auto value = key->values.begin(); value != key->values.end(); ++value) {
            if (SameRegistryName(value->name, instruction.valueName)) {
                key->values.erase(value);
                break;
            }
        }
        return;
    }
    if (instruction.name.compare(0, 12, "DeleteRegKey") == 0) {
        const bool ifEmpty = instruction.name != "DeleteRegKey";
        if (!ifEmpty || (key->values.empty() && key->subkeys.empty())) {
            for (auto subkey = parent->subkeys.begin(); subkey != parent->subkeys.end(); ++subkey) {
                if (&*subkey == key) {
                    parent->subkeys.erase(subkey);
                    break;
                }
            }
        }
        return;
    }
    const std::uint32_t type = instruction.name == "WriteRegStr"         ? RegString
                               : instruction.name == "WriteRegExpandStr" ? RegExpandString
                               : instruction.name == "WriteRegDWORD"     ? RegDword
                               : instruction.name == "WriteRegBin"       ? RegBinary
                               : instruction.name == "WriteRegNone"      ? RegNone
                                                                         : RegMultiString;
    const bool text = type == RegString || type == RegExpandString;
    SetValue(*key, {instruction.valueName, type,
                    text ? Utf16Data(instruction.text + u'\0') : instruction.data});
}

// Every value of expected at the same place in installed, the same; gives how many are not.
std::size_t Missing(const RegistryTree& expected, RegistryTree& installed) {
    std::size_t missing = 0;
    for (const RegistryValueData& value : expected.values) {
        const RegistryValueData* found = nullptr;
        for (const RegistryValueData& candidate : installed.values) {
            found = SameRegistryName(candidate.name, value.name) ? &candidate : found;
        }
        if (found == nullptr) {
            ++missing;
        } else {
            Check(found->type == value.type && found->data == value.data,
                  "a value written is the captured one, byte for byte");
        }
    }
    for (const RegistryTree& subkey : expected.subkeys) {
        RegistryTree* key = KeyAt(installed, subkey.name, false);
        Check(key != nullptr, "every key captured is made");
        missing += Missing(subkey, *key);
    }
    return missing;
}

// What an uninstall leaves of what was installed on an empty registry: no value, and a key only
// where the server's model keeps one (a container it shares or created empty) or above one.
bool CheckNothingLeft(const RegistryTree& key, const ModelKey* model) {
    Check(key.values.empty(), "the uninstaller deletes every value the installer wrote");
    bool holdsKept = false;
    for (const RegistryTree& subkey : key.subkeys) {
        const ModelKey* modelKey = model == nullptr ? nullptr : FindKey(*model, subkey.name);
        Check(modelKey != nullptr, "no key is left that the installer did not make");
        holdsKept = CheckNothingLeft(subkey, modelKey) || holdsKept;
    }
    const bool kept = model->role == KeyRole::Container || model->role == KeyRole::Section;
    return kept || holdsKept;
}

void CheckNothingLeft(const RegistryTree& root, const CaptureModel& model, const char16_t* name) {
    for (const ModelKey& modelRoot : model.roots) {
        if (modelRoot.name == name) {
            for (const RegistryTree& subkey : root.subkeys) {
                const ModelKey* key = FindKey(modelRoot, subkey.name);
                Check(key != nullptr, "no key is left that the installer did not make");
                Check(CheckNothingLeft(subkey, key),
                      "a key is left only when it is a container or holds one");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    RegistryTree classes = TreeFrom(input, u"", 3);
    RegistryTree machine = TreeFrom(input, u"", 3);
    RegistryTree userClasses = TreeFrom(input, u"", 3);
    // A section's own key and its values are not written.
    for (RegistryTree* section : {&classes, &machine, &userClasses}) {
        section->values.clear();
        section->link = false;
    }
    const std::vector<WrittenSection> sections = {
        {u"HKEY_CLASSES_ROOT", &classes},
        {u"HKEY_LOCAL_MACHINE", &machine},
        {u"HKEY_CURRENT_USER\\Software\\Classes", &userClasses}};
    CapturedServer server;
    server.path = ServerPath;
    server.machine = input.ConsumeBool() ? CapturedServer::Machine::Amd64 : CapturedServer::Machine::X86;

    const CaptureResult result = WriteCapture(sections, server, "x.nsh");
    const CaptureModel model = BuildCaptureModel(sections, server);
    const bool refuse = FirstRefusal(model).has_value() || HoldsUnwritable(classes) ||
                        HoldsUnwritable(machine) || HoldsUnwritable(userClasses);
    const auto* refusal = std::get_if<CaptureRefusal>(&result);
    Check((refusal != nullptr) == refuse,
          "a tree is refused exactly when it holds a link, a name no captured file carries or a "
          "value NSIS cannot write exactly");
    if (refusal != nullptr) {
        Check(!refusal->line.empty(), "a refusal says why");
        return 0;
    }
    const CaptureDocument& document = std::get<CaptureDocument>(result);
    const auto macros = ReadNsisInclude(document.bytes, Folder);
    Check(macros.has_value(), "the reader reads every line");
    Check(macros->size() == 2 && (*macros)[0].name == "Register_viewer" &&
              (*macros)[1].name == "Unregister_viewer",
          "the include holds the two macros named for the server");
    const std::string view = server.machine == CapturedServer::Machine::Amd64 ? "64" : "32";
    for (const NsisMacro& macro : *macros) {
        Check(macro.instructions.size() >= 2 && macro.instructions.front().view == view &&
                  macro.instructions.back().view == "lastused",
              "each macro sets the server's registry view and restores the one before");
    }

    Registry registry;
    for (const NsisInstruction& instruction : (*macros)[0].instructions) {
        Run(instruction, registry);
    }
    RegistryTree* installedUserClasses = KeyAt(registry.roots[2], u"Software\\Classes", true);
    const std::size_t missing = Missing(classes, registry.roots[0]) +
                                Missing(machine, registry.roots[1]) +
                                Missing(userClasses, *installedUserClasses);
    Check(missing == document.leftOut.size(), "every value not written is named, once");

    for (const NsisInstruction& instruction : (*macros)[1].instructions) {
        Run(instruction, registry);
    }
    CheckNothingLeft(registry.roots[0], model, u"HKEY_CLASSES_ROOT");
    CheckNothingLeft(registry.roots[1], model, u"HKEY_LOCAL_MACHINE");
    CheckNothingLeft(registry.roots[2], model, u"HKEY_CURRENT_USER");
    return 0;
}
