#pragma once

// The .reg file that regedit writes and reg import reads, made from trees held in memory. Pure.

#include "core/registry_tree.h"

#include <string>
#include <vector>

// A tree and the full name its subkeys are written under, e.g. HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER\Software\Classes. The tree's own key is not written, only what is below it.
struct RegFileSection {
    std::u16string path;
    const RegistryTree* tree;
};

// The whole text: the version line, then every key depth-first in the order of its subkeys,
// each with its values, lines ending in CR LF.
std::u16string RegFileText(const std::vector<RegFileSection>& sections);

// UTF-16LE with a byte order mark, as the file is stored.
std::string RegFileBytes(const std::u16string& text);

constexpr std::uint32_t RegNone = 0;
constexpr std::uint32_t RegString = 1;
constexpr std::uint32_t RegExpandString = 2;
constexpr std::uint32_t RegBinary = 3;
constexpr std::uint32_t RegDword = 4;
constexpr std::uint32_t RegMultiString = 7;
constexpr std::uint32_t RegQword = 11;
