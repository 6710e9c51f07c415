#include "nsis_include_reader.h"

namespace {

// What makensis holds in a string at most: NSIS_MAX_STRLEN less its terminating zero.
constexpr std::size_t StringLimit = 1023;
constexpr std::size_t DataLimit = 3072;

// A character of a line after makensis has put in the characters given by number (${U+X}),
// which it no longer reads as the start of an escape or a variable.
struct Unit {
    char32_t character;
    bool numbered;
};
using Units = std::vector<Unit>;

// Strict UTF-8: no surrogates, no overlong forms.
std::optional<std::u32string> CodePoints(const std::string& line) {
    std::u32string points;
    for (std::size_t at = 0; at < line.size();) {
        const auto lead = static_cast<unsigned char>(line[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > line.size()) {
            return std::nullopt;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const auto unit = static_cast<unsigned char>(line[at + next]);
            if ((unit & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (unit & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        points += point;
        at += length;
    }
    return points;
}

// makensis's first pass: ${U+X} gives the character; any other define and any environment
// variable ($%X%) would be expanded, which the capture never means. Every $ is looked at, the
// second of $$ too.
std::optional<Units> Numbered(const std::u32string& points) {
    Units units;
    for (std::size_t at = 0; at < points.size(); ++at) {
        const bool dollar = points[at] == U'$' && at + 1 < points.size();
        if (dollar && points[at + 1] == U'%') {
            return std::nullopt;
        }
        if (!dollar || points[at + 1] != U'{') {
            units.push_back({points[at], false});
            continue;
        }
        const std::size_t end = points.find(U'}', at);
        if (end == std::u32string::npos || end < at + 5 || points.compare(at + 2, 2, U"U+") != 0) {
            return std::nullopt;
        }
        char32_t value = 0;
        for (std::size_t digit = at + 4; digit < end; ++digit) {
            const char32_t c = points[digit];
            const int number = c >= U'0' && c <= U'9'   ? int(c - U'0')
                               : c >= U'A' && c <= U'F' ? int(c - U'A' + 10)
                                                        : -1;
            if (number < 0 || end - at > 12) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<char32_t>(number);
        }
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        units.push_back({value, true});
        at = end;
    }
    return units;
}

bool Is(const Units& units, std::size_t at, char32_t character) {
    return at < units.size() && units[at].character == character && !units[at].numbered;
}

// A quoted argument's units, from just after its opening quote; at is left after its closing
// one. A $ before \" (given by number or not) makes that quote part of the string.
std::optional<Units> QuotedUnits(const Units& units, std::size_t& at) {
    Units inside;
    while (at < units.size()) {
        if (units[at].character == U'$' && Is(units, at + 1, U'\\') && Is(units, at + 2, U'"')) {
            inside.insert(inside.end(), units.begin() + at, units.begin() + at + 3);
            at += 3;
        } else if (Is(units, at, U'"')) {
            ++at;
            return inside;
        } else {
            inside.push_back(units[at++]);
        }
    }
    return std::nullopt;
}

void Append(std::u16string& text, char32_t point) {
    if (point >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
        text += static_cast<char16_t>(point);
    }
}

// The string makensis makes of a quoted argument: first the $\ escapes at every $ not given by
// number, then $$ and $INSTDIR; a control character as it is, or any other variable, is not
// what the capture writes.
std::optional<std::u16string> StringOf(const Units& quoted, const std::u16string& folder) {
    Units escaped;
    for (std::size_t at = 0; at < quoted.size(); ++at) {
        const char32_t next = at + 2 < quoted.size() && !quoted[at + 2].numbered
                                  ? quoted[at + 2].character
                                  : 0;
        if (Is(quoted, at, U'$') && Is(quoted, at + 1, U'\\') &&
            (next == U'r' || next == U'n' || next == U't' || next == U'"')) {
            const char32_t meant = next == U'r' ? U'\r' : next == U'n' ? U'\n' : next == U't' ? U'\t' : U'"';
            escaped.push_back({meant, true});
            at += 2;
        } else {
            escaped.push_back(quoted[at]);
        }
    }
    std::u16string text;
    const std::u32string variable = U"INSTDIR";
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        const Unit& unit = escaped[at];
        if (!unit.numbered && (unit.character < 0x20 || unit.character == 0x7F)) {
            return std::nullopt;
        }
        if (!Is(escaped, at, U'$')) {
            Append(text, unit.character);
        } else if (Is(escaped, at + 1, U'$')) {
            text += u'$';
            ++at;
        } else {
            std::u32string name;
            for (std::size_t index = 1; index <= variable.size() && at + index < escaped.size();
                 ++index) {
                name += escaped[at + index].numbered ? U'\0' : escaped[at + index].character;
            }
            if (name != variable) {
                return std::nullopt;
            }
            text += folder;
            at += variable.size();
        }
    }
    if (text.size() > StringLimit) {
        return std::nullopt;
    }
    return text;
}

// The line's arguments after its instruction: quoted strings decoded, bare words as they are.
struct Argument {
    bool quoted;
    std::u16string text;
};

std::optional<std::vector<Argument>> Arguments(const Units& units, const std::u16string& folder) {
    std::vector<Argument> arguments;
    std::size_t at = 0;
    while (at < units.size()) {
        if (!arguments.empty()) {
            if (!Is(units, at, U' ')) {
                return std::nullopt;
            }
            ++at;
        }
        if (Is(units, at, U'"')) {
            ++at;
            const std::optional<Units> quoted = QuotedUnits(units, at);
            const std::optional<std::u16string> text =
                quoted ? StringOf(*quoted, folder) : std::nullopt;
            if (!text) {
                return std::nullopt;
            }
            arguments.push_back({true, *text});
            continue;
        }
        Argument word{false, {}};
        while (at < units.size() && !Is(units, at, U' ')) {
            if (units[at].numbered || units[at].character > 0x7E || units[at].character == U'"') {
                return std::nullopt;
            }
            word.text += static_cast<char16_t>(units[at++].character);
        }
        if (word.text.empty()) {
            return std::nullopt;
        }
        arguments.push_back(word);
    }
    return arguments;
}

int HexDigit(char16_t c) {
    return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
}

// Pairs of hex digits, each pair after the first preceded by the separator if there is one.
std::optional<std::vector<std::uint8_t>> Bytes(const std::u16string& text, char16_t separator) {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!bytes.empty() && separator != 0 && text[at++] != separator) {
            return std::nullopt;
        }
        if (at + 2 > text.size() || HexDigit(text[at]) < 0 || HexDigit(text[at + 1]) < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(text[at]) * 16 + HexDigit(text[at + 1])));
        at += 2;
    }
    if (bytes.size() > DataLimit) {
        return std::nullopt;
    }
    return bytes;
}

bool IsRoot(const std::u16string& root) {
    for (const char16_t* known : {u"HKCR", u"HKLM", u"HKCU", u"HKU", u"HKCC"}) {
        if (root == known) {
            return true;
        }
    }
    return false;
}

std::string Narrow(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

// Root, key and, unless keyOnly, the value's name, from the arguments at first.
bool Place(const std::vector<Argument>& arguments, std::size_t first, bool keyOnly,
           NsisInstruction& instruction) {
    const std::size_t count = keyOnly ? 2 : 3;
    if (arguments.size() < first + count || arguments[first].quoted ||
        !IsRoot(arguments[first].text) || !arguments[first + 1].quoted ||
        (!keyOnly && !arguments[first + 2].quoted)) {
        return false;
    }
    instruction.root = Narrow(arguments[first].text);
    instruction.key = arguments[first + 1].text;
    if (!keyOnly) {
        instruction.valueName = arguments[first + 2].text;
    }
    return !instruction.key.empty();
}

std::optional<NsisInstruction> Instruction(const std::string& name,
                                           const std::vector<Argument>& arguments) {
    NsisInstruction instruction;
    instruction.name = name;
    const std::size_t size = arguments.size();
    if (name == "SetRegView") {
        if (size != 1 || arguments[0].quoted) {
            return std::nullopt;
        }
        instruction.view = Narrow(arguments[0].text);
        const bool known = instruction.view == "32" || instruction.view == "64" ||
                           instruction.view == "lastused";
        return known ? std::optional<NsisInstruction>(instruction) : std::nullopt;
    }
    if (name == "WriteRegStr" || name == "WriteRegExpandStr") {
        if (size != 4 || !Place(arguments, 0, false, instruction) || !arguments[3].quoted) {
            return std::nullopt;
        }
        instruction.text = arguments[3].text;
        return instruction;
    }
    if (name == "DeleteRegValue") {
        return size == 3 && Place(arguments, 0, false, instruction)
                   ? std::optional<NsisInstruction>(instruction)
                   : std::nullopt;
    }
    if (name == "DeleteRegKey") {
        const bool ifEmpty = size == 3 && !arguments[0].quoted && arguments[0].text == u"/ifempty";
        instruction.name = ifEmpty ? "DeleteRegKey /ifempty" : name;
        return size == (ifEmpty ? 3u : 2u) && Place(arguments, ifEmpty ? 1 : 0, true, instruction)
                   ? std::optional<NsisInstruction>(instruction)
                   : std::nullopt;
    }
    const bool multi = name == "WriteRegMultiStr";
    const std::size_t first = multi ? 1 : 0;
    if ((multi && (size != 5 || arguments[0].quoted || arguments[0].text != u"/REGEDIT5")) ||
        (!multi && name != "WriteRegDWORD" && name != "WriteRegBin" && name != "WriteRegNone") ||
        !Place(arguments, first, false, instruction)) {
        return std::nullopt;
    }
    const bool withoutData = size == first + 3;
    if (!withoutData && size != first + 4) {
        return std::nullopt;
    }
    const Argument data = withoutData ? Argument{false, {}} : arguments[first + 3];
    if (name == "WriteRegDWORD") {
        if (withoutData || data.quoted || data.text.size() != 10 || data.text.compare(0, 2, u"0x") != 0) {
            return std::nullopt;
        }
        const std::optional<std::vector<std::uint8_t>> bytes = Bytes(data.text.substr(2), 0);
        if (!bytes) {
            return std::nullopt;
        }
        instruction.data.assign(bytes->rbegin(), bytes->rend());
        return instruction;
    }
    // An empty WriteRegBin is written "", an empty WriteRegNone without its data.
    const bool empty = name == "WriteRegBin" ? data.quoted && data.text.empty() : withoutData;
    if (empty) {
        return instruction;
    }
    const std::optional<std::vector<std::uint8_t>> bytes =
        data.quoted ? std::nullopt : Bytes(data.text, multi ? u',' : 0);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    instruction.data = *bytes;
    const std::size_t length = bytes->size();
    // makensis takes a multi-string only when its data ends in two zero characters.
    if (multi && (length < 4 || (*bytes)[length - 1] || (*bytes)[length - 2] ||
                  (*bytes)[length - 3] || (*bytes)[length - 4])) {
        return std::nullopt;
    }
    return instruction;
}

std::optional<NsisInstruction> InstructionLine(const std::string& line,
                                               const std::u16string& folder) {
    const std::size_t space = line.find(' ', 2);
    if (line.compare(0, 2, "  ") != 0 || space == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::u32string> points = CodePoints(line.substr(space + 1));
    const std::optional<Units> units = points ? Numbered(*points) : std::nullopt;
    const std::optional<std::vector<Argument>> arguments =
        units ? Arguments(*units, folder) : std::nullopt;
    if (!arguments) {
        return std::nullopt;
    }
    return Instruction(line.substr(2, space - 2), *arguments);
}

bool MacroName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<NsisMacro>> ReadNsisInclude(const std::string& bytes,
                                                      const std::u16string& installFolder) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        return std::nullopt;
    }
    std::vector<NsisMacro> macros;
    bool inMacro = false;
    const std::string guard[] = {
        "!if ${NSIS_CHAR_SIZE} < 2",
        "  !error \"these registry entries need Unicode true at the top of the script\"",
        "!endif"};
    for (std::size_t at = 3; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        if (line.find_first_of("\r\n") != std::string::npos || !CodePoints(line)) {
            return std::nullopt;
        }
        if (!inMacro && (line.empty() || line[0] == ';' || line == guard[0] || line == guard[1] ||
                         line == guard[2])) {
            continue;
        }
        if (!inMacro && line.compare(0, 7, "!macro ") == 0 && MacroName(line.substr(7))) {
            macros.push_back({line.substr(7), {}});
            inMacro = true;
        } else if (inMacro && line == "!macroend") {
            inMacro = false;
        } else if (const std::optional<NsisInstruction> instruction =
                       inMacro ? InstructionLine(line, installFolder) : std::nullopt) {
            macros.back().instructions.push_back(*instruction);
        } else {
            return std::nullopt;
        }
    }
    if (inMacro) {
        return std::nullopt;
    }
    return macros;
}
