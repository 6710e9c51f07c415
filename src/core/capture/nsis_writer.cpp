/*
 * Turns a captured registry model into the text of an NSIS include with two macros, one that
 * writes the entries and one that deletes them. NsisDocument turns away what cannot be written at
 * all, then Document walks the model twice: WriteKey fills the body of the first macro, and
 * DeleteKey that of the second. Both ask ValueOf about a value, so the second deletes only values
 * the first has an instruction for. Result joins header and bodies, unless a refusal was noted on
 * the way, which replaces the whole document.
 */
#include "core/capture/nsis_writer.h"

#include "core/capture/capture_lines.h"
#include "core/capture/nsis_string.h"
#include "core/capture/reg_file_limits.h"
#include "core/capture/server_path.h"
#include "core/shown_name.h"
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
};

const Root Roots[] = {
    {u"HKEY_CLASSES_ROOT", "HKCR"},  {u"HKEY_LOCAL_MACHINE", "HKLM"}, {u"HKEY_CURRENT_USER", "HKCU"},
    {u"HKEY_USERS", "HKU"},          {u"HKEY_CURRENT_CONFIG", "HKCC"},
};

// Compares exactly, case included, and gives null for any other name. Write uses the result
// unchecked, so NsisDocument must have tried every root before.
const Root* RootNamed(const std::u16string& name) {
    for (const Root& root : Roots) {
        if (name == root.name) {
            return &root;
        }
    }
    return nullptr;
}

// Two lower-case digits a byte, with the separator only between bytes: 0A FF with a comma gives
// 0a,ff. Empty data gives empty text.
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

// One value's instruction, or why NSIS cannot write it: a value it cannot type is left out, one
// it cannot write exactly refused.
struct ValueWriting {
    std::string instruction;  // from the instruction's name to the value's name, or empty
    std::string data;
    std::string reason;       // when instruction is empty
    bool refused = false;
};

// Both leave the instruction empty, which is how the callers tell them from a writing. They differ
// in reach: one value left out costs a line in the report, one refused costs the whole document.
ValueWriting LeftOut(std::string reason) { return {{}, {}, std::move(reason), false}; }
ValueWriting Refused(std::string reason) { return {{}, {}, std::move(reason), true}; }

class Document {
public:
    Document(const CaptureModel& model, const CaptureFormat& format)
        : model_(model), server_(model.server), format_(format) {}

    // Must run once and before Result: it appends to both macro bodies, which Result only reads.
    void Write();
    CaptureResult Result() const;

private:
    std::string Header(const std::string& macros) const;
    void WriteKey(const Root& root, const ModelKey& key);
    void DeleteKey(const Root& root, const ModelKey& key);
    ValueWriting ValueOf(const ModelValue& value);
    std::string WithInstalledPaths(const std::u16string& text);
    void Refuse(const std::string& what);

    // References, not copies: the model and the format must outlive the Document.
    const CaptureModel& model_;
    const CapturedServer& server_;
    const CaptureFormat& format_;
    // The two macro bodies, whole lines that each end in LineEnd, so Result can put them between
    // its own lines as they are.
    std::string registering_;
    std::string unregistering_;
    std::vector<std::string> leftOut_;
    std::optional<std::string> refusal_;
};

void Document::Refuse(const std::string& what) {
    // Only the first refusal is kept, so the message names the first obstacle in the order of the
    // walk, however many follow.
    if (!refusal_) {
        refusal_ = CannotHold(format_, what);
    }
}

// A server's path itself may hold what Unwritable refuses: the value is refused with it.
std::string Document::WithInstalledPaths(const std::u16string& text) {
    // $INSTDIR is added raw so that makensis expands it, while everything else goes through
    // NsisEscaped, which would turn its dollar sign into $$ and leave plain text.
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
        // The server's file goes by ServerFileName and not by the piece's text; the other kinds
        // keep their text after whatever prefix the switch added.
        written += NsisEscaped(piece.kind == PathPiece::Kind::ServerFile ? ServerFileName(server_)
                                                                     : piece.text);
    }
    return written;
}

const char* const TooLong = "NSIS holds at most 1023 characters in a string";
const char* const TooMuchData = "makensis takes at most 3072 bytes of data";

ValueWriting StringWriting(const char* instruction, const std::u16string& text,
                           const std::string& written) {
    // Counted in UTF-16 units of the captured text, before escaping and before $INSTDIR stands in:
    // 1023 pass, 1024 are refused.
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
    // The limit counts the bytes of the data, not the digits that spell them: 3072 bytes pass,
    // though they make 6144 digits.
    if (data.size() > DataLimit) {
        return Refused(TooMuchData);
    }
    return {instruction, std::move(text), {}, false};
}

// Depends only on the value and the server and changes nothing in the Document. DeleteKey relies
// on that when it asks again and must get the answer WriteKey got.
ValueWriting Document::ValueOf(const ModelValue& value) {
    switch (value.type) {
    case RegString:
    case RegExpandString: {
        const std::optional<std::u16string>& text = value.text;
        if (!text) {
            return Refused("NSIS writes a string as its characters and one terminating zero, which "
                           "its data is not");
        }
        const char* instruction = value.type == RegString ? "WriteRegStr" : "WriteRegExpandStr";
        // NsisEscaped takes only text that NsisUnwritable passes, so other text is sent on with an
        // empty writing, which StringWriting refuses before using it.
        return StringWriting(instruction, *text,
                             NsisUnwritable(*text) ? std::string() : WithInstalledPaths(*text));
    }
    case RegDword:
        if (!value.number) {
            return Refused("NSIS writes a REG_DWORD as 4 bytes, which its data is not");
        }
        // The bytes are stored lowest first and a hexadecimal number is written highest first,
        // hence the reversal: 01 02 00 00 becomes 0x00000201.
        return {"WriteRegDWORD", "0x" + Hex({value.data.rbegin(), value.data.rend()}, ""), {},
                false};
    case RegBinary:
        // Empty data needs an explicit pair of quotes here, because WriteKey drops an empty data
        // argument and WriteRegBin would be one short. WriteRegNone below relies on that dropping
        // instead.
        return DataWriting("WriteRegBin", value.data,
                           value.data.empty() ? "\"\"" : Hex(value.data, ""));
    case RegNone:
        return DataWriting("WriteRegNone", value.data, Hex(value.data, ""));
    case RegMultiString:
        // Leaves the switch for the checks below it, which only a multi-string reaches.
        break;
    default:
        return LeftOut("NSIS cannot write a " + RegistryTypeName(value.type));
    }
    const std::size_t size = value.data.size();
    // The size is tested first, so that the four indexes cannot wrap below zero. 61 00 00 00 00
    // 00, the string "a" and the end of the list, passes; 61 00 00 00 has only one zero character
    // and is refused.
    if (size < 4 || value.data[size - 1] || value.data[size - 2] || value.data[size - 3] ||
        value.data[size - 4]) {
        return Refused("makensis takes a multi-string only when its data ends in two zero "
                       "characters");
    }
    // DataWriting would test this too, but only after the path check: here, data that is too long
    // is refused even when it names the server's path, and not merely left out.
    if (size > DataLimit) {
        return Refused(TooMuchData);
    }
    for (const PathPiece& piece : InstalledPathPieces(value.units, server_)) {
        if (piece.kind != PathPiece::Kind::Text) {
            return LeftOut("NSIS writes a multi-string as fixed bytes, where the installed path "
                           "cannot stand for the server's");
        }
    }
    return DataWriting("WriteRegMultiStr /REGEDIT5", value.data, Hex(value.data, ","));
}

const char* const LineEnd = "\r\n";

// Where the instructions of a key point: its root and its path as one quoted NSIS string.
std::string Place(const Root& root, const ModelKey& key) {
    return std::string(root.nsisName) + " \"" + NsisEscaped(key.below) + "\"";
}

void Document::WriteKey(const Root& root, const ModelKey& key) {
    // A section key or one for the user writes nothing itself, but its subkeys are still visited
    // below, since they carry their own role and mark.
    if (key.role != KeyRole::Section && !key.forUser) {
        if (key.below.size() > StringLimit) {
            Refuse("the name of the key " + ShownUtf8(key.path) + ": " + TooLong);
            return;
        }
        const std::string place = Place(root, key);
        bool written = false;
        for (const ModelValue& value : key.values) {
            const char* nameProblem =
                value.name.size() > StringLimit ? TooLong : NsisUnwritable(value.name);
            if (nameProblem) {
                Refuse("the name of " + ValueOfKey(value.name, key.path) + ": " + nameProblem);
                return;
            }
            const ValueWriting writing = ValueOf(value);
            if (writing.refused) {
                // The loop goes on after a refused value. That is harmless, as Result drops the
                // body once a refusal is noted.
                Refuse(ValueOfKey(value.name, key.path) + " exactly: " + writing.reason);
            } else if (writing.instruction.empty()) {
                leftOut_.push_back(
                    LeftOutOf(format_, ValueOfKey(value.name, key.path) + ": " + writing.reason));
            } else {
                written = true;
                registering_ += "  " + writing.instruction + " " + place + " \"" +
                                NsisEscaped(value.name) + "\"" +
                                (writing.data.empty() ? "" : " " + writing.data) + LineEnd;
            }
        }
        // True also when every value was left out, so the key still comes into being. A key with
        // subkeys is passed over, because the registry creates the keys above one it creates.
        if (!written && key.subkeys.empty()) {
            registering_ += "  WriteRegStr " + place + " " + KeyMaker + " \"\"" + LineEnd +
                            "  DeleteRegValue " + place + " " + KeyMaker + LineEnd;
        }
    }
    for (const ModelKey& subkey : key.subkeys) {
        WriteKey(root, subkey);
    }
}

// Deepest first, so that a key deleted only when empty is empty of what the server wrote below
// it; a key the server owns goes whole, and one it did not make or share is never deleted.
void Document::DeleteKey(const Root& root, const ModelKey& key) {
    const std::string place = Place(root, key);
    // Returns without visiting the subkeys, as DeleteRegKey without /ifempty takes them along. A
    // key for the user falls through instead, so that its subkeys are still looked at.
    if (key.role == KeyRole::Own && !key.forUser) {
        unregistering_ += "  DeleteRegKey " + place + LineEnd;
        return;
    }
    for (const ModelKey& subkey : key.subkeys) {
        DeleteKey(root, subkey);
    }
    if (key.role == KeyRole::Section || key.forUser) {
        return;
    }
    for (const ModelValue& value : key.values) {
        // Only what the first macro wrote: a value left out may be the machine's own.
        if (!ValueOf(value).instruction.empty()) {
            unregistering_ += "  DeleteRegValue " + place + " \"" + NsisEscaped(value.name) +
                              "\"" + LineEnd;
        }
    }
    // Comes after the subkeys and values are gone, or /ifempty would find the key still filled. A
    // Container key loses its values above but is itself kept.
    if (key.role == KeyRole::WrittenIn) {
        unregistering_ += "  DeleteRegKey /ifempty " + place + LineEnd;
    }
}

void Document::Write() {
    if (!model_.perUserPackage) {
        // Assigns the list, so it must come before the walk, in which WriteKey appends to it.
        leftOut_ = ForUserLines(format_, model_);
    }
    for (const ModelKey& tree : model_.roots) {
        const Root* root = RootNamed(tree.name);
        for (const ModelKey& key : tree.subkeys) {
            WriteKey(*root, key);
        }
    }
    for (const ModelKey& tree : model_.roots) {
        const Root* root = RootNamed(tree.name);
        // Stops at a refusal, since the deletions would be thrown away. The first walk has no such
        // test and runs to its end.
        for (auto key = tree.subkeys.begin(); key != tree.subkeys.end() && !refusal_; ++key) {
            DeleteKey(*root, *key);
        }
    }
}

std::string Printable(const std::u16string& name) { return Utf8FromUtf16(ShownName(name)); }

std::string Document::Header(const std::string& macros) const {
    std::string files = Printable(ServerFileName(server_));
    std::vector<const ModelKey*> roots;
    for (const ModelKey& root : model_.roots) {
        roots.push_back(&root);
    }
    for (const std::u16string& file : OtherFilesNamed(roots, server_)) {
        files += ", " + Printable(file);
    }
    const char* const end = LineEnd;
    // The pieces are mostly plain char pointers, which + cannot join, so the chain has to start
    // from a std::string. The closing !if stops the compilation where NSIS characters are one byte
    // wide.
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
    // Puts back the view the including script had set, so that its own registry instructions after
    // the macro are not moved to the server's view.
    const std::string restore = std::string("  SetRegView lastused") + LineEnd;
    // Starts with the UTF-8 byte order mark, by which makensis knows the encoding of the file.
    std::string text = "\xEF\xBB\xBF" + Header(macros) + LineEnd;
    text += "!macro Register_" + macros + LineEnd + view + LineEnd + registering_ + restore +
            "!macroend" + LineEnd + LineEnd;
    text += "!macro Unregister_" + macros + LineEnd + view + LineEnd + unregistering_ + restore +
            "!macroend" + LineEnd;
    return CaptureDocument{text, leftOut_};
}

}  // namespace

std::string NsisMacroSuffix(const std::u16string& serverPath) {
    std::size_t start = serverPath.find_last_of(u"\\/");
    start = start == std::u16string::npos ? 0 : start + 1;
    std::size_t end = serverPath.rfind(u'.');
    // A dot before the file name belongs to a folder and ends nothing: C:\app.v2\server gives
    // server, and C:\app\my-server.dll gives my_server.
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
    // A name such as .dll has nothing before its dot, and the macros still need a name.
    return suffix.empty() ? "server" : suffix;
}

CaptureResult NsisDocument(const CaptureModel& model, const CaptureFormat& format) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(model)) {
        return CaptureRefusal{RefusalLine(*refusal, format)};
    }
    // Tried before any Document exists, because Write follows the pointer from RootNamed without a
    // test.
    for (const ModelKey& root : model.roots) {
        if (RootNamed(root.name) == nullptr) {
            return CaptureRefusal{NothingCaptured("NSIS names no root for the key " +
                                                  ShownUtf8(root.path))};
        }
    }
    Document document(model, format);
    document.Write();
    return document.Result();
}
