#include "core/capture/reg_file_writer.h"

namespace {

constexpr std::size_t LineLimit = 80;
const std::u16string LineEnd = u"\r\n";

std::u16string Escaped(const std::u16string& text) {
    std::u16string escaped;
    for (char16_t character : text) {
        if (character == u'\\' || character == u'"') {
            escaped += u'\\';
        }
        escaped += character;
    }
    return escaped;
}

std::u16string HexDigits(std::uint32_t number, int digits) {
    static const char16_t hex[] = u"0123456789abcdef";
    std::u16string text(static_cast<std::size_t>(digits), u'0');
    for (int position = digits - 1; position >= 0; --position) {
        text[static_cast<std::size_t>(position)] = hex[number & 0xF];
        number >>= 4;
    }
    return text;
}

std::u16string HexNumber(std::uint32_t number) {
    int digits = 1;
    while (digits < 8 && (number >> (4 * digits)) != 0) {
        ++digits;
    }
    return HexDigits(number, digits);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The characters of a REG_SZ when its data is exactly they and one terminating zero, none of
// them a control character that a line of the file cannot hold nor half of a surrogate pair,
// which UTF-16 cannot hold; otherwise it goes as hex.
bool AsQuotedString(const std::vector<std::uint8_t>& data, std::u16string& text) {
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 ||
        data[data.size() - 2] != 0) {
        return false;
    }
    text.clear();
    for (std::size_t index = 0; index + 2 < data.size(); index += 2) {
        const auto character = static_cast<char16_t>(data[index] | (data[index + 1] << 8));
        if (character < 0x20) {
            return false;
        }
        text += character;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (IsHighSurrogate(text[index]) && index + 1 < text.size() &&
            IsLowSurrogate(text[index + 1])) {
            ++index;
        } else if (IsHighSurrogate(text[index]) || IsLowSurrogate(text[index])) {
            return false;
        }
    }
    return true;
}

std::u16string HexPrefix(std::uint32_t type) {
    switch (type) {
    case RegBinary:
        return u"hex:";
    default:
        return u"hex(" + HexNumber(type) + u"):";
    }
}

// Bytes as xx,xx,... wrapped with a backslash before a line would grow past the limit.
void AppendHexValue(std::u16string& text, std::u16string line,
                    const std::vector<std::uint8_t>& data) {
    for (std::size_t index = 0; index < data.size(); ++index) {
        const bool last = index + 1 == data.size();
        std::u16string byte = HexDigits(data[index], 2) + (last ? u"" : u",");
        if (line.size() + byte.size() + (last ? 0 : 1) > LineLimit) {
            text += line + u"\\" + LineEnd;
            line = u"  ";
        }
        line += byte;
    }
    text += line + LineEnd;
}

void AppendValue(std::u16string& text, const ModelValue& value) {
    const std::u16string name = value.name.empty() ? u"@" : u"\"" + Escaped(value.name) + u"\"";
    std::u16string string;
    if (value.type == RegString && AsQuotedString(value.data, string)) {
        text += name + u"=\"" + Escaped(string) + u"\"" + LineEnd;
    } else if (value.type == RegDword && value.data.size() == 4) {
        const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                     (static_cast<std::uint32_t>(value.data[3]) << 24);
        text += name + u"=dword:" + HexDigits(number, 8) + LineEnd;
    } else {
        AppendHexValue(text, name + u"=" + HexPrefix(value.type), value.data);
    }
}

void AppendKey(std::u16string& text, const ModelKey& key) {
    if (key.role != KeyRole::Section) {
        text += u"[" + key.path + u"]" + LineEnd;
        for (const ModelValue& value : key.values) {
            AppendValue(text, value);
        }
        text += LineEnd;
    }
    for (const ModelKey& subkey : key.subkeys) {
        AppendKey(text, subkey);
    }
}

}  // namespace

std::u16string RegFileText(const CaptureModel& model) {
    std::u16string text = u"Windows Registry Editor Version 5.00" + LineEnd + LineEnd;
    for (const ModelKey& root : model.roots) {
        for (const ModelKey& subkey : root.subkeys) {
            AppendKey(text, subkey);
        }
    }
    return text;
}

std::string RegFileBytes(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t character : text) {
        bytes += static_cast<char>(character & 0xFF);
        bytes += static_cast<char>(character >> 8);
    }
    return bytes;
}
