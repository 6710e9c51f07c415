/*
 * Turns a captured model into .reg text, then into the bytes to store. RegFileText walks the trees
 * recursively and appends to a single string; each value takes the most readable of three forms:
 * quoted string, dword or hex bytes. Key paths and value names go out unchecked, so a model that
 * FirstRefusal would refuse must not get here.
 */
#include "core/capture/reg_file_writer.h"

#include "core/capture/reg_file_limits.h"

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

// The limit of 8 digits is tested first, since shifting a 32-bit number by 32 is undefined. Zero
// still gives one digit; 0x1F gives "1f".
std::u16string HexNumber(std::uint32_t number) {
    int digits = 1;
    while (digits < 8 && (number >> (4 * digits)) != 0) {
        ++digits;
    }
    return HexDigits(number, digits);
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
        // The extra 1 keeps room for the backslash: a line of 76 characters takes "xx," and ends
        // at 80 with it, one of 77 wraps first. The last byte needs neither comma nor backslash.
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
    // Quoted when the data is exactly the characters and one zero, and a line holds them all.
    if (value.type == RegString && value.text && RegFileCanHoldName(*value.text)) {
        text += name + u"=\"" + Escaped(*value.text) + u"\"" + LineEnd;
    } else if (value.number) {
        text += name + u"=dword:" + HexDigits(*value.number, 8) + LineEnd;
    } else {
        // Also takes strings that quotes cannot hold: a REG_SZ with a line break becomes hex(1):
        // and its raw bytes.
        AppendHexValue(text, name + u"=" + HexPrefix(value.type), value.data);
    }
}

void AppendKey(std::u16string& text, const ModelKey& key) {
    // A Section key gets no header and its values are skipped, but its subkeys are still visited.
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
        // Low byte first, to match the mark FF FE: "[" becomes 5B 00.
        bytes += static_cast<char>(character & 0xFF);
        bytes += static_cast<char>(character >> 8);
    }
    return bytes;
}
