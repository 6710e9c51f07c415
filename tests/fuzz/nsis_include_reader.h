#pragma once

// An NSIS include read as makensis reads the lines the capture writes, written apart from the
// writer: a byte order mark and UTF-8, lines ending in CR LF, comments, the Unicode guard, and
// macros of the registry instructions only, each with its arguments quoted and escaped as
// makensis takes them. Anything else is not read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct NsisInstruction {
    std::string name;  // e.g. WriteRegStr, or DeleteRegKey /ifempty
    std::string root;  // HKCR, HKLM, ...; empty for SetRegView
    std::u16string key;
    std::u16string valueName;
    std::u16string text;             // of WriteRegStr and WriteRegExpandStr
    std::vector<std::uint8_t> data;  // of WriteRegDWORD (little-endian), WriteRegBin, ...
    std::string view;                // of SetRegView
};

struct NsisMacro {
    std::string name;
    std::vector<NsisInstruction> instructions;
};

// The macros, or nothing when a line is not one makensis would read as the capture means it.
// $INSTDIR in a string reads as installFolder.
std::optional<std::vector<NsisMacro>> ReadNsisInclude(const std::string& bytes,
                                                      const std::u16string& installFolder);
