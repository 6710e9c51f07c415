#include "reg_file_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint32_t StringType = 1;
constexpr std::uint32_t BinaryType = 3;
constexpr std::uint32_t DwordType = 4;

bool IsHighSurrogate(char16_t character) { return character >= 0xD800 && character <= 0xDBFF; }
bool IsLowSurrogate(char16_t character) { return character >= 0xDC00 && character <= 0xDFFF; }

std::optional<std::vector<std::u16string>> LinesOf(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            return std::nullopt;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    for (const std::u16string& line : lines) {
        for (char16_t character : line) {
            if (character < 0x20) {
                return std::nullopt;
            }
        }
    }
    return lines;
}

// A quoted string with \\ and \" escaped, from position just after its opening quote; position
// ends after the closing quote.
std::optional<std::u16string> QuotedAt(const std::u16string& line, std::size_t& position) {
    std::u16string text;
    while (position < line.size()) {
        char16_t character = line[position++];
        if (character == u'"') {
            return text;
        }
        if (character == u'\\') {
            if (position == line.size() || (line[position] != u'\\' && line[position] != u'"')) {
                return std::nullopt;
            }
            character = line[position++];
        }
        text += character;
    }
    return std::nullopt;
}

int HexDigitValue(char16_t character) {
    if (character >= u'0' && character <= u'9') {
        return character - u'0';
    }
    if (character >= u'a' && character <= u'f') {
        return character - u'a' + 10;
    }
    return -1;
}

std::optional<std::uint32_t> HexNumberOf(const std::u16string& digits) {
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (char16_t digit : digits) {
        const int value = HexDigitValue(digit);
        if (value < 0) {
            return std::nullopt;
        }
        number = number << 4 | static_cast<std::uint32_t>(value);
    }
    return number;
}

// xx,xx,... with lines continued by a trailing backslash and indented by two spaces.
std::optional<std::vector<std::uint8_t>> HexBytes(const std::vector<std::u16string>& lines,
                                                  std::size_t& lineIndex, std::u16string rest) {
    std::u16string all;
    while (!rest.empty() && rest.back() == u'\\') {
        all += rest.substr(0, rest.size() - 1);
        if (++lineIndex == lines.size() || lines[lineIndex].compare(0, 2, u"  ") != 0) {
            return std::nullopt;
        }
        rest = lines[lineIndex].substr(2);
    }
    all += rest;
    std::vector<std::uint8_t> bytes;
    for (std::size_t position = 0; position < all.size(); position += 3) {
        if (all.size() - position < 2) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> byte = HexNumberOf(all.substr(position, 2));
        const bool separated = position + 2 == all.size() || all[position + 2] == u',';
        if (!byte || !separated || position + 3 == all.size()) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    return bytes;
}

std::optional<RegistryValueData> ValueAt(const std::vector<std::u16string>& lines,
                                         std::size_t& lineIndex) {
    const std::u16string& line = lines[lineIndex];
    RegistryValueData value;
    std::size_t position = 1;
    if (line[0] != u'@') {
        std::optional<std::u16string> name = QuotedAt(line, position);
        if (line[0] != u'"' || !name || name->empty()) {
            return std::nullopt;
        }
        value.name = *name;
    }
    if (position == line.size() || line[position++] != u'=') {
        return std::nullopt;
    }
    const std::u16string data = line.substr(position);
    if (data.compare(0, 1, u"\"") == 0) {
        std::size_t end = position + 1;
        std::optional<std::u16string> text = QuotedAt(line, end);
        if (!text || end != line.size()) {
            return std::nullopt;
        }
        value.type = StringType;
        for (char16_t character : *text + u'\0') {
            value.data.push_back(static_cast<std::uint8_t>(character & 0xFF));
            value.data.push_back(static_cast<std::uint8_t>(character >> 8));
        }
        return value;
    }
    if (data.compare(0, 6, u"dword:") == 0) {
        const std::optional<std::uint32_t> number = HexNumberOf(data.substr(6));
        if (!number || data.size() != 14) {
            return std::nullopt;
        }
        value.type = DwordType;
        for (int shift = 0; shift < 32; shift += 8) {
            value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
        }
        return value;
    }
    std::u16string bytes;
    if (data.compare(0, 4, u"hex:") == 0) {
        value.type = BinaryType;
        bytes = data.substr(4);
    } else if (data.compare(0, 4, u"hex(") == 0) {
        const std::size_t close = data.find(u"):");
        const std::optional<std::uint32_t> type =
            close == std::u16string::npos ? std::nullopt : HexNumberOf(data.substr(4, close - 4));
        if (!type || (close > 5 && data[4] == u'0')) {
            return std::nullopt;
        }
        value.type = *type;
        bytes = data.substr(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> read = HexBytes(lines, lineIndex, bytes);
    if (!read) {
        return std::nullopt;
    }
    value.data = *read;
    return value;
}

// The key that a full path names, added below its parent as the next subkey.
RegistryTree* AddedKey(std::vector<RegistryTree>& trees,
                       const std::vector<std::u16string>& sections, const std::u16string& path) {
    for (std::size_t section = 0; section < sections.size(); ++section) {
        const std::u16string prefix = sections[section] + u"\\";
        if (path.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        RegistryTree* key = &trees[section];
        std::size_t start = prefix.size();
        for (;;) {
            const std::size_t end = path.find(u'\\', start);
            const std::u16string name = path.substr(start, end - start);
            if (end == std::u16string::npos) {
                key->subkeys.push_back(RegistryTree{name, {}, {}});
                return &key->subkeys.back();
            }
            // Depth first, so the parent is the last key of its name listed so far.
            if (key->subkeys.empty() || key->subkeys.back().name != name) {
                return nullptr;
            }
            key = &key->subkeys.back();
            start = end + 1;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::u16string> Utf16TextOf(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
        return std::nullopt;
    }
    std::u16string text;
    for (std::size_t index = 2; index < bytes.size(); index += 2) {
        text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[index]) |
                                      static_cast<std::uint8_t>(bytes[index + 1]) << 8);
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (IsHighSurrogate(text[index]) && index + 1 < text.size() &&
            IsLowSurrogate(text[index + 1])) {
            ++index;
        } else if (IsHighSurrogate(text[index]) || IsLowSurrogate(text[index])) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::vector<RegistryTree>> ReadRegFile(const std::u16string& text,
                                                     const std::vector<std::u16string>& sections) {
    const std::optional<std::vector<std::u16string>> lines = LinesOf(text);
    if (!lines || lines->size() < 2 || (*lines)[0] != u"Windows Registry Editor Version 5.00" ||
        !(*lines)[1].empty()) {
        return std::nullopt;
    }
    std::vector<RegistryTree> trees(sections.size());
    RegistryTree* key = nullptr;
    for (std::size_t index = 2; index < lines->size(); ++index) {
        const std::u16string& line = (*lines)[index];
        if (line.empty()) {
            key = nullptr;
        } else if (key == nullptr) {
            if (line.front() != u'[' || line.back() != u']' || line.size() < 2) {
                return std::nullopt;
            }
            key = AddedKey(trees, sections, line.substr(1, line.size() - 2));
            if (key == nullptr) {
                return std::nullopt;
            }
        } else {
            std::optional<RegistryValueData> value = ValueAt(*lines, index);
            if (!value) {
                return std::nullopt;
            }
            key->values.push_back(*value);
        }
    }
    return key == nullptr ? std::optional<std::vector<RegistryTree>>(trees) : std::nullopt;
}
