// Properties of the WiX writer on random trees: a tree of clean names and well-formed data is
// never refused; what is written is well-formed XML to an independent reader, of the v4 schema,
// and every value is either left out and named or read back exactly from its element once
// Windows Installer's formatting ([\x], [#File], [INSTALLFOLDER]) is undone.

#include "core/capture/wix_writer.h"
#include "property_check.h"
#include "xml_reader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::u16string ServerPath = u"C:\\Program Files\\Viewer\\viewer.dll";
const std::u16string InstalledFolder = u"C:\\Program Files\\Viewer\\";

// What names and strings are made of: the characters WiX and XML escape, braces, non-ASCII
// ones, one outside the basic plane, and for strings the server's path, its folder and a file
// in it.
const std::u16string Tokens[] = {
    u"a", u"Z", u" ", u"[", u"]", u"{", u"}", u"&", u"<", u"\"", u"#", u"$", u"!(", u"\\",
    u"\u00E9", u"\U0001F600", u"\t", u"\r\n", ServerPath, InstalledFolder, InstalledFolder + u"x.tlb",
};
constexpr std::size_t TokenCount = sizeof Tokens / sizeof Tokens[0];

// Units that no name or string of a WiX source can hold.
const char16_t Unholdable[] = {0x01, 0xD800, 0xDC00, 0xFFFF};

struct Generator {
    FuzzedDataProvider& input;
    bool dirty = false;

    std::u16string Text(bool keyName) {
        std::u16string text;
        const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(keyName ? 1 : 0, 6);
        for (std::size_t index = 0; index < length; ++index) {
            // Key names hold no backslash nor a line end; paths only go in values.
            const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, keyName ? 12 : TokenCount - 1);
            text += Tokens[pick];
        }
        if (input.ConsumeIntegralInRange(0, 63) == 0) {
            text.insert(input.ConsumeIntegralInRange<std::size_t>(0, text.size()), 1,
                        input.PickValueInArray(Unholdable));
            dirty = true;
        }
        return text;
    }

    static std::vector<std::uint8_t> Bytes(const std::u16string& units) {
        std::vector<std::uint8_t> data;
        for (char16_t unit : units) {
            data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            data.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        return data;
    }

    std::vector<std::uint8_t> Data(std::uint32_t type) {
        if (input.ConsumeIntegralInRange(0, 31) == 0) {
            // Anything at all, which a string or a number may not be.
            dirty = dirty || type == RegString || type == RegExpandString ||
                    type == RegMultiString || type == RegDword;
            return input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 16));
        }
        switch (type) {
        case RegString:
        case RegExpandString:
            return Bytes(Text(false) + u'\0');
        case RegMultiString: {
            std::u16string list;
            for (int count = input.ConsumeIntegralInRange(0, 3); count > 0; --count) {
                list += Text(false) + u'\0';
            }
            return Bytes(list + u'\0');
        }
        case RegDword: {
            std::vector<std::uint8_t> number = input.ConsumeBytes<std::uint8_t>(4);
            number.resize(4);
            return number;
        }
        default:
            return input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 16));
        }
    }

    RegistryTree Tree(std::u16string name, int depth) {
        RegistryTree tree;
        tree.name = std::move(name);
        if (depth < 2 && input.ConsumeIntegralInRange(0, 63) == 0) {
            tree.link = true;
            dirty = true;
            return tree;
        }
        static const std::uint32_t types[] = {RegNone, RegString, RegExpandString, RegBinary,
                                              RegDword, 5, RegMultiString, RegQword, 0x12345678};
        for (int count = input.ConsumeIntegralInRange(0, 3); count > 0; --count) {
            RegistryValueData value;
            value.name = Text(false);
            // A line end or tab in a name, which the .reg file refuses too.
            for (char16_t unit : value.name) {
                dirty = dirty || unit < 0x20;
            }
            bool taken = false;
            for (const RegistryValueData& other : tree.values) {
                taken = taken || SameRegistryName(other.name, value.name);
            }
            if (taken) {
                continue;
            }
            value.type = input.PickValueInArray(types);
            value.data = Data(value.type);
            tree.values.push_back(std::move(value));
        }
        for (int count = depth == 0 ? 0 : input.ConsumeIntegralInRange(0, 2); count > 0; --count) {
            // Names are unique among a key's subkeys as Windows compares them, as in the registry.
            std::u16string subkey = Text(true);
            bool taken = false;
            for (const RegistryTree& other : tree.subkeys) {
                taken = taken || SameRegistryName(other.name, subkey);
            }
            if (!taken) {
                tree.subkeys.push_back(Tree(std::move(subkey), depth - 1));
            }
        }
        return tree;
    }
};

// Windows Installer's formatted text undone: [\x] is x, the server's File and the installed
// folder are their paths, and nothing else may stand in brackets; braces beside brackets would
// be a condition, so there they must be escaped.
std::optional<std::u16string> Formatting(const std::u16string& text, const std::u16string& fileId);

// WiX's preprocessor takes $$ for $ (and a lone $ would start a variable), its binder !!( for !(.
std::optional<std::u16string> Deformatted(const std::u16string& written, const std::u16string& fileId) {
    std::u16string text;
    for (std::size_t at = 0; at < written.size(); ++at) {
        if (written[at] == u'$' || (written[at] == u'!' && written.compare(at, 3, u"!!(") == 0)) {
            if (at + 1 >= written.size() || written[at + 1] != written[at]) {
                return std::nullopt;
            }
            ++at;
        } else if (written.compare(at, 2, u"!(") == 0) {
            return std::nullopt;
        }
        text += written[at];
    }
    return Formatting(text, fileId);
}

// Windows Installer's formatting undone.
std::optional<std::u16string> Formatting(const std::u16string& text, const std::u16string& fileId) {
    const bool brackets = text.find(u'[') != std::u16string::npos;
    std::u16string plain;
    for (std::size_t at = 0; at < text.size();) {
        const char16_t unit = text[at];
        if (unit == u']' || (brackets && (unit == u'{' || unit == u'}'))) {
            return std::nullopt;
        }
        if (unit != u'[') {
            plain += unit;
            ++at;
            continue;
        }
        if (at + 3 < text.size() && text[at + 1] == u'\\' && text[at + 3] == u']') {
            plain += text[at + 2];
            at += 4;
            continue;
        }
        const std::size_t end = text.find(u']', at + 1);
        if (end == std::u16string::npos) {
            return std::nullopt;
        }
        const std::u16string inside = text.substr(at + 1, end - at - 1);
        if (inside == u"#" + fileId) {
            plain += ServerPath;
        } else if (inside == u"INSTALLFOLDER") {
            plain += InstalledFolder;
        } else {
            return std::nullopt;
        }
        at = end + 1;
    }
    return plain;
}

std::u16string Units(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t index = 0; index + 1 < data.size(); index += 2) {
        units += static_cast<char16_t>(data[index] | (data[index + 1] << 8));
    }
    return units;
}

// Whether a RegistryValue element gives the value's type and data back exactly.
bool SameValue(const XmlElement& element, const RegistryValueData& value,
               const std::u16string& fileId) {
    const std::u16string* type = element.Attribute("Type");
    const std::u16string* text = element.Attribute("Value");
    if (type == nullptr) {
        return false;
    }
    if (*type == u"multiString") {
        std::u16string list;
        for (const XmlElement& child : element.children) {
            const std::u16string* string = child.Attribute("Value");
            const std::optional<std::u16string> plain =
                string != nullptr ? Deformatted(*string, fileId) : std::nullopt;
            if (child.name != "MultiStringValue" || !plain) {
                return false;
            }
            list += *plain + u'\0';
        }
        return value.type == RegMultiString && Units(value.data) == list + u'\0';
    }
    const std::optional<std::u16string> plain = text != nullptr ? Deformatted(*text, fileId) : std::nullopt;
    if (!plain || !element.children.empty()) {
        return false;
    }
    if (*type == u"string" || *type == u"expandable") {
        return value.type == (*type == u"string" ? RegString : RegExpandString) &&
               Units(value.data) == *plain + u'\0';
    }
    if (*type == u"integer") {
        const std::string number(plain->begin(), plain->end());
        const long long parsed = std::stoll(number);
        const auto dword = static_cast<std::uint32_t>(parsed);
        return value.type == RegDword && parsed >= -2147483648LL && parsed <= 2147483647LL &&
               value.data == std::vector<std::uint8_t>{static_cast<std::uint8_t>(dword),
                                                      static_cast<std::uint8_t>(dword >> 8),
                                                      static_cast<std::uint8_t>(dword >> 16),
                                                      static_cast<std::uint8_t>(dword >> 24)};
    }
    if (*type == u"binary") {
        std::vector<std::uint8_t> bytes;
        for (std::size_t index = 0; index + 1 < plain->size(); index += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(
                std::string{static_cast<char>((*plain)[index]), static_cast<char>((*plain)[index + 1])},
                nullptr, 16)));
        }
        return value.type == RegBinary && plain->size() % 2 == 0 && bytes == value.data;
    }
    return false;
}

struct Section {
    std::u16string path;
    const char16_t* root;  // the Root attribute, or null for a root WiX has none of
};

const char16_t* WixRootOf(const std::u16string& name) {
    return name == u"HKEY_CLASSES_ROOT"    ? u"HKCR"
           : name == u"HKEY_LOCAL_MACHINE" ? u"HKLM"
           : name == u"HKEY_CURRENT_USER"  ? u"HKCU"
                                           : nullptr;
}

// Every value of the key and its subkeys is in its element or among the lines left out.
void CheckKeys(const ModelKey& key, const char16_t* wixRoot, const std::vector<const XmlElement*>& elements,
               const std::u16string& fileId, std::size_t& values, std::size_t& writable) {
    if (key.role != KeyRole::Section) {
        writable += key.values.size();
        const XmlElement* element = nullptr;
        for (const XmlElement* child : elements) {
            const std::u16string* root = child->Attribute("Root");
            const std::u16string* name = child->Attribute("Key");
            const std::optional<std::u16string> plain =
                name != nullptr ? Deformatted(*name, fileId) : std::nullopt;
            if (root != nullptr && *root == wixRoot && plain && *plain == key.below) {
                Check(element == nullptr, "each key has one element");
                element = child;
            }
        }
        // A key above others needs none when none of its values is written.
        Check(element != nullptr || !key.subkeys.empty(), "every key without subkeys has an element");
        // Or a key of the server's data that it made empty.
        const bool owned = key.role == KeyRole::Own ||
                           (key.role == KeyRole::WrittenIn && key.values.empty() && key.subkeys.empty());
        Check(element == nullptr || (element->Attribute("ForceDeleteOnUninstall") != nullptr) == owned,
              "only a key the server owns is removed whole");
        for (const XmlElement* child = element != nullptr ? element->children.data() : nullptr;
             element != nullptr && child != element->children.data() + element->children.size();
             ++child) {
            Check(child->name == "RegistryValue", "a key's element holds only values");
            const std::u16string* name = child->Attribute("Name");
            const std::optional<std::u16string> plain =
                name != nullptr ? Deformatted(*name, fileId) : std::u16string();
            Check(plain.has_value(), "a value's name is formatted text of the known properties only");
            bool found = false;
            for (const ModelValue& value : key.values) {
                if (value.name == *plain) {
                    Check(!found && SameValue(*child, {value.name, value.type, value.data}, fileId),
                          "a value's element gives its type and data back exactly");
                    found = true;
                }
            }
            Check(found, "every element is of a value the server wrote");
            ++values;
        }
    }
    for (const ModelKey& subkey : key.subkeys) {
        CheckKeys(subkey, wixRoot, elements, fileId, values, writable);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Generator generate{input};
    CapturedServer server;
    server.path = ServerPath;
    server.shortPath = u"C:\\PROGRA~1\\Viewer\\viewer.dll";
    server.perUser = input.ConsumeBool();
    server.machine = input.ConsumeBool() ? CapturedServer::Machine::Amd64 : CapturedServer::Machine::X86;
    const std::vector<Section> sections =
        server.perUser ? std::vector<Section>{{u"HKEY_CURRENT_USER\\Software\\Classes", u"HKCU"},
                                              {u"HKEY_CURRENT_USER", u"HKCU"}}
                       : std::vector<Section>{{u"HKEY_CLASSES_ROOT", u"HKCR"},
                                              {u"HKEY_LOCAL_MACHINE", u"HKLM"},
                                              {u"HKEY_CURRENT_CONFIG", nullptr}};
    std::vector<RegistryTree> trees;
    for (const Section& section : sections) {
        trees.push_back(generate.Tree(section.path, 2));
    }
    std::vector<WrittenSection> captured;
    for (std::size_t index = 0; index < sections.size(); ++index) {
        captured.push_back({sections[index].path, &trees[index]});
    }

    const CaptureResult result = WriteCapture(captured, server, "x.wxs");
    if (std::holds_alternative<CaptureRefusal>(result)) {
        Check(generate.dirty, "clean names and well-formed data are never refused");
        return 0;
    }
    const CaptureDocument& document = std::get<CaptureDocument>(result);
    const std::optional<XmlElement> root = ReadXml(document.bytes);
    Check(root.has_value(), "the document is well-formed XML");
    const std::u16string* ns = root->Attribute("xmlns");
    Check(root->name == "Wix" && ns != nullptr && *ns == u"http://wixtoolset.org/schemas/v4/wxs" &&
              root->children.size() == 1 && root->children[0].name == "Fragment" &&
              root->children[0].children.size() == 1 &&
              root->children[0].children[0].name == "ComponentGroup",
          "one Fragment holds one ComponentGroup");
    const XmlElement& group = root->children[0].children[0];
    Check(!group.children.empty() && group.children.size() <= 2 &&
              group.children[0].name == "Component" && !group.children[0].children.empty() &&
              group.children[0].children[0].name == "File",
          "the first Component holds the server's File first");
    const std::u16string fileId = *group.children[0].children[0].Attribute("Id");
    std::vector<const XmlElement*> elements;
    for (const XmlElement& component : group.children) {
        Check(component.name == "Component", "the group holds Components only");
        int keyPaths = 0;
        bool user = false;
        bool machine = false;
        for (const XmlElement& child : component.children) {
            const std::u16string* keyPath = child.Attribute("KeyPath");
            keyPaths += keyPath != nullptr && *keyPath == u"yes" ? 1 : 0;
            for (const XmlElement& value : child.children) {
                const std::u16string* valueKeyPath = value.Attribute("KeyPath");
                keyPaths += valueKeyPath != nullptr && *valueKeyPath == u"yes" ? 1 : 0;
            }
            if (child.name == "RegistryKey") {
                elements.push_back(&child);
                (*child.Attribute("Root") == u"HKCU" ? user : machine) = true;
            }
        }
        Check(keyPaths <= 1 && (keyPaths == 1 || (&component != &group.children[0] && !machine)),
              "each Component has one key path");
        Check(server.perUser || !(user && machine),
              "no Component of a machine's package holds the user's keys beside the machine's");
    }
    const CaptureModel model = BuildCaptureModel(captured, server);
    std::size_t values = 0;
    std::size_t writable = 0;
    for (const ModelKey& modelRoot : model.roots) {
        if (const char16_t* wixRoot = WixRootOf(modelRoot.name)) {
            CheckKeys(modelRoot, wixRoot, elements, fileId, values, writable);
        }
    }
    const std::string valueLeftOut = "left out of the WiX source, the ";
    std::size_t valuesLeftOut = 0;
    for (const std::string& line : document.leftOut) {
        valuesLeftOut += line.compare(0, valueLeftOut.size(), valueLeftOut) == 0 ? 1 : 0;
    }
    Check(values + valuesLeftOut == writable, "every value is written or left out and named");
    return 0;
}
