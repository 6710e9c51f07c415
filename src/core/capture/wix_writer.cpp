#include "core/capture/wix_writer.h"

#include "core/capture/capture_lines.h"
#include "core/capture/reg_file_limits.h"
#include "core/capture/server_path.h"
#include "core/utf8_text.h"
#include "core/capture/xml_text.h"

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

std::u16string HexOf(const std::vector<std::uint8_t>& data) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string text;
    for (std::uint8_t byte : data) {
        text += hex[byte >> 4];
        text += hex[byte & 0xF];
    }
    return text;
}

}  // namespace

namespace {

// What becomes of one value: its element, or the reason it is left out or refused.
struct ValueOutcome {
    enum class Kind { Written, LeftOut, Refused } kind;
    std::string text;
};

// The Type and Value attributes of a value of any type but REG_MULTI_SZ.
ValueOutcome TypedValue(const ModelValue& value, const std::u16string& fileId,
                        const CapturedServer& server) {
    using Kind = ValueOutcome::Kind;
    const auto attributes = [](const char* type, const std::string& text) {
        return ValueOutcome{Kind::Written, std::string("Type=\"") + type + "\" Value=\"" + text + "\""};
    };
    switch (value.type) {
    case RegString:
    case RegExpandString: {
        const std::optional<std::u16string>& text = value.text;
        if (!text || !XmlCanHold(*text)) {
            return {Kind::Refused, "its data is not a string of characters XML holds, ended by "
                                   "one zero"};
        }
        if (text->empty()) {
            return {Kind::LeftOut, "an empty " + RegistryTypeName(value.type) +
                                       ", which Windows Installer writes as no value"};
        }
        return attributes(value.type == RegString ? "string" : "expandable",
                          XmlAttribute(Formatted(InstalledPathPieces(*text, server), fileId)));
    }
    case RegDword: {
        if (!value.number) {
            return {Kind::Refused, "a REG_DWORD whose data is not four bytes"};
        }
        const std::uint32_t number = *value.number;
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
        return {Kind::LeftOut, "a " + RegistryTypeName(value.type) + ", which WiX has no type for"};
    }
}

// The children of a multi-string's element, or the reason it cannot be one.
ValueOutcome MultiStringValues(const ModelValue& value, const std::u16string& fileId,
                               const CapturedServer& server, const std::string& indent) {
    const std::optional<std::vector<std::u16string>>& strings = value.strings;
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

ValueOutcome ValueElement(const ModelValue& value, const std::u16string& fileId,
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

}  // namespace

namespace {

// The registry elements of one Component, with what is left out and the first refusal.
class RegistryElements {
public:
    RegistryElements(const CaptureFormat& format, const CapturedServer& server,
                     std::u16string fileId, bool keyPathWanted)
        : format_(format), server_(server), fileId_(std::move(fileId)),
          keyPathTaken_(!keyPathWanted) {}

    void AddRoot(const ModelKey& tree, const char* root) {
        for (const ModelKey& key : tree.subkeys) {
            AddKey(key, root);
        }
    }

    const std::string& Text() const { return text_; }
    std::vector<std::string>& LeftOut() { return leftOut_; }
    const std::optional<std::string>& Refusal() const { return refusal_; }
    bool KeyPathTaken() const { return keyPathTaken_; }

private:
    void AddKey(const ModelKey& key, const char* root) {
        if (refusal_) {
            return;
        }
        if (key.forUser) {
            // Named by the caller; the user's classes may lie below.
        } else if (root == nullptr) {
            if (key.role != KeyRole::Section && (!key.values.empty() || key.subkeys.empty())) {
                leftOut_.push_back(LeftOutOf(format_, "a key where Windows Installer writes "
                                                      "none: " + ShownUtf8(key.path)));
            }
        } else if (key.role != KeyRole::Section) {
            if (!XmlCanHold(key.name)) {
                refusal_ = CannotHold(format_, "the name of the key " + ShownUtf8(key.path));
                return;
            }
            AddValues(key, root);
        }
        for (const ModelKey& subkey : key.subkeys) {
            AddKey(subkey, root);
        }
    }

    void AddValues(const ModelKey& key, const char* root) {
        const std::string indent = "          ";
        std::string values;
        for (const ModelValue& value : key.values) {
            const bool keyPath = !keyPathTaken_;
            const ValueOutcome outcome = ValueElement(value, fileId_, server_, keyPath, indent);
            if (outcome.kind == ValueOutcome::Kind::Refused) {
                refusal_ =
                    CannotHold(format_, ValueOfKey(value.name, key.path) + " exactly: " + outcome.text);
                return;
            }
            if (outcome.kind == ValueOutcome::Kind::LeftOut) {
                leftOut_.push_back(
                    LeftOutOf(format_, ValueOfKey(value.name, key.path) + ": " + outcome.text));
                continue;
            }
            keyPathTaken_ = true;
            values += outcome.text;
        }
        // The server's own keys go whole with the package, and so does a key of its data that
        // it made empty, which Windows Installer would otherwise leave; a container it made
        // empty is made if missing and left, as other programs may have one there too.
        const bool empty = key.subkeys.empty() && values.empty();
        const bool owned = key.role == KeyRole::Own ||
                           (empty && key.values.empty() && key.role == KeyRole::WrittenIn);
        if (values.empty() && !owned && !empty) {
            return;
        }
        const std::string element =
            "        <RegistryKey Root=\"" + std::string(root) + "\" Key=\"" +
            XmlAttribute(Formatted({{PathPiece::Kind::Text, key.below}}, {})) + "\"" +
            (empty ? " ForceCreateOnInstall=\"yes\"" : "") +
            (owned ? " ForceDeleteOnUninstall=\"yes\"" : "");
        if (values.empty()) {
            text_ += element + " />" + LineEnd;
        } else {
            text_ += element + ">" + LineEnd + values + "        </RegistryKey>" + LineEnd;
        }
    }

    const CaptureFormat& format_;
    const CapturedServer& server_;
    std::u16string fileId_;
    std::string text_;
    std::vector<std::string> leftOut_;
    std::optional<std::string> refusal_;
    // The first value written is the Component's key path when its File is not.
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

namespace {

const char* WixRootOf(const std::u16string& name) {
    for (const WixRoot& root : WixRoots) {
        if (name == root.name) {
            return root.root;
        }
    }
    return nullptr;
}

std::string ComponentStart(const std::string& id, const std::string& bitness) {
    return "      <Component Id=\"" + id + "\" Guid=\"*\"" + bitness + ">" + LineEnd;
}

}  // namespace

CaptureResult WixDocument(const CaptureModel& model, const CaptureFormat& format) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(model)) {
        return CaptureRefusal{RefusalLine(*refusal, format)};
    }
    const CapturedServer& server = model.server;
    const std::u16string fileName = ServerFileName(server);
    const std::string id = WixIdentifier(fileName);
    // Windows Installer asks that a component hold per-machine or per-user data, not both:
    // the user's keys go into a component of their own, its key path one of their values. In a
    // package for the user, the File installs into the user's profile and goes with them.
    RegistryElements machine(format, server, Utf16FromUtf8(id), false);
    RegistryElements user(format, server, Utf16FromUtf8(id), true);
    std::vector<const ModelKey*> roots;
    for (const ModelKey& root : model.roots) {
        const char* wixRoot = WixRootOf(root.name);
        const bool perUser = wixRoot != nullptr && std::string(wixRoot) == "HKCU";
        (perUser ? user : machine).AddRoot(root, wixRoot);
        roots.push_back(&root);
    }
    for (const RegistryElements* elements : {&machine, &user}) {
        if (elements->Refusal()) {
            return CaptureRefusal{*elements->Refusal()};
        }
    }
    const std::string bitness =
        server.machine == CapturedServer::Machine::Amd64 ? " Bitness=\"always64\"" : "";
    const bool fileWithUser = model.perUserPackage;
    const bool fileKeyPath = !(fileWithUser && user.KeyPathTaken());
    const std::string file = "        <File Id=\"" + id + "\" Source=\"" + XmlAttribute(fileName) +
                             "\"" + (fileKeyPath ? " KeyPath=\"yes\"" : "") + " />" + LineEnd;
    const std::string carried = CarriedFilesComment(OtherFilesNamed(roots, server));
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + LineEnd +
                       "<Wix xmlns=\"http://wixtoolset.org/schemas/v4/wxs\">" + LineEnd +
                       "  <Fragment>" + LineEnd + "    <ComponentGroup Id=\"" + id +
                       "\" Directory=\"" + WixInstallFolder + "\">" + LineEnd;
    if (fileWithUser) {
        text += ComponentStart(id, bitness) + file + machine.Text() + user.Text() + carried +
                "      </Component>" + LineEnd;
    } else {
        text += ComponentStart(id, bitness) + file + machine.Text() + carried +
                "      </Component>" + LineEnd;
        if (!user.Text().empty()) {
            text += ComponentStart(id.substr(0, 67) + ".user", bitness) + user.Text() +
                    "      </Component>" + LineEnd;
        }
    }
    text += "    </ComponentGroup>" + LineEnd + "  </Fragment>" + LineEnd + "</Wix>" + LineEnd;
    std::vector<std::string> leftOut =
        model.perUserPackage ? std::vector<std::string>() : ForUserLines(format, model);
    for (RegistryElements* elements : {&machine, &user}) {
        leftOut.insert(leftOut.end(), elements->LeftOut().begin(), elements->LeftOut().end());
    }
    return CaptureDocument{text, std::move(leftOut)};
}
