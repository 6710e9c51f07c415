#pragma once

// What a .reg file cannot carry exactly, found before one is written, so that such a capture is
// refused rather than bent. Pure.

#include "core/reg_file_writer.h"

#include <optional>
#include <string>
#include <vector>

struct RegFileRefusal {
    enum class Reason { KeyName, ValueName, Link };
    Reason reason;
    // The key's full name as the file would write it, e.g. HKEY_LOCAL_MACHINE\Software\X.
    std::u16string keyPath;
    std::u16string valueName;  // for Reason::ValueName
};

// Whether a name can stand in a line of the file and be read back the same: no control
// character (a line end would start a line of the file's own) and no half of a surrogate pair,
// which UTF-16 cannot hold.
bool RegFileCanHoldName(const std::u16string& name);

// The first key or value, depth-first in the order the file lists them, that the file cannot
// hold exactly, or nothing when it can hold every one.
std::optional<RegFileRefusal> FirstRefusal(const std::vector<RegFileSection>& sections);
