#pragma once

// A registry key with its values and subkeys held in memory: what a scratch key received, read
// out before it is deleted. Pure, so that what is done with it can be tested on a tree built by
// hand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RegistryValueData {
    std::u16string name;  // empty for the default value
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct RegistryTree {
    std::u16string name;  // the key's own name, without its parent's path
    std::vector<RegistryValueData> values;
    std::vector<RegistryTree> subkeys;
    // A registry link the walk did not follow: it has no values or subkeys here.
    bool link = false;
};

// A tree and the full name its subkeys were written under, e.g. HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER\Software\Classes. The tree's own key is not part of it, only what is below.
struct WrittenSection {
    std::u16string path;
    const RegistryTree* tree;
};

constexpr std::uint32_t RegNone = 0;
constexpr std::uint32_t RegString = 1;
constexpr std::uint32_t RegExpandString = 2;
constexpr std::uint32_t RegBinary = 3;
constexpr std::uint32_t RegDword = 4;
constexpr std::uint32_t RegMultiString = 7;
constexpr std::uint32_t RegQword = 11;

// The registry's own limit on how deep keys nest; no walk goes further below its start.
constexpr std::size_t RegistryDepthLimit = 512;

// Registry names compare without regard to case, as Windows upper-cases them (windows_case.h).
bool SameRegistryName(const std::u16string& left, const std::u16string& right);

// The subkey at a backslash-separated path below tree, or null.
const RegistryTree* FindSubkey(const RegistryTree& tree, const std::u16string& path);

// A key outside the kept subtree that a server wrote, by its path relative to the tree.
struct WrittenKey {
    std::u16string path;
    bool holdsValues = false;  // else an empty key with no subkeys
};

// The keys that hold something outside the subtrees at keptPaths, such that a user can find each
// one: every key that holds values, and every empty key with no subkeys, which is the one a
// server named when it created a path of keys (in a scratch key every key above it is new too,
// so the topmost would name only what the machine already has). The tree's own key and the keys
// on the way to a kept path are named only when they hold values, and links not at all
// (LinkPaths names them). In the order of a walk that names a key before its subkeys, and the
// keys beside the way to a kept path before those further down that way.
std::vector<WrittenKey> KeysWrittenOutside(const RegistryTree& tree,
                                           const std::vector<std::u16string>& keptPaths);

// Paths, relative to tree, of the links in it outside the subtrees at keptPaths, in the order of
// a depth-first walk.
std::vector<std::u16string> LinkPaths(const RegistryTree& tree,
                                      const std::vector<std::u16string>& keptPaths = {});
