#pragma once

// Names as Windows compares them without regard to case: the registry's key and value names and
// file paths alike are compared after each UTF-16 unit is upper-cased by one table, which maps
// the letters of Latin, Greek, Cyrillic, Armenian, Georgian, Coptic and Glagolitic, Roman
// numerals, circled and full-width letters, not only A to Z. Pure.

#include <string>

// The unit as Windows' upper-casing table gives it; units without an upper-case form, and
// those the table keeps (the dotless i, the long s, the sharp s), come back unchanged.
char16_t WindowsUpperCase(char16_t unit);

std::u16string WindowsUpperCase(std::u16string text);

// Whether the two names are one to Windows.
bool SameWindowsName(const std::u16string& left, const std::u16string& right);
