#include "core/message_inserts.h"

namespace {

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

}  // namespace

std::string WithFirstInsertFilled(const std::string& text, const std::string& firstInsert) {
    std::string filled;
    std::size_t index = 0;
    while (index < text.size()) {
        if (text[index] != '%' || index + 1 == text.size()) {
            filled += text[index++];
        } else if (text[index + 1] == '1' &&
                   (index + 2 == text.size() || !IsDigit(text[index + 2]))) {
            filled += firstInsert;
            index += 2;
        } else {
            // The percent and the character after it, so that %%1 is not read as an insert.
            filled.append(text, index, 2);
            index += 2;
        }
    }
    return filled;
}
