#include "core/capture/nsis_string.h"

#include "core/utf8_text.h"

#include <cstdio>

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Why makensis cannot read text back from a quoted string, or null when it can: half a surrogate
// pair, which UTF-8 cannot carry, or a dollar sign and a backslash at the end, which it reads as
// an escaped quote (however the dollar sign is written) and so finds no end to the string.
const char* NsisUnwritable(const std::u16string& text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (IsHighSurrogate(text[index]) && index + 1 < text.size() &&
            IsLowSurrogate(text[index + 1])) {
            ++index;
        } else if (IsHighSurrogate(text[index]) || IsLowSurrogate(text[index])) {
            return "it holds half a surrogate pair, which UTF-8 cannot carry";
        }
    }
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"$\\") == 0) {
        return "it ends in $\\, which makensis reads as an escaped quote";
    }
    return nullptr;
}

// Inside a quoted string makensis expands defines (${X}), environment variables ($%X%) and the
// $\ escapes before it reads $$, so a dollar sign before \, { or % goes as ${U+24}, the character
// by its number, which only variables ($X) are read from again, and any other as $$. Control
// characters go by their number too, but for the three NSIS names. For text NsisUnwritable passes.
std::string NsisEscaped(const std::u16string& text) {
    std::string escaped;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        char buffer[16];
        if (IsHighSurrogate(unit) && index + 1 < text.size()) {
            escaped += Utf8FromUtf16(text.substr(index, 2));
            ++index;
        } else if (unit == u'"') {
            escaped += "$\\\"";
        } else if (unit == u'\t' || unit == u'\r' || unit == u'\n') {
            escaped += unit == u'\t' ? "$\\t" : unit == u'\r' ? "$\\r" : "$\\n";
        } else if (unit == u'$') {
            const char16_t next = index + 1 < text.size() ? text[index + 1] : u' ';
            escaped += next == u'\\' || next == u'{' || next == u'%' ? "${U+24}" : "$$";
        } else if (unit < 0x20 || unit == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "${U+%X}", static_cast<unsigned>(unit));
            escaped += buffer;
        } else {
            escaped += Utf8FromUtf16(std::u16string(1, unit));
        }
    }
    return escaped;
}

std::optional<std::string> NsisQuoted(const std::u16string& text) {
    if (NsisUnwritable(text)) {
        return std::nullopt;
    }
    return "\"" + NsisEscaped(text) + "\"";
}
