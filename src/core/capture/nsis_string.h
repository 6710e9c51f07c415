#pragma once

// Text as a quoted string of an NSIS script that makensis reads back as that text. Pure.

#include <optional>
#include <string>

// Why no quoted string holds the text, as a clause for a line, or null when one does.
const char* NsisUnwritable(const std::u16string& text);

// The inside of the quoted string, UTF-8, for text NsisUnwritable passes.
std::string NsisEscaped(const std::u16string& text);

// The quoted string, or nothing when NsisUnwritable refuses the text.
std::optional<std::string> NsisQuoted(const std::u16string& text);
