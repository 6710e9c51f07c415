#pragma once

// One model of a capture, built once from the trees the server wrote: each root's keys merged as
// Windows compares names, every key with its full path, every value decoded into its kind, and
// what the server owns, which an uninstaller may remove whole. Every format only formats it.
// Pure.

#include "core/registry_tree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the model knows of the server beyond what it wrote.
struct CapturedServer {
    std::u16string file;       // FILE as given to /capture:, which a format may take a name from
    std::u16string path;       // the file the loader took, full path
    std::u16string shortPath;  // its short (8.3) form, or empty when the volume keeps none
    std::u16string version;    // "a.b.c.d" from its version resource, or empty when it has none
    enum class Machine { X86, Amd64 } machine = Machine::X86;
    bool perUser = false;  // /user: the sections hold the user's roots, not the machine's
};

struct ModelValue {
    std::u16string name;  // empty for the default value
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // The data read as UTF-16 units, zeros kept and an odd last byte left off: what every format
    // looks for paths in.
    std::u16string units;
    // REG_SZ and REG_EXPAND_SZ: the characters, when the data is exactly they and one zero.
    std::optional<std::u16string> text;
    // REG_MULTI_SZ: the strings, when the data is exactly they, each ended by a zero, and one
    // zero more (no data, or one zero, is the empty list).
    std::optional<std::vector<std::u16string>> strings;
    // REG_DWORD of four bytes.
    std::optional<std::uint32_t> number;
};

// What an uninstall does with a key.
enum class KeyRole {
    Section,    // only on the way to where the server's writes went: not the server's at all
    Own,        // the server's own: removed whole, with everything below it
    InOwn,      // below a key of the server's own, and removed with it
    WrittenIn,  // the server's values removed, then the key itself once it is left empty
    Container,  // shared, or created empty: made on install if missing, never removed
};

struct ModelKey {
    std::u16string name;
    std::u16string path;  // the full name, e.g. HKEY_LOCAL_MACHINE\Software\Viewer
    std::u16string below;  // the path below the root: Software\Viewer; empty for a root
    std::vector<ModelValue> values;
    std::vector<ModelKey> subkeys;
    bool link = false;  // a registry link the walk did not follow
    KeyRole role = KeyRole::WrittenIn;
    // In a machine-wide capture: the key's own values and its creation are what the server
    // wrote for the capturing user alone (HKEY_CURRENT_USER outside its classes, HKEY_USERS),
    // which no installer for the machine may write; its subkeys say so for themselves.
    bool forUser = false;
};

struct CaptureModel {
    CapturedServer server;
    // The package installs for the user alone: with /user, or for a per-user server, which
    // wrote nothing but the user's keys. Then the user's keys are the package's own.
    bool perUserPackage = false;
    // Each root once (HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE...), in the order of its first
    // section; a root's own key holds nothing the server wrote.
    std::vector<ModelKey> roots;
};

// Sections under one root are merged into its tree (a section's own key keeps its values, which
// no format writes, since a section stands in for a root), keys and values by their names as Windows
// compares them; the first section to write a key names it, and a value written by two
// sections keeps the later one's data at the earlier one's place (the later write is the one
// the registry would hold).
CaptureModel BuildCaptureModel(const std::vector<WrittenSection>& sections,
                               const CapturedServer& server);

// The key at a backslash-separated path below key, or null.
const ModelKey* FindKey(const ModelKey& key, const std::u16string& path);
const ModelValue* FindValue(const ModelKey& key, const std::u16string& name);

// Every key of the model, section keys included, in the order a walk meets them, a key before
// its subkeys.
std::vector<const ModelKey*> AllKeys(const CaptureModel& model);
// The same without the section keys: those the server wrote.
std::vector<const ModelKey*> WrittenKeys(const CaptureModel& model);
