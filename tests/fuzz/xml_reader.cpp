#include "xml_reader.h"

#include <cctype>
#include <cstdint>

namespace {

bool XmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    std::optional<XmlElement> Document() {
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        if (text_.compare(0, declaration.size(), declaration) != 0) {
            return std::nullopt;
        }
        at_ = declaration.size();
        SkipSpace();
        std::optional<XmlElement> root = Element();
        SkipSpace();
        if (!root || at_ != text_.size()) {
            return std::nullopt;
        }
        return root;
    }

private:
    // One code point of valid UTF-8 that XML allows, or nothing.
    std::optional<char32_t> CodePoint() {
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        const auto lead = static_cast<std::uint8_t>(text_[at_]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                           : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || at_ + length > text_.size()) {
            return std::nullopt;
        }
        char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int index = 1; index < length; ++index) {
            const auto next = static_cast<std::uint8_t>(text_[at_ + index]);
            if ((next >> 6) != 2) {
                return std::nullopt;
            }
            value = (value << 6) | (next & 0x3F);
        }
        static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || !XmlCharacter(value)) {
            return std::nullopt;
        }
        at_ += length;
        return value;
    }

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n')) {
            ++at_;
        }
    }

    std::string Name() {
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == ':' ||
                text_[at_] == '_' || text_[at_] == '-' || text_[at_] == '.')) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    static void Append(std::u16string& text, char32_t c) {
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }

    bool Reference(std::u16string& value) {
        const std::size_t end = text_.find(';', at_);
        if (end == std::string::npos) {
            return false;
        }
        const std::string name = text_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        static const std::pair<const char*, char16_t> named[] = {
            {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}};
        for (const auto& [entity, character] : named) {
            if (name == entity) {
                value += character;
                return true;
            }
        }
        const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
        if (name.size() < 2 || name[0] != '#' || name.size() > 9) {
            return false;
        }
        char32_t code = 0;
        for (std::size_t index = hex ? 2 : 1; index < name.size(); ++index) {
            const char digit = name[index];
            const bool decimal = digit >= '0' && digit <= '9';
            const bool letter = hex && ((digit >= 'a' && digit <= 'f') || (digit >= 'A' && digit <= 'F'));
            if (!decimal && !letter) {
                return false;
            }
            code = code * (hex ? 16 : 10) +
                   (decimal ? digit - '0' : (digit | 0x20) - 'a' + 10);
        }
        if (!XmlCharacter(code)) {
            return false;
        }
        Append(value, code);
        return true;
    }

    std::optional<std::u16string> AttributeValue() {
        if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
            return std::nullopt;
        }
        const char quote = text_[at_++];
        std::u16string value;
        while (at_ < text_.size() && text_[at_] != quote) {
            if (text_[at_] == '<') {
                return std::nullopt;
            }
            if (text_[at_] == '&') {
                if (!Reference(value)) {
                    return std::nullopt;
                }
                continue;
            }
            const std::optional<char32_t> c = CodePoint();
            if (!c) {
                return std::nullopt;
            }
            Append(value, *c == '\t' || *c == '\n' || *c == '\r' ? U' ' : *c);
        }
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        ++at_;
        return value;
    }

    bool Attributes(XmlElement& element) {
        for (;;) {
            const std::size_t before = at_;
            SkipSpace();
            if (at_ < text_.size() && (text_[at_] == '>' || text_[at_] == '/')) {
                return true;
            }
            if (at_ == before) {
                return false;
            }
            std::string name = Name();
            if (name.empty() || at_ >= text_.size() || text_[at_++] != '=') {
                return false;
            }
            std::optional<std::u16string> value = AttributeValue();
            if (!value || element.Attribute(name) != nullptr) {
                return false;
            }
            element.attributes.emplace_back(std::move(name), std::move(*value));
        }
    }

    // A comment holds characters XML allows but not "--", and does not end in "-".
    bool Comment() {
        at_ += 4;
        while (at_ < text_.size() && text_.compare(at_, 2, "--") != 0) {
            if (!CodePoint()) {
                return false;
            }
        }
        if (text_.compare(at_, 3, "-->") != 0 || text_[at_ - 1] == '-') {
            return false;
        }
        at_ += 3;
        return true;
    }

    std::optional<XmlElement> Element(int depth = 0) {
        if (depth > 64 || at_ >= text_.size() || text_[at_] != '<') {
            return std::nullopt;
        }
        ++at_;
        XmlElement element;
        element.name = Name();
        if (element.name.empty() || !Attributes(element)) {
            return std::nullopt;
        }
        if (text_.compare(at_, 2, "/>") == 0) {
            at_ += 2;
            return element;
        }
        ++at_;
        for (;;) {
            SkipSpace();
            if (text_.compare(at_, 4, "<!--") == 0) {
                if (!Comment()) {
                    return std::nullopt;
                }
                continue;
            }
            if (text_.compare(at_, 2, "</") == 0) {
                at_ += 2;
                if (Name() != element.name) {
                    return std::nullopt;
                }
                SkipSpace();
                if (at_ >= text_.size() || text_[at_++] != '>') {
                    return std::nullopt;
                }
                return element;
            }
            std::optional<XmlElement> child = Element(depth + 1);
            if (!child) {
                return std::nullopt;
            }
            element.children.push_back(std::move(*child));
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

const std::u16string* XmlElement::Attribute(const std::string& attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<XmlElement> ReadXml(const std::string& document) { return Reader(document).Document(); }
