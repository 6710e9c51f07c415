#pragma once

// Cuts a command line into arguments by this tool's rules: quotes group, nothing escapes, and an
// empty argument ends the list. Pure. The rules are one body for any kind of text, with the
// step to the next character passed in, so that the tests can hold a code page's text to the
// same rules as the wide text the tool reads.

#include <string>
#include <type_traits>
#include <vector>

template <typename Character>
bool IsArgumentSeparator(Character character) {
    // Unsigned, so that a high byte of a code page is never taken for a control character.
    const auto unit = static_cast<std::make_unsigned_t<Character>>(character);
    return unit >= 0x01 && unit <= 0x20;
}

// Cuts one argument starting at position into argument; gives where the next one starts. step
// goes to the next character, never past the terminating zero.
template <typename Character, typename Stepper>
const Character* CutArgument(const Character* position, std::basic_string<Character>& argument,
                             Stepper step) {
    argument.clear();
    for (;;) {
        while (IsArgumentSeparator(*position)) {
            position = step(position);
        }
        if (position[0] == '"' && position[1] == '"') {
            position += 2;
            continue;
        }
        break;
    }
    bool quoted = false;
    while (*position != '\0') {
        if (!quoted && IsArgumentSeparator(*position)) {
            break;
        }
        const Character* next = step(position);
        if (*position == '"') {
            quoted = !quoted;
        } else {
            for (const Character* unit = position; unit != next; ++unit) {
                argument.push_back(*unit);
            }
        }
        position = next;
    }
    return position;
}

// On UTF-16 text the quote and the separators are single code units, and no surrogate is one of
// them, so every code unit is a character of its own to the splitter.

// The arguments after the program name, in one pass.
std::vector<std::u16string> SplitArguments(const char16_t* commandLine);
// Where the program name, as the splitter cuts it, ends: the rest holds the arguments untouched.
const char16_t* AfterProgramName(const char16_t* commandLine);
