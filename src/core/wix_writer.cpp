#include "core/wix_writer.h"

#include "core/installed_path.h"
#include "core/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/utf8_text.h"
#include "core/xml_text.h"

#include <optional>

namespace {

const std::string LineEnd = "\r\n";

// The roots Windows Installer writes below; HKEY_CURRENT_CONFIG is not one of them.
struct WixRoot {
    const char16_t* name;
    const char* root;
};
const WixRoot WixRoots[] = {
    {u"HKEY_CLASSES_ROOT", "HKCR"},
    {u"HKEY_LOCAL_MACHINE", "HKLM"},
    {u"HKEY_CURRENT_USER", "HKCU"},
    {u"HKEY_USERS", "HKU"},
};

// An attribute's text as WiX reads it back: its preprocessor takes $$ for $, its binder !!( for
// the !( that starts a bind-time variable; then XML's own escapes.
std::string XmlAttribute(const std::u16string& text) {
    std::u16string escaped;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        if (unit == u'$' || (unit == u'!' && index + 1 < text.size() && text[index + 1] == u'(')) {
            escaped += unit;
        }
        switch (unit) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        case u'\t': escaped += u"&#x9;"; break;
        case u'\n': escaped += u"&#xA;"; break;
        case u'\r': escaped += u"&#xD;"; break;
        default: escaped += unit;
        }
    }
    return Utf8FromUtf16(escaped);
}

// Windows Installer's formatted text: brackets always in the [\x] form; braces too once the
// text holds a bracket, since braces around a bracket are a condition there and otherwise
// stand as written (as in the names of CLSID keys).
std::u16string Formatted(const std::vector<PathPiece>& pieces, const std::u16string& fileId) {
    bool brackets = false;
    for (const PathPiece& piece : pieces) {
        brackets = brackets || piece.kind != PathPiece::Kind::Text ||
                   piece.text.find_first_of(u"[]") != std::u16string::npos;
    }
    const std::u16string folder = u"[" + Utf16FromUtf8(WixInstallFolder) + u"]";
    std::u16string formatted;
    for (const PathPiece& piece : pieces) {
        switch (piece.kind) {
        case PathPiece::Kind::ServerFile: formatted += u"[#" + fileId + u"]"; continue;
        case PathPiece::Kind::Folder: formatted += folder; continue;
        case PathPiece::Kind::FolderEntry: formatted += folder; break;
        case PathPiece::Kind::Text: break;
        }
        for (char16_t unit : piece.text) {
            if (unit == u'[' || unit == u']' || (brackets && (unit == u'{' || unit == u'}'))) {
                formatted += u"[\\";
                formatted += unit;
                formatted += u']';
            } else {
                formatted += unit;
            }
        }
    }
    return formatted;
}

std::u16string UnitsOf(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t index = 0; index + 1 < data.size(); index += 2) {
        units += static_cast<char16_t>(data[index] | (data[index + 1] << 8));
    }
    return units;
}

// The text of a REG_SZ or REG_EXPAND_SZ that is exactly its characters and one terminating
// zero, or nothing.
std::optional<std::u16string> StringOf(const std::vector<std::uint8_t>& data) {
    const std::u16string units = UnitsOf(data);
    if (data.size() % 2 != 0 || units.empty() || units.find(u'\0') != units.size() - 1) {
        return std::nullopt;
    }
    return units.substr(0, units.size() - 1);
}

// The strings of a REG_MULTI_SZ that is exactly its strings, each ended by a zero, and one
// zero more (or the empty list, no data or one zero); an empty string among them is one the
// list cannot hold.
std::optional<std::vector<std::u16string>> StringsOf(const std::vector<std::uint8_t>& data) {
    const std::u16string units = UnitsOf(data);
    std::vector<std::u16string> strings;
    // No data or one zero: the empty list.
    if (data.size() % 2 == 0 && units.size() < 2 && (units.empty() || units[0] == 0)) {
        return strings;
    }
    if (data.size() % 2 != 0 || units.size() < 2 || units[units.size() - 1] != 0 ||
        units[units.size() - 2] != 0) {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start + 1 < units.size()) {
        const std::size_t end = units.find(u'\0', start);
        strings.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

std::u16string HexOf(const std::vector<std::uint8_t>& data) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string text;
    for (std::uint8_t byte : data) {
        text += hex[byte >> 4];
        text += hex[byte & 0xF];
    }
    return text;
}

std::string TypeName(std::uint32_t type) {
    static const char* const names[] = {
        "REG_NONE",      "REG_SZ",   "REG_EXPAND_SZ",       "REG_BINARY",
        "REG_DWORD",     "REG_DWORD_BIG_ENDIAN", "REG_LINK", "REG_MULTI_SZ",
        "REG_RESOURCE_LIST", "REG_FULL_RESOURCE_DESCRIPTOR", "REG_RESOURCE_REQUIREMENTS_LIST",
        "REG_QWORD"};
    if (type < sizeof names / sizeof names[0]) {
        return names[type];
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string number = "type 0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        number += digits[(type >> shift) & 0xF];
    }
    return number;
}

}  // namespace

namespace {

// What becomes of one value: its element, or the reason it is left out or refused.
struct ValueOutcome {
    enum class Kind { Written, LeftOut, Refused } kind;
    std::string text;
};

// The Type and Value attributes of a value of any type but REG_MULTI_SZ.
ValueOutcome TypedValue(const RegistryValueData& value, const std::u16string& fileId,
                        const CapturedServer& server) {
    using Kind = ValueOutcome::Kind;
    const auto attributes = [](const char* type, const std::string& text) {
        return ValueOutcome{Kind::Written, std::string("Type=\"") + type + "\" Value=\"" + text + "\""};
    };
    switch (value.type) {
    case RegString:
    case RegExpandString: {
        const std::optional<std::u16string> text = StringOf(value.data);
        if (!text || !XmlCanHold(*text)) {
            return {Kind::Refused, "its data is not a string of characters XML holds, ended by "
                                   "one zero"};
        }
        if (text->empty()) {
            return {Kind::LeftOut, "an empty " + TypeName(value.type) +
                                       ", which Windows Installer writes as no value"};
        }
        return attributes(value.type == RegString ? "string" : "expandable",
                          XmlAttribute(Formatted(InstalledPathPieces(*text, server), fileId)));
    }
    case RegDword: {
        if (value.data.size() != 4) {
            return {Kind::Refused, "a REG_DWORD whose data is not four bytes"};
        }
        const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                     (static_cast<std::uint32_t>(value.data[3]) << 24);
        // Windows Installer reads the number as a signed 32-bit one.
        const long long signedNumber =
            number > 0x7FFFFFFFu ? static_cast<long long>(number) - 0x100000000LL : number;
        return attributes("integer", std::to_string(signedNumber));
    }
    case RegBinary:
        if (value.data.empty()) {
            return {Kind::LeftOut, "an empty REG_BINARY, which Windows Installer writes as no value"};
        }
        return attributes("binary", Utf8FromUtf16(HexOf(value.data)));
    default:
        return {Kind::LeftOut, "a " + TypeName(value.type) + ", which WiX has no type for"};
    }
}

// The children of a multi-string's element, or the reason it cannot be one.
ValueOutcome MultiStringValues(const RegistryValueData& value, const std::u16string& fileId,
                               const CapturedServer& server, const std::string& indent) {
    const std::optional<std::vector<std::u16string>> strings = StringsOf(value.data);
    if (!strings) {
        return {ValueOutcome::Kind::Refused,
                "its data is not a list of strings, each ended by a zero, and a zero more"};
    }
    std::string children;
    for (const std::u16string& string : *strings) {
        if (!XmlCanHold(string)) {
            return {ValueOutcome::Kind::Refused, "a string of it holds a character XML cannot"};
        }
        if (string.empty()) {
            return {ValueOutcome::Kind::LeftOut,
                    "a REG_MULTI_SZ holding an empty string, which Windows Installer cannot write"};
        }
        children += indent + "  <MultiStringValue Value=\"" +
                    XmlAttribute(Formatted(InstalledPathPieces(string, server), fileId)) +
                    "\" />" + LineEnd;
    }
    if (strings->size() < 2) {
        return {ValueOutcome::Kind::LeftOut,
                "a REG_MULTI_SZ of fewer than two strings, which WiX writes as a REG_SZ"};
    }
    return {ValueOutcome::Kind::Written, children};
}

ValueOutcome ValueElement(const RegistryValueData& value, const std::u16string& fileId,
                          const CapturedServer& server, bool keyPath, const std::string& indent) {
    if (!XmlCanHold(value.name)) {
        return {ValueOutcome::Kind::Refused, "its name holds a character XML cannot"};
    }
    std::string element = indent + "<RegistryValue ";
    if (!value.name.empty()) {
        element += "Name=\"" +
                   XmlAttribute(Formatted(InstalledPathPieces(value.name, server), fileId)) + "\" ";
    }
    const std::string keyPathAttribute = keyPath ? " KeyPath=\"yes\"" : "";
    if (value.type == RegMultiString) {
        ValueOutcome children = MultiStringValues(value, fileId, server, indent);
        if (children.kind != ValueOutcome::Kind::Written) {
            return children;
        }
        return {ValueOutcome::Kind::Written, element + "Type=\"multiString\"" + keyPathAttribute +
                                                 ">" + LineEnd + children.text + indent +
                                                 "</RegistryValue>" + LineEnd};
    }
    const ValueOutcome typed = TypedValue(value, fileId, server);
    if (typed.kind != ValueOutcome::Kind::Written) {
        return typed;
    }
    return {ValueOutcome::Kind::Written, element + typed.text + keyPathAttribute + " />" + LineEnd};
}

std::string ValueLine(const RegistryValueData& value, const std::u16string& keyPath) {
    const std::string key = Utf8FromUtf16(ShownName(keyPath));
    return value.name.empty() ? "the default value of " + key
                              : "the value \"" + Utf8FromUtf16(ShownName(value.name)) +
                                    "\" of " + key;
}

}  // namespace

namespace {

// The Component's registry elements, with what is left out and the first refusal.
class RegistryElements {
public:
    RegistryElements(const CapturedServer& server, std::u16string fileId)
        : server_(server), fileId_(std::move(fileId)), keyPathTaken_(!server.perUser) {}

    void AddSection(const RegFileSection& section) {
        const std::size_t rootEnd = section.path.find(u'\\');
        const std::u16string rootName = section.path.substr(0, rootEnd);
        const std::u16string below =
            rootEnd == std::u16string::npos ? u"" : section.path.substr(rootEnd + 1);
        const char* root = nullptr;
        for (const WixRoot& candidate : WixRoots) {
            root = rootName == candidate.name ? candidate.root : root;
        }
        for (const RegistryTree& subkey : section.tree->subkeys) {
            AddKey(subkey, section.path + u"\\" + subkey.name, root,
                   below.empty() ? subkey.name : below + u"\\" + subkey.name);
        }
    }

    const std::string& Text() const { return text_; }
    std::vector<std::string>& LeftOut() { return leftOut_; }
    const std::optional<std::string>& Refusal() const { return refusal_; }
    bool KeyPathTaken() const { return keyPathTaken_; }

private:
    void AddKey(const RegistryTree& key, const std::u16string& path, const char* root,
                const std::u16string& wixKey) {
        if (refusal_) {
            return;
        }
        if (root == nullptr) {
            if (!key.values.empty() || key.subkeys.empty()) {
                leftOut_.push_back("left out of the WiX source, since Windows Installer writes no "
                                   "keys there: " + Utf8FromUtf16(ShownName(path)));
            }
        } else if (!XmlCanHold(key.name)) {
            refusal_ = "nothing captured, a WiX source cannot hold the name of the key " +
                       Utf8FromUtf16(ShownName(path));
            return;
        } else {
            AddValues(key, path, root, wixKey);
        }
        for (const RegistryTree& subkey : key.subkeys) {
            AddKey(subkey, path + u"\\" + subkey.name, root, wixKey + u"\\" + subkey.name);
        }
    }

    void AddValues(const RegistryTree& key, const std::u16string& path, const char* root,
                   const std::u16string& wixKey) {
        const std::string indent = "          ";
        std::string values;
        for (const RegistryValueData& value : key.values) {
            const bool keyPath = !keyPathTaken_ && std::string(root) == "HKCU";
            const ValueOutcome outcome = ValueElement(value, fileId_, server_, keyPath, indent);
            if (outcome.kind == ValueOutcome::Kind::Refused) {
                refusal_ = "nothing captured, a WiX source cannot hold " + ValueLine(value, path) +
                           " exactly: " + outcome.text;
                return;
            }
            if (outcome.kind == ValueOutcome::Kind::LeftOut) {
                leftOut_.push_back("left out of the WiX source: " + ValueLine(value, path) + ", " +
                                   outcome.text);
                continue;
            }
            keyPathTaken_ = keyPathTaken_ || keyPath;
            values += outcome.text;
        }
        const std::string element = "        <RegistryKey Root=\"" + std::string(root) +
                                    "\" Key=\"" +
                                    XmlAttribute(Formatted({{PathPiece::Kind::Text, wixKey}}, {})) +
                                    "\"";
        if (!values.empty()) {
            text_ += element + ">" + LineEnd + values + "        </RegistryKey>" + LineEnd;
        } else if (key.subkeys.empty()) {
            // A key the server created empty, removed with the package.
            text_ += element + " ForceCreateOnInstall=\"yes\" ForceDeleteOnUninstall=\"yes\" />" +
                     LineEnd;
        }
    }

    const CapturedServer& server_;
    std::u16string fileId_;
    std::string text_;
    std::vector<std::string> leftOut_;
    std::optional<std::string> refusal_;
    // Machine-wide, the server's File is the Component's key path; per user, a value under
    // HKEY_CURRENT_USER is, as Windows Installer asks of what installs into a user's profile.
    bool keyPathTaken_;
};

// The other files of the server's folder that values name, which the installer must carry too,
// in a comment (which cannot hold "--").
std::string CarriedFilesComment(const std::vector<std::u16string>& files) {
    std::u16string names;
    for (const std::u16string& file : files) {
        // Only a value left out, under a root WiX has none of, can name what XML cannot hold.
        if (XmlCanHold(file)) {
            names += (names.empty() ? u"" : u", ") + file;
        }
    }
    if (names.empty()) {
        return {};
    }
    for (std::size_t at = names.find(u"--"); at != std::u16string::npos; at = names.find(u"--", at)) {
        names.insert(at + 1, 1, u' ');
    }
    return "        <!-- Named by the values: install these files of the server's folder beside it "
           "too: " + Utf8FromUtf16(names) + " -->" + LineEnd;
}

std::optional<std::string> RefusalLine(const std::vector<RegFileSection>& sections) {
    const std::optional<RegFileRefusal> refusal = FirstRefusal(sections);
    if (!refusal) {
        return std::nullopt;
    }
    const std::string key = Utf8FromUtf16(ShownName(refusal->keyPath));
    switch (refusal->reason) {
    case RegFileRefusal::Reason::KeyName:
        return "nothing captured, a WiX source cannot hold the name of the key " + key;
    case RegFileRefusal::Reason::ValueName:
        return "nothing captured, a WiX source cannot hold the name of the value \"" +
               Utf8FromUtf16(ShownName(refusal->valueName)) + "\" of " + key;
    case RegFileRefusal::Reason::Link:
        break;
    }
    return "nothing captured, the server made a registry link, which a WiX source cannot hold: " +
           key;
}

}  // namespace

std::string WixIdentifier(const std::u16string& fileName) {
    std::string identifier;
    for (char16_t unit : fileName) {
        const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        const bool kept = letter || unit == u'_' || unit == u'.' || (unit >= u'0' && unit <= u'9');
        if (identifier.empty() && !letter && unit != u'_') {
            identifier += '_';
        }
        identifier += kept ? static_cast<char>(unit) : '_';
    }
    if (identifier.empty()) {
        identifier = "_";
    }
    return identifier.substr(0, 72);
}

CaptureResult WixDocument(const std::vector<RegFileSection>& sections,
                          const CapturedServer& server) {
    if (const std::optional<std::string> line = RefusalLine(sections)) {
        return CaptureRefusal{*line};
    }
    const std::u16string fileName = ServerFileName(server);
    const std::string id = WixIdentifier(fileName);
    RegistryElements registry(server, Utf16FromUtf8(id));
    for (const RegFileSection& section : sections) {
        registry.AddSection(section);
    }
    if (registry.Refusal()) {
        return CaptureRefusal{*registry.Refusal()};
    }
    const std::string bitness =
        server.machine == CapturedServer::Machine::Amd64 ? " Bitness=\"always64\"" : "";
    // Per user without a value under HKEY_CURRENT_USER the File is the key path after all.
    const bool fileKeyPath = !server.perUser || !registry.KeyPathTaken();
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + LineEnd +
                       "<Wix xmlns=\"http://wixtoolset.org/schemas/v4/wxs\">" + LineEnd +
                       "  <Fragment>" + LineEnd + "    <ComponentGroup Id=\"" + id +
                       "\" Directory=\"" + WixInstallFolder + "\">" + LineEnd +
                       "      <Component Id=\"" + id + "\" Guid=\"*\"" + bitness + ">" + LineEnd +
                       "        <File Id=\"" + id + "\" Source=\"" + XmlAttribute(fileName) +
                       "\"" + (fileKeyPath ? " KeyPath=\"yes\"" : "") + " />" + LineEnd;
    text += registry.Text() + CarriedFilesComment(OtherFilesNamed(sections, server));
    text += "      </Component>" + LineEnd + "    </ComponentGroup>" + LineEnd + "  </Fragment>" +
            LineEnd + "</Wix>" + LineEnd;
    return CaptureDocument{text, std::move(registry.LeftOut())};
}
