#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

// The VERSIONINFO resource of a file as the system reads it.
class VersionResource {
public:
    // Empty when the file has no version resource or it cannot be read.
    static std::optional<VersionResource> Of(const std::string& path);

    // Not const: VerQueryValueA converts text values inside the block it is given.
    const VS_FIXEDFILEINFO* Fixed();
    // A value of the first language in the translation table, or empty when it is missing.
    std::optional<std::string> Text(const std::string& name);

private:
    std::string data_;
};

// "1.2.3" as the two DWORDs of a fixed file version, absent components read as 0; empty when
// the text is not one to four dot-separated numbers below 65536.
std::optional<std::pair<DWORD, DWORD>> BinaryVersion(const std::string& text);
