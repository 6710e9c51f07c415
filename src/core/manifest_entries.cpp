/*
 * Turns captured registry sections into the entries of a manifest, with a line for much of what
 * the manifest cannot carry and a refusal for text it cannot hold. ReadSection only collects the
 * class roots and names keys outside them; Finish then walks the roots in passes: classes,
 * ProgIDs, type libraries, interfaces. The passes share classes_, which ties a class ID to its
 * place in entries_, so classes must come first. FileFor decides which file an entry goes under
 * and adds files as they turn up. A class already recorded is skipped when another view repeats
 * it.
 */
#include "core/manifest_entries.h"

#include "core/shown_name.h"
#include "core/utf8_text.h"
#include "core/xml_text.h"

#include <map>
#include <set>

namespace {

// Where the registry's classes lie; a Wow6432Node subkey of each is the 32-bit view of it.
const char16_t* const ClassesRoots[] = {
    u"HKEY_CLASSES_ROOT",
    u"HKEY_LOCAL_MACHINE\\Software\\Classes",
    u"HKEY_CURRENT_USER\\Software\\Classes",
    u"HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Classes",
};

// ReadServer writes the spelling given here into the entry, not the one found in the registry.
const char16_t* const ThreadingModels[] = {u"Apartment", u"Free", u"Both", u"Neutral"};

// The library flags in the order of their bits.
const char16_t* const LibraryFlags[] = {u"RESTRICTED", u"CONTROL", u"HIDDEN", u"HASDISKIMAGE"};

// Why a key a manifest has no place for is left out, by the key's name.
struct LeftOutKey {
    const char16_t* name;
    const char* what;
};
const LeftOutKey LeftOutKeys[] = {
    {u"Implemented Categories", "the categories of a class"},
    {u"Required Categories", "the categories of a class"},
    {u"DefaultIcon", "an icon"},
    {u"Verb", "verbs"},
    {u"shell", "verbs"},
    {u"shellex", "a shell extension"},
    {u"LocalServer32", "an out-of-process server"},
    {u"LocalServer", "an out-of-process server"},
};
const char GenericKey[] = "a key a manifest has no place for";

// Changes a to z only; other letters stay as they are and so must match exactly. The length never
// changes, which lets RelativeFolder use an offset found in folded text on the original path.
std::u16string Folded(std::u16string text) {
    for (char16_t& character : text) {
        if (character >= u'a' && character <= u'z') {
            character = static_cast<char16_t>(character - 0x20);
        }
    }
    return text;
}

bool IsHexDigit(char16_t character) {
    return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f') ||
           (character >= u'A' && character <= u'F');
}

// Nine digits at most, so that the number, up to 999999999, fits in 32 bits. Empty text is no
// number.
bool IsDecimal(const std::u16string& text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (char16_t character : text) {
        if (character < u'0' || character > u'9') {
            return false;
        }
    }
    return true;
}

// A library's flags as the registry holds them: oleaut32 writes them in decimal, and a value in
// hexadecimal shows itself by a letter; the four flags reach 15, where the forms cannot meet.
bool IsFlagsNumber(const std::u16string& text) {
    // Seven hexadecimal digits reach 0xFFFFFFF at most, so FlagsNumber cannot run out of the range
    // of an unsigned long.
    if (text.empty() || text.size() > 7) {
        return false;
    }
    for (char16_t character : text) {
        if (!IsHexDigit(character)) {
            return false;
        }
    }
    return true;
}

// Takes only text that IsFlagsNumber accepted, as std::stoul throws when it finds no digits. Both
// "10" and "A" give 10: the first has digits only and is read as decimal, the second has a letter
// and is read as hexadecimal.
unsigned long FlagsNumber(const std::u16string& text) {
    const bool hexadecimal = text.find_first_not_of(u"0123456789") != std::u16string::npos;
    return std::stoul(Utf8FromUtf16(text), nullptr, hexadecimal ? 16 : 10);
}

// The registry form of a GUID, in braces.
bool IsGuid(const std::u16string& text) {
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') {
        return false;
    }
    // Between the braces at 0 and 37 stand groups of 8, 4, 4, 4 and 12 digits, which puts the
    // dashes at 9, 14, 19 and 24.
    for (std::size_t index = 1; index < 37; ++index) {
        const bool dash = index == 9 || index == 14 || index == 19 || index == 24;
        if (dash ? text[index] != u'-' : !IsHexDigit(text[index])) {
            return false;
        }
    }
    return true;
}

// "a.b" with hexadecimal parts of at most 16 bits each, as the registry names a library's
// version, in decimal as a manifest gives it.
std::optional<std::u16string> DecimalVersion(const std::u16string& name) {
    // The split is at the first dot, so "1.2.3" leaves "2.3" as its second part and fails there,
    // since a dot is no hexadecimal digit.
    const std::size_t dot = name.find(u'.');
    if (dot == std::u16string::npos) {
        return std::nullopt;
    }
    std::u16string decimal;
    for (const std::u16string& part : {name.substr(0, dot), name.substr(dot + 1)}) {
        if (part.empty() || part.size() > 4) {
            return std::nullopt;
        }
        unsigned number = 0;
        for (char16_t character : part) {
            if (!IsHexDigit(character)) {
                return std::nullopt;
            }
            // IsHexDigit has passed the character, and digits, capitals and small letters follow
            // each other in that order in UTF-16, so two upper bounds are enough to tell them
            // apart. "1.a" comes out as "1.10", and "10.0" as "16.0".
            number = number * 16 + (character <= u'9'   ? character - u'0'
                                    : character <= u'F' ? character - u'A' + 10
                                                        : character - u'a' + 10);
        }
        const std::string digits = std::to_string(number);
        decimal += (decimal.empty() ? u"" : u".") + std::u16string(digits.begin(), digits.end());
    }
    return decimal;
}

// Gives the first value of that name, or null. An empty name asks for the key's default value. The
// pointer leads into key.values and lasts no longer than that vector stays unchanged.
const RegistryValueData* FindValue(const RegistryTree& key, const std::u16string& name) {
    for (const RegistryValueData& value : key.values) {
        if (SameRegistryName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

// The text of a REG_SZ or REG_EXPAND_SZ, without its terminating zeros; nothing for other
// data or for a zero inside the text.
std::optional<std::u16string> StringData(const RegistryValueData& value) {
    // An odd number of bytes cannot be UTF-16; refusing it here also keeps the read of index + 1
    // in the loop below within the data.
    if ((value.type != RegString && value.type != RegExpandString) || value.data.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text;
    // Each character is stored low byte first: the bytes 41 00 00 00 become "A" and a zero, and
    // the zero is then dropped. Data with no bytes gives empty text, which is not the same as
    // nothing.
    for (std::size_t index = 0; index < value.data.size(); index += 2) {
        text += static_cast<char16_t>(value.data[index] | (value.data[index + 1] << 8));
    }
    while (!text.empty() && text.back() == 0) {
        text.pop_back();
    }
    if (text.find(u'\0') != std::u16string::npos) {
        return std::nullopt;
    }
    return text;
}

std::string Shown(const std::u16string& name) { return Utf8FromUtf16(ShownName(name)); }

std::u16string Joined(const std::u16string& path, const std::u16string& name) {
    return path + u"\\" + name;
}

std::string Line(const char* what, const std::u16string& path) {
    return std::string("not in the manifest, ") + what + ": " + Shown(path);
}

std::string ValueLine(const char* what, const std::u16string& path, const std::u16string& name) {
    return Line(what, path) +
           (name.empty() ? std::string(", its default value") : ", value " + Shown(name));
}

// A path as the registry holds it, made comparable: no quotes around it, backslashes only,
// A to Z in one case.
std::u16string PathForm(std::u16string path) {
    // The size check keeps a lone quote from counting as both the opening and the closing one,
    // which would make size() - 2 wrap around.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') {
        path = path.substr(1, path.size() - 2);
    }
    for (char16_t& character : path) {
        if (character == u'/') {
            character = u'\\';
        }
    }
    return path;
}

// The folder comes without its last backslash, so C:\viewer.dll gives "C:", and a bare name gives
// empty text. RelativeFolder strips closing backslashes to compare in this same form.
std::u16string FolderOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string NameOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

class EntriesReader {
public:
    explicit EntriesReader(const CapturedServer& server) {
        const std::u16string path = PathForm(server.path);
        const std::u16string shortPath = PathForm(server.shortPath);
        // The server may be registered under its long or its short path, so both are kept for
        // comparing. An empty one is passed over, as it would otherwise match an empty registered
        // path.
        for (const std::u16string& known : {path, shortPath}) {
            if (!known.empty()) {
                serverPaths_.push_back(Folded(known));
                serverNames_.push_back(Folded(NameOf(known)));
                if (!FolderOf(known).empty()) {
                    folders_.push_back(Folded(FolderOf(known)));
                }
            }
        }
        // The server must be the first file, because FileFor answers 0 for it. Its name comes from
        // the long path, in the spelling given there.
        entries_.files.push_back({NameOf(path), {}, {}, {}});
    }

    void ReadSection(const RegFileSection& section) {
        ReadOutside(*section.tree, section.path, true);
    }

    // The order of the passes matters. A ProgID or a proxy/stub may refer to a class in a later
    // root, so the classes of all roots are read before either is looked up. Call this once, after
    // the last ReadSection: it moves entries_ out, and the reader has nothing to give afterwards.
    ManifestEntries Finish() {
        for (const Root& root : roots_) {
            ForTopKeys(root, u"CLSID", &EntriesReader::ReadClass);
        }
        for (const Root& root : roots_) {
            ReadOtherTopKeys(root);
        }
        for (const Root& root : roots_) {
            ForTopKeys(root, u"TypeLib", &EntriesReader::ReadTypeLibrary);
        }
        for (const Root& root : roots_) {
            ForTopKeys(root, u"Interface", &EntriesReader::ReadInterface);
        }
        return std::move(entries_);
    }

private:
    struct Root {
        // Points into a caller's section, so the sections must outlive Finish.
        const RegistryTree* tree;
        std::u16string path;
        bool view32;  // a Wow6432Node, which has no view of its own below it
    };
    // Indexes into entries_.files and that file's classes. Pointers would not do, since both
    // vectors grow while the classes are read.
    struct ClassPlace {
        std::size_t file;
        std::size_t index;
    };
    using KeyReader = void (EntriesReader::*)(const Root&, const RegistryTree&,
                                              const std::u16string&);

    bool IsClassesRoot(const std::u16string& path) const {
        for (const char16_t* root : ClassesRoots) {
            if (SameRegistryName(path, root)) {
                return true;
            }
        }
        return false;
    }

    // Outside the classes a manifest keeps nothing; each key that holds values, or that was
    // created last on its path, is named, as /user names the machine's keys.
    void ReadOutside(const RegistryTree& key, const std::u16string& path, bool section) {
        // A classes root ends the walk on its branch: its keys wait for Finish. Its Wow6432Node is
        // queued right after it as a root of its own, so where both hold a class, the root's own
        // copy comes first.
        if (IsClassesRoot(path)) {
            roots_.push_back({&key, path, false});
            if (const RegistryTree* view = FindSubkey(key, u"Wow6432Node")) {
                roots_.push_back({view, Joined(path, view->name), true});
            }
            return;
        }
        // A key with no values and no subkeys was created for its own sake and gets a line; one
        // with subkeys is only a step on the way to them. The section's own key is exempt from the
        // first rule, but not when it holds values.
        if (!key.values.empty() || (!section && key.subkeys.empty())) {
            Note(Line("a key outside the classes", path));
        }
        for (const RegistryTree& subkey : key.subkeys) {
            ReadOutside(subkey, Joined(path, subkey.name), false);
        }
    }

    void Note(std::string line) { entries_.leftOut.push_back(std::move(line)); }

    void Refuse(const std::u16string& path, const std::u16string& name) {
        // Only the first refusal is kept. Reading goes on after it, so a refusal is a field for
        // the caller to look at, not an early end.
        if (!entries_.refusal) {
            entries_.refusal =
                "nothing captured, a manifest cannot hold the text of " +
                (name.empty() ? std::string("the default value") : "the value " + Shown(name)) +
                " of " + Shown(path);
        }
    }

    // A value's text for the manifest: nothing when it is absent, and also, with a line or a
    // refusal, when it is no text or one the manifest cannot hold.
    std::optional<std::u16string> Text(const RegistryTree& key, const std::u16string& path,
                                       const std::u16string& name) {
        const RegistryValueData* value = FindValue(key, name);
        if (value == nullptr) {
            return std::nullopt;
        }
        std::optional<std::u16string> text = StringData(*value);
        if (!text) {
            Note(ValueLine("a value that is no text", path, name));
        } else if (!XmlCanHold(*text)) {
            Refuse(path, name);
            return std::nullopt;
        }
        return text;
    }

    // A text that must have a form, e.g. a GUID: a line names one that has not.
    std::u16string Checked(const RegistryTree& key, const std::u16string& path,
                           const std::u16string& name, bool (*valid)(const std::u16string&),
                           const char* what) {
        std::optional<std::u16string> text = Text(key, path, name);
        // An absent value passes in silence, but one that is present and empty fails IsGuid,
        // IsDecimal and IsFlagsNumber alike and so gets a line. The caller sees empty text in both
        // cases.
        if (text && !valid(*text)) {
            Note(ValueLine(what, path, name));
            return {};
        }
        return text.value_or(std::u16string());
    }

    // The default value of a subkey.
    std::u16string SubkeyText(const RegistryTree& key, const std::u16string& path,
                              const std::u16string& subkey) {
        // A missing subkey, a missing default value and an empty one all come back as empty text;
        // callers that must tell them apart have to look for the key themselves, as ReadClass
        // does.
        const RegistryTree* found = FindSubkey(key, subkey);
        return found == nullptr ? std::u16string()
                                : Text(*found, Joined(path, found->name), u"").value_or(u"");
    }

    std::u16string SubkeyChecked(const RegistryTree& key, const std::u16string& path,
                                 const std::u16string& subkey, bool (*valid)(const std::u16string&),
                                 const char* what) {
        const RegistryTree* found = FindSubkey(key, subkey);
        return found == nullptr ? std::u16string()
                                : Checked(*found, Joined(path, found->name), u"", valid, what);
    }

    // Being in kept only spares a value its line; reading it is up to the caller. An empty list
    // names every value of the key, and u"" in it stands for the default value.
    void NameOtherValues(const RegistryTree& key, const std::u16string& path,
                         std::initializer_list<const char16_t*> kept) {
        for (const RegistryValueData& value : key.values) {
            bool known = false;
            for (const char16_t* name : kept) {
                known = known || SameRegistryName(value.name, name);
            }
            if (!known) {
                Note(ValueLine(SameRegistryName(value.name, u"AppID") ? "an AppID"
                                                                      : "a value a manifest has "
                                                                        "no place for",
                               path, value.name));
            }
        }
    }

    // Each subkey not in kept, named with why it is left out.
    void NameOtherSubkeys(const RegistryTree& key, const std::u16string& path,
                          std::initializer_list<const char16_t*> kept) {
        for (const RegistryTree& subkey : key.subkeys) {
            bool known = false;
            for (const char16_t* name : kept) {
                known = known || SameRegistryName(subkey.name, name);
            }
            if (!known) {
                Note(Line(WhyLeftOut(subkey), Joined(path, subkey.name)));
            }
        }
    }

    static const char* WhyLeftOut(const RegistryTree& key) {
        for (const LeftOutKey& leftOut : LeftOutKeys) {
            if (SameRegistryName(key.name, leftOut.name)) {
                return leftOut.what;
            }
        }
        return GenericKey;
    }

    // Hands each subkey of one top key, such as CLSID, to the given reader. Values on the top key
    // itself have no place in an entry, so they are all named first.
    void ForTopKeys(const Root& root, const char16_t* name, KeyReader read) {
        const RegistryTree* top = FindSubkey(*root.tree, name);
        if (top == nullptr) {
            return;
        }
        const std::u16string path = Joined(root.path, top->name);
        NameOtherValues(*top, path, {});
        for (const RegistryTree& key : top->subkeys) {
            (this->*read)(root, key, Joined(path, key.name));
        }
    }

    // The file a registered path names, when it lies in the server's folder.
    std::optional<std::size_t> FileFor(const std::u16string& registered) {
        // The path keeps its registered spelling for the name of a new file, while the folded copy
        // serves for comparing.
        const std::u16string path = PathForm(registered);
        const std::u16string folded = Folded(path);
        for (std::size_t index = 0; index < serverPaths_.size(); ++index) {
            // Either full form of the server's path matches, and so does its bare name without a
            // folder. Any other bare name falls through to nothing, because it has no folder to
            // compare.
            if (folded == serverPaths_[index] ||
                (FolderOf(folded).empty() && folded == serverNames_[index])) {
                return 0;
            }
        }
        bool inFolder = false;
        // Only files directly in the folder count. With the server in C:\Viewer,
        // C:\Viewer\proxy.dll is taken, but C:\Viewer\sub\proxy.dll is not, as its folder is
        // C:\Viewer\sub.
        for (const std::u16string& folder : folders_) {
            inFolder = inFolder || (!FolderOf(folded).empty() && FolderOf(folded) == folder);
        }
        if (!inFolder || NameOf(path).empty()) {
            return std::nullopt;
        }
        for (std::size_t index = 0; index < entries_.files.size(); ++index) {
            if (Folded(entries_.files[index].name) == Folded(NameOf(path))) {
                return index;
            }
        }
        // The first mention of a file adds it, so a call can change entries_. It may also move the
        // other files in memory: take references into entries_.files only after calling this.
        entries_.files.push_back({NameOf(path), {}, {}, {}});
        return entries_.files.size() - 1;
    }

    void ReadClass(const Root& root, const RegistryTree& key, const std::u16string& path);
    void ReadServer(const RegistryTree& server, const std::u16string& path, ManifestClass& entry);
    void ReadOtherTopKeys(const Root& root);
    bool ReadProgid(const RegistryTree& key, const std::u16string& path);
    void AddProgid(ManifestClass& entry, const std::u16string& progid);
    void ReadTypeLibrary(const Root& root, const RegistryTree& key, const std::u16string& path);
    void ReadLibraryVersion(const RegistryTree& key, const std::u16string& path,
                            const std::u16string& tlbid);
    void ReadLibraryFiles(const RegistryTree& key, const std::u16string& path,
                          const ManifestTypeLibrary& library);
    std::optional<std::u16string> RelativeFolder(const std::u16string& folder) const;
    void ReadInterface(const Root& root, const RegistryTree& key, const std::u16string& path);
    // Null when no pass has recorded the class; empty text finds nothing either, as every recorded
    // ID has passed IsGuid. The pointer holds until a class or a file is added, so use it at once.
    ManifestClass* ClassOf(const std::u16string& clsid) {
        const auto found = classes_.find(Folded(clsid));
        return found == classes_.end()
                   ? nullptr
                   : &entries_.files[found->second.file].classes[found->second.index];
    }

    std::vector<std::u16string> serverPaths_;  // folded, the long and the short form
    // Runs in step with serverPaths_: the same index is the same form of the path. folders_ does
    // not, as a path without a folder adds nothing to it.
    std::vector<std::u16string> serverNames_;
    std::vector<std::u16string> folders_;
    // In the order they were found, which decides which copy of a repeated class or interface is
    // kept.
    std::vector<Root> roots_;
    std::map<std::u16string, ClassPlace> classes_;  // by folded CLSID
    std::set<std::u16string> interfaces_;           // folded IIDs
    // The keys at the top of the root being read, by folded name, for the ProgIDs' CurVer.
    std::map<std::u16string, const RegistryTree*> topKeys_;
    ManifestEntries entries_;
};

}  // namespace

void EntriesReader::ReadClass(const Root&, const RegistryTree& key, const std::u16string& path) {
    if (!IsGuid(key.name)) {
        Note(Line("a class key whose name is no class ID", path));
        return;
    }
    // A class is recorded only when its server lies in the right folder. One passed over in an
    // earlier view for lack of such a server is therefore still open here, and this view can
    // supply it.
    if (ClassOf(key.name) != nullptr) {
        return;  // the same class in another view of the classes: the first one is kept
    }
    const RegistryTree* server = FindSubkey(key, u"InprocServer32");
    const std::u16string serverPath = server == nullptr ? u"" : Joined(path, server->name);
    const std::optional<std::u16string> file =
        server == nullptr ? std::nullopt : Text(*server, serverPath, u"");
    // Covers a missing InprocServer32 key as well as a default value that is absent, empty or no
    // text. The line then tells a class that runs in its own process from one without any server.
    if (!file || file->empty()) {
        const bool local = FindSubkey(key, u"LocalServer32") || FindSubkey(key, u"LocalServer");
        Note(Line(local ? "an out-of-process server" : "a class without an in-process server",
                  path));
        return;
    }
    const std::optional<std::size_t> index = FileFor(*file);
    if (!index) {
        Note(Line("a class served by a file outside the server's folder", path));
        return;
    }
    ManifestClass entry;
    entry.clsid = key.name;
    entry.description = Text(key, path, u"").value_or(u"");
    NameOtherValues(key, path, {u""});
    ReadServer(*server, serverPath, entry);
    // ProgID goes in before VersionIndependentProgID is added, so the second normally lands in
    // otherProgids. If there is no ProgID, AddProgid makes it the main one.
    entry.progid = SubkeyText(key, path, u"ProgID");
    AddProgid(entry, SubkeyText(key, path, u"VersionIndependentProgID"));
    entry.tlbid = SubkeyChecked(key, path, u"TypeLib", IsGuid, "a value that is no GUID");
    // A subkey listed here gets no line. The first four are read above; Version is neither read
    // nor named.
    NameOtherSubkeys(
        key, path,
        {u"InprocServer32", u"ProgID", u"VersionIndependentProgID", u"TypeLib", u"Version"});
    std::vector<ManifestClass>& classes = entries_.files[*index].classes;
    // The index is the size before the push, which is the place the entry is about to take.
    // Storing it after push_back would point one past the class.
    classes_[Folded(key.name)] = {*index, classes.size()};
    classes.push_back(std::move(entry));
}

void EntriesReader::ReadServer(const RegistryTree& server, const std::u16string& path,
                               ManifestClass& entry) {
    NameOtherValues(server, path, {u"", u"ThreadingModel"});
    NameOtherSubkeys(server, path, {});
    // The class stays in the manifest whatever its model. A known one is set and ends the method;
    // an unknown, absent or unreadable one leaves threadingModel unset and earns the line below.
    const std::optional<std::u16string> model = Text(server, path, u"ThreadingModel");
    for (const char16_t* known : ThreadingModels) {
        if (model && SameRegistryName(*model, known)) {
            entry.threadingModel = known;
            return;
        }
    }
    Note((model ? "in the manifest without its threading model " + Shown(*model) +
                      ", which a manifest cannot name,"
                : std::string("in the manifest without a threading model,")) +
         " so COM creates it on the main thread: " + Shown(path));
}

// Keeps the ProgIDs of a class free of repeats. The same name often arrives twice, from the
// class's own subkeys and from its key at the top of a root, and is stored once. The first to
// arrive becomes progid, the rest go to otherProgids.
void EntriesReader::AddProgid(ManifestClass& entry, const std::u16string& progid) {
    if (progid.empty() || SameRegistryName(progid, entry.progid)) {
        return;
    }
    for (const std::u16string& other : entry.otherProgids) {
        if (SameRegistryName(progid, other)) {
            return;
        }
    }
    if (entry.progid.empty()) {
        entry.progid = progid;
    } else {
        entry.otherProgids.push_back(progid);
    }
}

// A ProgID names its class in its CLSID subkey, or, version-independent, the ProgID of the
// current version in CurVer.
bool EntriesReader::ReadProgid(const RegistryTree& key, const std::u16string& path) {
    const RegistryTree* clsidKey = FindSubkey(key, u"CLSID");
    const RegistryTree* current = FindSubkey(key, u"CurVer");
    // False means the key is no ProgID, and the caller then finds a line for it. True means it has
    // been dealt with here, even when its class is not in the manifest.
    if (clsidKey == nullptr && current == nullptr) {
        return false;
    }
    std::u16string clsid;
    if (clsidKey != nullptr) {
        clsid = Text(*clsidKey, Joined(path, clsidKey->name), u"").value_or(u"");
    } else {
        const std::u16string version =
            Text(*current, Joined(path, current->name), u"").value_or(u"");
        // With CurVer of Viewer.Document set to Viewer.Document.2, the class is the one in the
        // CLSID subkey of Viewer.Document.2. The lookup stays within the root being read and goes
        // one step only. A CLSID subkey on the key itself is preferred above.
        const auto top = topKeys_.find(Folded(version));
        const RegistryTree* target =
            top == topKeys_.end() ? nullptr : FindSubkey(*top->second, u"CLSID");
        // Read without Text, which would report bad data here: the key of the current version has
        // its own turn in the loop and reports it there.
        const RegistryValueData* value = target == nullptr ? nullptr : FindValue(*target, u"");
        clsid = value == nullptr ? u"" : StringData(*value).value_or(u"");
    }
    ManifestClass* entry = ClassOf(clsid);
    if (entry == nullptr) {
        Note(Line("a ProgID of a class the manifest does not hold", path));
        return true;
    }
    // The ProgID is the name of a key and has not passed through Text, so whether XML can hold it
    // must be checked here before it goes into the entry.
    if (!XmlCanHold(key.name) && !entries_.refusal) {
        entries_.refusal = "nothing captured, a manifest cannot hold the ProgID " + Shown(path);
    }
    AddProgid(*entry, key.name);
    NameOtherValues(key, path, {u""});
    NameOtherSubkeys(key, path, {u"CLSID", u"CurVer"});
    return true;
}

void EntriesReader::ReadOtherTopKeys(const Root& root) {
    NameOtherValues(*root.tree, root.path, {});
    // The whole map is filled before any key is read, because CurVer may name a key that comes
    // later. It is cleared for each root, so a ProgID is never resolved through another view.
    topKeys_.clear();
    for (const RegistryTree& key : root.tree->subkeys) {
        topKeys_.emplace(Folded(key.name), &key);
    }
    for (const RegistryTree& key : root.tree->subkeys) {
        const std::u16string path = Joined(root.path, key.name);
        // The first three have passes of their own in Finish, and Wow6432Node is already queued as
        // a separate root. Inside a 32-bit view it is not queued, so there it is treated like any
        // other key.
        if (SameRegistryName(key.name, u"CLSID") || SameRegistryName(key.name, u"TypeLib") ||
            SameRegistryName(key.name, u"Interface") ||
            (!root.view32 && SameRegistryName(key.name, u"Wow6432Node"))) {
            continue;
        }
        const bool appId = SameRegistryName(key.name, u"AppID");
        if (appId || SameRegistryName(key.name, u"Component Categories")) {
            const char* what = appId ? "an AppID" : "a component category";
            for (const RegistryTree& subkey : key.subkeys) {
                Note(Line(what, Joined(path, subkey.name)));
            }
            // The subkeys have their lines already; the key itself needs one only when it has
            // none, or when it holds values that would otherwise go unnamed.
            if (key.subkeys.empty() || !key.values.empty()) {
                Note(Line(what, path));
            }
        } else if (!ReadProgid(key, path)) {
            // The first test that fits gives the reason, so a key such as .view counts as a file
            // association even if it also has a shell subkey.
            Note(Line(!key.name.empty() && key.name[0] == u'.' ? "a file association"
                      : FindSubkey(key, u"shellex")            ? "a shell extension"
                      : FindSubkey(key, u"shell")              ? "verbs"
                                                               : GenericKey,
                      path));
        }
    }
}

void EntriesReader::ReadTypeLibrary(const Root&, const RegistryTree& key,
                                    const std::u16string& path) {
    if (!IsGuid(key.name)) {
        Note(Line("a type library key whose name is no GUID", path));
        return;
    }
    NameOtherValues(key, path, {});
    for (const RegistryTree& version : key.subkeys) {
        ReadLibraryVersion(version, Joined(path, version.name), key.name);
    }
}

void EntriesReader::ReadLibraryVersion(const RegistryTree& key, const std::u16string& path,
                                       const std::u16string& tlbid) {
    const std::optional<std::u16string> version = DecimalVersion(key.name);
    if (!version) {
        Note(Line("a type library version that is not major.minor in hexadecimal", path));
        return;
    }
    NameOtherValues(key, path, {u""});
    // A pattern for the entries: ReadLibraryFiles copies it for each platform it finds and adds
    // the resource to the copy. Version, help folder and flags are thus shared by all of them.
    ManifestTypeLibrary library{tlbid, *version, {}, {}, {}};
    if (const RegistryTree* help = FindSubkey(key, u"HELPDIR")) {
        const std::u16string helpPath = Joined(path, help->name);
        const std::u16string folder = Text(*help, helpPath, u"").value_or(u"");
        const std::optional<std::u16string> relative = RelativeFolder(folder);
        // A folder outside the server's gets a line, and the library is kept with an empty
        // helpdir. An absent HELPDIR leaves it empty too, the same as the server's own folder.
        if (!relative) {
            Note(Line("a help folder outside the server's folder", helpPath));
        }
        library.helpdir = relative.value_or(u"");
    }
    const std::u16string flags =
        SubkeyChecked(key, path, u"FLAGS", IsFlagsNumber, "type library flags that are no number");
    // Empty text means absent or already reported flags and must not reach FlagsNumber. A value of
    // 10 sets bits 1 and 3 and gives "CONTROL,HASDISKIMAGE". A value of 17 gets the line for its
    // bit 4 and still keeps "RESTRICTED" from bit 0.
    const unsigned long bits = flags.empty() ? 0 : FlagsNumber(flags);
    if (bits >= 1u << 4) {
        Note(Line("type library flags that have no names", Joined(path, u"FLAGS")));
    }
    for (std::size_t bit = 0; bit < 4; ++bit) {
        if (bits & (1u << bit)) {
            library.flags +=
                (library.flags.empty() ? u"" : u",") + std::u16string(LibraryFlags[bit]);
        }
    }
    ReadLibraryFiles(key, path, library);
}

// Each language's library for each platform: the file it lies in, with the resource it is in
// when that is not the first.
void EntriesReader::ReadLibraryFiles(const RegistryTree& key, const std::u16string& path,
                                     const ManifestTypeLibrary& library) {
    for (const RegistryTree& language : key.subkeys) {
        // These two lie beside the language keys and are already handled by the caller. Any other
        // subkey is taken for a language, whatever its name.
        if (SameRegistryName(language.name, u"FLAGS") ||
            SameRegistryName(language.name, u"HELPDIR")) {
            continue;
        }
        const std::u16string languagePath = Joined(path, language.name);
        for (const RegistryTree& platform : language.subkeys) {
            const std::u16string platformPath = Joined(languagePath, platform.name);
            const std::u16string registered = Text(platform, platformPath, u"").value_or(u"");
            ManifestTypeLibrary entry = library;
            // The whole path is tried as a file first, so a file named 7 in the server's folder is
            // not mistaken for a resource number. For C:\Viewer\viewer.dll\2 that fails, and the
            // path is split into viewer.dll and resource 2.
            std::optional<std::size_t> file = FileFor(registered);
            const std::size_t slash = registered.rfind(u'\\');
            if (!file && slash != std::u16string::npos && IsDecimal(registered.substr(slash + 1))) {
                file = FileFor(registered.substr(0, slash));
                entry.resourceid = registered.substr(slash + 1);
                // The first resource is written as no resource, so that viewer.dll and
                // viewer.dll\1 count as the same library in the check for repeats below.
                if (entry.resourceid == u"1") {
                    entry.resourceid.clear();
                }
            }
            if (!file) {
                Note(Line("a type library in a file outside the server's folder", platformPath));
                continue;
            }
            std::vector<ManifestTypeLibrary>& libraries = entries_.files[*file].typeLibraries;
            bool known = false;
            // Several languages, platforms or views may name the same library in the same file.
            // The first is kept, and a later one is dropped without a line even if its flags or
            // help folder differ.
            for (const ManifestTypeLibrary& other : libraries) {
                known = known ||
                        (SameRegistryName(other.tlbid, entry.tlbid) &&
                         other.version == entry.version && other.resourceid == entry.resourceid);
            }
            if (!known) {
                libraries.push_back(std::move(entry));
            }
        }
        if (language.subkeys.empty()) {
            Note(Line(GenericKey, languagePath));
        }
    }
}

// A help folder relative to the server's folder, empty for that folder itself.
std::optional<std::u16string> EntriesReader::RelativeFolder(const std::u16string& folder) const {
    std::u16string path = PathForm(folder);
    while (!path.empty() && path.back() == u'\\') {
        path.pop_back();
    }
    if (path.empty()) {
        return std::u16string();
    }
    const std::u16string folded = Folded(path);
    for (const std::u16string& known : folders_) {
        if (folded == known) {
            return std::u16string();
        }
        if (folded.size() > known.size() + 1 && folded.compare(0, known.size(), known) == 0 &&
            folded[known.size()] == u'\\') {
            return path.substr(known.size() + 1);
        }
    }
    return std::nullopt;
}

void EntriesReader::ReadInterface(const Root&, const RegistryTree& key,
                                  const std::u16string& path) {
    if (!IsGuid(key.name)) {
        Note(Line("an interface key whose name is no GUID", path));
        return;
    }
    // The ID is recorded before anything else is read, so the first view decides for good, even
    // when its interface is then left out for want of a proxy/stub class.
    if (!interfaces_.insert(Folded(key.name)).second) {
        return;  // the same interface in another view of the classes
    }
    const char* noGuid = "a value that is no GUID";
    ManifestInterface entry;
    entry.iid = key.name;
    entry.name = Text(key, path, u"").value_or(u"");
    NameOtherValues(key, path, {u""});
    entry.proxyStubClsid32 = SubkeyChecked(key, path, u"ProxyStubClsid32", IsGuid, noGuid);
    entry.numMethods =
        SubkeyChecked(key, path, u"NumMethods", IsDecimal, "a number of methods that is no number");
    entry.baseInterface = SubkeyChecked(key, path, u"BaseInterface", IsGuid, noGuid);
    entry.tlbid = SubkeyChecked(key, path, u"TypeLib", IsGuid, noGuid);
    // ProxyStubClsid is the 16-bit form of ProxyStubClsid32, which says it all.
    NameOtherSubkeys(
        key, path,
        {u"ProxyStubClsid32", u"ProxyStubClsid", u"NumMethods", u"BaseInterface", u"TypeLib"});
    if (entry.proxyStubClsid32.empty()) {
        Note(Line("an interface without a proxy/stub class", path));
        return;
    }
    // The interface goes with the file that serves its proxy/stub class, if that class was
    // recorded in the first pass. Otherwise it is listed as external, which includes a class that
    // was itself left out.
    const auto server = classes_.find(Folded(entry.proxyStubClsid32));
    if (server != classes_.end()) {
        entries_.files[server->second.file].proxyStubs.push_back(std::move(entry));
    } else {
        entries_.externalProxyStubs.push_back(std::move(entry));
    }
}

// All sections are read before Finish, so that a class in one can be found from a ProgID or
// interface in another. Each section's tree must be set, as it is dereferenced without a check.
ManifestEntries ReadManifestEntries(const std::vector<RegFileSection>& sections,
                                    const CapturedServer& server) {
    EntriesReader reader(server);
    for (const RegFileSection& section : sections) {
        reader.ReadSection(section);
    }
    return reader.Finish();
}
