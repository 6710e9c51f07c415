#include "core/nsis_writer.h"

#include "core/installed_path.h"
#include "core/nsis_string.h"
#include "core/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/shared_registry_keys.h"
#include "core/utf8_text.h"

#include <optional>

namespace {

// NSIS_MAX_STRLEN less the terminating zero: makensis and the installer cut longer strings.
constexpr std::size_t StringLimit = 1023;
// What makensis takes as data of WriteRegBin, WriteRegMultiStr and WriteRegNone.
constexpr std::size_t DataLimit = 3072;
// The value an empty key is created with and that is deleted again at once: NSIS has no
// instruction that creates a key alone.
const char* const KeyMaker = "\"comenrol creates this key\"";

struct Root {
    const char16_t* name;
    const char* nsisName;
    RootKind kind;
};

const Root Roots[] = {
    {u"HKEY_CLASSES_ROOT", "HKCR", RootKind::Classes},
    {u"HKEY_LOCAL_MACHINE", "HKLM", RootKind::Hive},
    {u"HKEY_CURRENT_USER", "HKCU", RootKind::Hive},
    {u"HKEY_USERS", "HKU", RootKind::Users},
    {u"HKEY_CURRENT_CONFIG", "HKCC", RootKind::Hive},
};
constexpr std::size_t RootCount = sizeof Roots / sizeof Roots[0];

// Several sections may share a root, and their trees a key: each root's keys merged into one
// tree, so that every key is written and deleted once.
struct MergedRoots {
    RegistryTree trees[RootCount];
    std::u16string unknown;  // a section under a root NSIS does not name
};

RegistryTree& SubkeyOf(RegistryTree& tree, const std::u16string& name) {
    for (RegistryTree& subkey : tree.subkeys) {
        if (SameRegistryName(subkey.name, name)) {
            return subkey;
        }
    }
    tree.subkeys.push_back({name, {}, {}});
    return tree.subkeys.back();
}

void MergeInto(RegistryTree& target, const RegistryTree& source) {
    for (const RegistryValueData& value : source.values) {
        bool replaced = false;
        for (RegistryValueData& existing : target.values) {
            if (SameRegistryName(existing.name, value.name)) {
                existing = value;
                replaced = true;
            }
        }
        if (!replaced) {
            target.values.push_back(value);
        }
    }
    for (const RegistryTree& subkey : source.subkeys) {
        MergeInto(SubkeyOf(target, subkey.name), subkey);
    }
}

MergedRoots Merged(const std::vector<RegFileSection>& sections) {
    MergedRoots merged;
    for (const RegFileSection& section : sections) {
        const std::size_t split = section.path.find(u'\\');
        const std::u16string rootName = section.path.substr(0, split);
        std::size_t index = 0;
        while (index < RootCount && rootName != Roots[index].name) {
            ++index;
        }
        if (index == RootCount) {
            merged.unknown = section.path;
            continue;
        }
        // As in the .reg file, the section's own key is not written, nor the keys above it.
        if (section.tree->subkeys.empty()) {
            continue;
        }
        RegistryTree* key = &merged.trees[index];
        for (std::size_t start = split; start != std::u16string::npos && start < section.path.size();) {
            const std::size_t end = section.path.find(u'\\', start + 1);
            key = &SubkeyOf(*key, section.path.substr(start + 1, end - start - 1));
            start = end;
        }
        RegistryTree below;
        below.subkeys = section.tree->subkeys;
        MergeInto(*key, below);
    }
    return merged;
}

std::string Hex(const std::vector<std::uint8_t>& data, const char* separator) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < data.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += digits[data[index] >> 4];
        text += digits[data[index] & 0xF];
    }
    return text;
}

// The characters of a REG_SZ or REG_EXPAND_SZ whose data is they and one terminating zero, which
// is all NSIS writes.
std::optional<std::u16string> StringData(const std::vector<std::uint8_t>& data) {
    if (data.size() < 2 || data.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text;
    for (std::size_t index = 0; index < data.size(); index += 2) {
        text += static_cast<char16_t>(data[index] | (data[index + 1] << 8));
    }
    if (text.back() != 0 || text.find(u'\0') != text.size() - 1) {
        return std::nullopt;
    }
    text.pop_back();
    return text;
}

std::u16string DataUnits(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t index = 0; index + 1 < data.size(); index += 2) {
        units += static_cast<char16_t>(data[index] | (data[index + 1] << 8));
    }
    return units;
}

std::string TypeName(std::uint32_t type) {
    switch (type) {
    case 5:
        return "REG_DWORD_BIG_ENDIAN";
    case 6:
        return "REG_LINK";
    case 8:
        return "REG_RESOURCE_LIST";
    case 9:
        return "REG_FULL_RESOURCE_DESCRIPTOR";
    case 10:
        return "REG_RESOURCE_REQUIREMENTS_LIST";
    case RegQword:
        return "REG_QWORD";
    default:
        return "type " + std::to_string(type);
    }
}

// One value's instruction, or why NSIS cannot write it: a value it cannot type is left out, one
// it cannot write exactly refused.
struct ValueWriting {
    std::string instruction;  // from the instruction's name to the value's name, or empty
    std::string data;
    std::string reason;       // when instruction is empty
    bool refused = false;
};

ValueWriting LeftOut(std::string reason) { return {{}, {}, std::move(reason), false}; }
ValueWriting Refused(std::string reason) { return {{}, {}, std::move(reason), true}; }

class Document {
public:
    Document(const CapturedServer& server, std::vector<std::u16string> otherFiles)
        : server_(server), otherFiles_(std::move(otherFiles)) {}

    void Write(const MergedRoots& roots);
    CaptureResult Result() const;

private:
    std::string Header(const std::string& macros) const;
    void WriteKey(const Root& root, const RegistryTree& key, const std::u16string& path);
    void DeleteKey(const Root& root, const RegistryTree& key, const std::u16string& path);
    ValueWriting ValueOf(const RegistryValueData& value);
    std::string WithInstalledPaths(const std::u16string& text);
    void Refuse(const std::string& what);

    const CapturedServer& server_;
    std::string registering_;
    std::string unregistering_;
    std::vector<std::string> leftOut_;
    std::vector<std::u16string> otherFiles_;
    std::optional<std::string> refusal_;
};

std::string KeyName(const Root& root, const std::u16string& path) {
    return Utf8FromUtf16(ShownName(root.name + (path.empty() ? std::u16string() : u"\\" + path)));
}

std::string ValueLine(const std::u16string& name, const Root& root, const std::u16string& path) {
    return (name.empty() ? std::string("the default value")
                         : "the value \"" + Utf8FromUtf16(ShownName(name)) + "\"") +
           " of " + KeyName(root, path);
}

void Document::Refuse(const std::string& what) {
    if (!refusal_) {
        refusal_ = "nothing captured, an NSIS include cannot hold " + what;
    }
}

// A server's path itself may hold what Unwritable refuses: the value is refused with it.
std::string Document::WithInstalledPaths(const std::u16string& text) {
    std::string written;
    for (const PathPiece& piece : InstalledPathPieces(text, server_)) {
        switch (piece.kind) {
        case PathPiece::Kind::Text:
            break;
        case PathPiece::Kind::Folder:
            written += "$INSTDIR";
            break;
        case PathPiece::Kind::ServerFile:
        case PathPiece::Kind::FolderEntry:
            written += "$INSTDIR\\";
            break;
        }
        written += NsisEscaped(piece.kind == PathPiece::Kind::ServerFile ? ServerFileName(server_)
                                                                     : piece.text);
    }
    return written;
}

const char* const TooLong = "NSIS holds at most 1023 characters in a string";
const char* const TooMuchData = "makensis takes at most 3072 bytes of data";

ValueWriting StringWriting(const char* instruction, const std::u16string& text,
                           const std::string& written) {
    if (text.size() > StringLimit) {
        return Refused(TooLong);
    }
    if (const char* reason = NsisUnwritable(text)) {
        return Refused(reason);
    }
    return {instruction, "\"" + written + "\"", {}, false};
}

ValueWriting DataWriting(const char* instruction, const std::vector<std::uint8_t>& data,
                         std::string text) {
    if (data.size() > DataLimit) {
        return Refused(TooMuchData);
    }
    return {instruction, std::move(text), {}, false};
}

ValueWriting Document::ValueOf(const RegistryValueData& value) {
    switch (value.type) {
    case RegString:
    case RegExpandString: {
        const std::optional<std::u16string> text = StringData(value.data);
        if (!text) {
            return Refused("NSIS writes a string as its characters and one terminating zero, which "
                           "its data is not");
        }
        const char* instruction = value.type == RegString ? "WriteRegStr" : "WriteRegExpandStr";
        return StringWriting(instruction, *text,
                             NsisUnwritable(*text) ? std::string() : WithInstalledPaths(*text));
    }
    case RegDword:
        if (value.data.size() != 4) {
            return Refused("NSIS writes a REG_DWORD as 4 bytes, which its data is not");
        }
        return {"WriteRegDWORD", "0x" + Hex({value.data.rbegin(), value.data.rend()}, ""), {},
                false};
    case RegBinary:
        return DataWriting("WriteRegBin", value.data,
                           value.data.empty() ? "\"\"" : Hex(value.data, ""));
    case RegNone:
        return DataWriting("WriteRegNone", value.data, Hex(value.data, ""));
    case RegMultiString:
        break;
    default:
        return LeftOut("NSIS cannot write a value of type " + TypeName(value.type));
    }
    const std::size_t size = value.data.size();
    if (size < 4 || value.data[size - 1] || value.data[size - 2] || value.data[size - 3] ||
        value.data[size - 4]) {
        return Refused("makensis takes a multi-string only when its data ends in two zero "
                       "characters");
    }
    if (size > DataLimit) {
        return Refused(TooMuchData);
    }
    for (const PathPiece& piece : InstalledPathPieces(DataUnits(value.data), server_)) {
        if (piece.kind != PathPiece::Kind::Text) {
            return LeftOut("NSIS writes a multi-string as fixed bytes, where the installed path "
                           "cannot stand for the server's");
        }
    }
    return DataWriting("WriteRegMultiStr /REGEDIT5", value.data, Hex(value.data, ","));
}

const char* const LineEnd = "\r\n";

// Where the instructions of a key point: its root and its path as one quoted NSIS string.
std::string Place(const Root& root, const std::u16string& path) {
    return std::string(root.nsisName) + " \"" + NsisEscaped(path) + "\"";
}

void Document::WriteKey(const Root& root, const RegistryTree& key, const std::u16string& path) {
    if (path.size() > StringLimit) {
        Refuse("the name of the key " + KeyName(root, path) + ": " + TooLong);
        return;
    }
    const std::string place = Place(root, path);
    bool written = false;
    for (const RegistryValueData& value : key.values) {
        const char* nameProblem =
            value.name.size() > StringLimit ? TooLong : NsisUnwritable(value.name);
        if (nameProblem) {
            Refuse("the name of " + ValueLine(value.name, root, path) + ": " + nameProblem);
            return;
        }
        const ValueWriting writing = ValueOf(value);
        if (writing.refused) {
            Refuse(ValueLine(value.name, root, path) + " exactly: " + writing.reason);
        } else if (writing.instruction.empty()) {
            leftOut_.push_back("left out of the NSIS include: " + ValueLine(value.name, root, path) +
                               ", " + writing.reason);
        } else {
            written = true;
            registering_ += "  " + writing.instruction + " " + place + " \"" +
                            NsisEscaped(value.name) + "\"" +
                            (writing.data.empty() ? "" : " " + writing.data) + LineEnd;
        }
    }
    if (!written && key.subkeys.empty()) {
        registering_ += "  WriteRegStr " + place + " " + KeyMaker + " \"\"" + LineEnd +
                        "  DeleteRegValue " + place + " " + KeyMaker + LineEnd;
    }
    for (const RegistryTree& subkey : key.subkeys) {
        WriteKey(root, subkey, path + u"\\" + subkey.name);
    }
}

// Deepest first, so that a key deleted only when empty is empty of what the server wrote below it.
void Document::DeleteKey(const Root& root, const RegistryTree& key, const std::u16string& path) {
    const std::string place = Place(root, path);
    const KeyOwnership ownership = OwnershipOf(root.kind, path);
    if (ownership == KeyOwnership::Own) {
        unregistering_ += "  DeleteRegKey " + place + LineEnd;
        return;
    }
    for (const RegistryTree& subkey : key.subkeys) {
        DeleteKey(root, subkey, path + u"\\" + subkey.name);
    }
    for (const RegistryValueData& value : key.values) {
        // Only what the first macro wrote: a value left out may be the machine's own.
        if (!ValueOf(value).instruction.empty()) {
            unregistering_ += "  DeleteRegValue " + place + " \"" + NsisEscaped(value.name) + "\"" +
                              LineEnd;
        }
    }
    if (ownership == KeyOwnership::WrittenIn) {
        unregistering_ += "  DeleteRegKey /ifempty " + place + LineEnd;
    }
}

void Document::Write(const MergedRoots& roots) {
    for (std::size_t index = 0; index < RootCount; ++index) {
        for (const RegistryTree& key : roots.trees[index].subkeys) {
            WriteKey(Roots[index], key, key.name);
        }
    }
    for (std::size_t index = 0; index < RootCount && !refusal_; ++index) {
        for (const RegistryTree& key : roots.trees[index].subkeys) {
            DeleteKey(Roots[index], key, key.name);
        }
    }
}

std::string Printable(const std::u16string& name) { return Utf8FromUtf16(ShownName(name)); }

std::string Document::Header(const std::string& macros) const {
    std::string files = Printable(ServerFileName(server_));
    for (const std::u16string& file : otherFiles_) {
        files += ", " + Printable(file);
    }
    const char* const end = LineEnd;
    return std::string("; The registry entries that the registration of ") +
           Printable(ServerFileName(server_)) + " writes, captured by comenrol," + end +
           "; with the installed folder, $INSTDIR, where they name the folder it was captured in." +
           end + "; Install these files into $INSTDIR: " + files + end +
           "; then !insertmacro Register_" + macros + " in the section that installs them and" +
           end + "; !insertmacro Unregister_" + macros + " in the uninstaller's section." + end +
           "; The text is UTF-8: the script must begin with Unicode true." + end +
           "!if ${NSIS_CHAR_SIZE} < 2" + end +
           "  !error \"these registry entries need Unicode true at the top of the script\"" + end +
           "!endif" + end;
}

CaptureResult Document::Result() const {
    if (refusal_) {
        return CaptureRefusal{*refusal_};
    }
    const std::string macros = NsisMacroSuffix(server_.path);
    // The server's keys in the view of its own architecture, whatever view the script uses.
    const std::string view =
        server_.machine == CapturedServer::Machine::Amd64 ? "  SetRegView 64" : "  SetRegView 32";
    const std::string restore = std::string("  SetRegView lastused") + LineEnd;
    std::string text = "\xEF\xBB\xBF" + Header(macros) + LineEnd;
    text += "!macro Register_" + macros + LineEnd + view + LineEnd + registering_ + restore +
            "!macroend" + LineEnd + LineEnd;
    text += "!macro Unregister_" + macros + LineEnd + view + LineEnd + unregistering_ + restore +
            "!macroend" + LineEnd;
    return CaptureDocument{text, leftOut_};
}

std::string RefusalLine(const RegFileRefusal& refusal) {
    const std::string key = Printable(refusal.keyPath);
    switch (refusal.reason) {
    case RegFileRefusal::Reason::KeyName:
        return "nothing captured, an NSIS include cannot hold the name of the key " + key;
    case RegFileRefusal::Reason::ValueName:
        return "nothing captured, an NSIS include cannot hold the name of the value \"" +
               Printable(refusal.valueName) + "\" of " + key;
    case RegFileRefusal::Reason::Link:
        break;
    }
    return "nothing captured, the server made a registry link, which an NSIS include cannot "
           "hold: " +
           key;
}

}  // namespace

std::string NsisMacroSuffix(const std::u16string& serverPath) {
    std::size_t start = serverPath.find_last_of(u"\\/");
    start = start == std::u16string::npos ? 0 : start + 1;
    std::size_t end = serverPath.rfind(u'.');
    if (end == std::u16string::npos || end < start) {
        end = serverPath.size();
    }
    std::string suffix;
    for (std::size_t index = start; index < end; ++index) {
        const char16_t unit = serverPath[index];
        const bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                           (unit >= u'0' && unit <= u'9') || unit == u'_';
        suffix += plain ? static_cast<char>(unit) : '_';
    }
    return suffix.empty() ? "server" : suffix;
}

CaptureResult NsisDocument(const std::vector<RegFileSection>& sections,
                           const CapturedServer& server) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(sections)) {
        return CaptureRefusal{RefusalLine(*refusal)};
    }
    const MergedRoots merged = Merged(sections);
    if (!merged.unknown.empty()) {
        return CaptureRefusal{"nothing captured, NSIS names no root for the key " +
                              Printable(merged.unknown)};
    }
    Document document(server, OtherFilesNamed(sections, server));
    document.Write(merged);
    return document.Result();
}
