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

// The registry's own limit on how deep keys nest; no walk goes further below its start.
constexpr std::size_t RegistryDepthLimit = 512;

// Registry names compare without regard to case; this folds only A to Z, which is what the tool
// needs for the fixed names it looks for.
bool SameRegistryName(const std::u16string& left, const std::u16string& right);

// The subkey at a backslash-separated path below tree, or null.
const RegistryTree* FindSubkey(const RegistryTree& tree, const std::u16string& path);

// Paths, relative to tree, of the topmost keys that hold something outside the subtree at
// keptPath: keys beside that path, and keys on the way to it that hold values of their own.
std::vector<std::u16string> TopmostKeysOutside(const RegistryTree& tree,
                                               const std::u16string& keptPath);

// Paths, relative to tree, of the links in it, in the order of a depth-first walk.
std::vector<std::u16string> LinkPaths(const RegistryTree& tree);
