#pragma once

// The one insert this tool can fill in a system text, which it loads with the inserts left
// as they stand. Pure.

#include <string>

// text with every %1 replaced by firstInsert. Other inserts (%2, %10, ...) and an escaped %%
// stay as they stand, since nobody supplies them.
std::string WithFirstInsertFilled(const std::string& text, const std::string& firstInsert);

// What fills %1 in a line that names no file: the text still reads as a sentence ("Bad EXE
// format for a file."), where leaving the insert out would not.
inline constexpr char UnnamedFileInsert[] = "a file";
