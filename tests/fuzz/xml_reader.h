#pragma once

// A small XML 1.0 reader of the fuzz test's own, written apart from the WiX writer. It accepts
// the part of XML such a source uses, and only when well-formed: the declaration, one root,
// matched tags, quoted attributes, known references, comments, valid UTF-8 of characters XML
// allows, and no text but white space between tags. It gives the elements with attribute values
// as an XML processor reports them, literal tabs and line ends normalised to spaces.

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::u16string>> attributes;
    std::vector<XmlElement> children;

    const std::u16string* Attribute(const std::string& attributeName) const;
};

// The root element, or nothing when the document is not well-formed.
std::optional<XmlElement> ReadXml(const std::string& document);
