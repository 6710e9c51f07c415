#pragma once

// Text inside an XML 1.0 document: which characters it can hold at all, and an attribute value
// escaped so that a parser reads back exactly the text given. Pure.

#include <string>

// Whether every character is one XML 1.0 allows (tab, line feed, carriage return, and from
// U+0020 on, without U+FFFE, U+FFFF and halves of surrogate pairs).
bool XmlCanHold(const std::u16string& text);

// The value, UTF-8, for an attribute in double quotes: markup characters and the white space
// that a parser would otherwise normalise to a space go as references. The text must be one
// XmlCanHold accepts.
std::string XmlAttributeValue(const std::u16string& text);
