#include "core/capture/xml_text.h"

#include "core/utf8_text.h"

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool XmlCanHold(const std::u16string& text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        if (IsHighSurrogate(unit) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
            ++index;
        } else if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') ||
                   IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit == 0xFFFE ||
                   unit == 0xFFFF) {
            return false;
        }
    }
    return true;
}

std::string XmlAttributeValue(const std::u16string& text) {
    std::u16string escaped;
    for (char16_t unit : text) {
        switch (unit) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\t':
            escaped += u"&#9;";
            break;
        case u'\n':
            escaped += u"&#10;";
            break;
        case u'\r':
            escaped += u"&#13;";
            break;
        default:
            escaped += unit;
        }
    }
    return Utf8FromUtf16(escaped);
}
