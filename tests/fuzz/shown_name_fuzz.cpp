// Properties of the one rule by which lines show names, on any UTF-16 name: nothing a line shows
// by number is left in it, a name with nothing to number comes out as it went in, the UTF-16,
// UTF-8 and bounded forms agree, and the bounded one ends on a whole shown character.

#include "core/shown_name.h"
#include "core/utf8_text.h"
#include "property_check.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

bool HoldsNumbered(const std::string& utf8) {
    for (std::size_t position = 0; position < utf8.size();) {
        const DecodedCodePoint decoded = DecodeUtf8(utf8.data() + position, utf8.size() - position);
        if (ShownByNumber(decoded.value)) {
            return true;
        }
        position += decoded.length;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string name;
    for (std::size_t index = 1; index + 1 < size; index += 2) {
        name += static_cast<char16_t>(data[index] | data[index + 1] << 8);
    }
    const std::u16string shown = ShownName(name);
    const std::string shownUtf8 = Utf8FromUtf16(shown);
    Check(!HoldsNumbered(shownUtf8), "a shown name holds nothing a line shows by number");
    const std::string utf8 = Utf8FromUtf16(name);
    if (!HoldsNumbered(utf8)) {
        Check(shown == name, "a name with nothing to number is shown as it is");
    }
    Check(ShownName(utf8) == shownUtf8, "the UTF-8 form is shown as the UTF-16 form");

    const std::size_t capacity = size == 0 ? 1 : data[0] + 1u;
    std::unique_ptr<char[]> bounded(new char[capacity]);
    const ShownInto into = ShowNameInto(utf8.data(), utf8.size(), bounded.get(), capacity);
    const std::size_t length = into.length;
    Check(length < capacity && bounded[length] == '\0', "the bounded form keeps to its capacity");
    Check(shownUtf8.compare(0, length, bounded.get(), length) == 0,
          "the bounded form is a start of the full one");
    // Each code point is shown on its own, so the bounded form must end between two of them.
    std::size_t shownSoFar = 0;
    std::size_t position = 0;
    while (position < utf8.size()) {
        const DecodedCodePoint decoded = DecodeUtf8(utf8.data() + position, utf8.size() - position);
        const std::size_t piece = ShownName(utf8.substr(position, decoded.length)).size();
        if (shownSoFar + piece > length) {
            Check(shownSoFar == length, "the bounded form ends on a whole shown character");
            Check(piece > capacity - 1 - length, "the bounded form stops only for want of room");
            break;
        }
        shownSoFar += piece;
        position += decoded.length;
    }
    Check(into.whole == (position == utf8.size()), "the bounded form says whether it is whole");
    if (into.whole) {
        Check(shownSoFar == length, "the bounded form is the whole one when that fits");
    }
    return 0;
}
