// Properties of the argument splitter on any command line, in a single-byte code page and in
// one with the lead bytes of code page 932, and of the wide splitter on the same bytes read as
// UTF-16: its own round trip, and that every line a code page holds splits wide as it splits in
// that code page.

#include "core/argument_splitter.h"
#include "stepped_splitter.h"
#include "core/utf8_text.h"
#include "property_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* NextSingleByteCharacter(const char* position) {
    return *position == '\0' ? position : position + 1;
}

bool IsLeadByteOf932(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

const char* NextCharacterOf932(const char* position) {
    if (*position == '\0') {
        return position;
    }
    return IsLeadByteOf932(static_cast<unsigned char>(*position)) && position[1] != '\0'
               ? position + 2
               : position + 1;
}

// The line in a buffer of exactly its size, so that a read past the terminating zero is caught.
class ExactLine {
public:
    explicit ExactLine(const std::string& text) : bytes(new char[text.size() + 1]) {
        std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
    }
    const char* Get() const { return bytes.get(); }

private:
    std::unique_ptr<char[]> bytes;
};

// The arguments after the program name, checked to end where the count says.
std::vector<std::string> Pieces(const std::string& text, CharacterStepper step) {
    const ExactLine line(text);
    const int count = ArgumentCount(line.Get(), step);
    std::vector<std::string> pieces;
    for (int index = 1; index <= count; ++index) {
        pieces.push_back(ArgumentAt(line.Get(), index, step));
        Check(!pieces.back().empty(), "every argument up to the count is non-empty");
    }
    Check(ArgumentAt(line.Get(), count + 1, step).empty(), "the argument after the count is empty");
    const char* rest = AfterProgramName(line.Get(), step);
    Check(rest >= line.Get() && rest <= line.Get() + text.size(),
          "the program name ends inside the line");
    return pieces;
}

void CheckSingleByteCodePage(const std::string& text) {
    const std::vector<std::string> pieces = Pieces(text, NextSingleByteCharacter);
    std::string quoted = "program";
    for (const std::string& piece : pieces) {
        Check(piece.find('"') == std::string::npos, "no argument holds a quote");
        quoted += " \"" + piece + "\"";
    }
    Check(Pieces(quoted, NextSingleByteCharacter) == pieces,
          "quoted arguments split into the same arguments");
}

// Second bytes replaced by a byte that is neither quote nor separator must change no cut: the
// pieces keep their number and lengths and differ only at those bytes.
void CheckDoubleByteCodePage(const std::string& text) {
    std::string plainSecondBytes = text;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (IsLeadByteOf932(static_cast<unsigned char>(text[index])) && index + 1 < text.size()) {
            plainSecondBytes[++index] = 'x';
        }
    }
    const std::vector<std::string> pieces = Pieces(text, NextCharacterOf932);
    const std::vector<std::string> plainPieces = Pieces(plainSecondBytes, NextCharacterOf932);
    Check(pieces.size() == plainPieces.size(), "second bytes change no argument count");
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        Check(plainPieces[piece].find('"') == std::string::npos,
              "no argument holds a quote outside a double-byte character");
        Check(pieces[piece].size() == plainPieces[piece].size(),
              "second bytes change no argument length");
        for (std::size_t index = 0; index < pieces[piece].size(); ++index) {
            Check(pieces[piece][index] == plainPieces[piece][index] ||
                      plainPieces[piece][index] == 'x',
                  "second bytes change only themselves");
        }
    }
}

// The wide line in a buffer of exactly its size.
class ExactWideLine {
public:
    explicit ExactWideLine(const std::u16string& text) : units(new char16_t[text.size() + 1]) {
        std::memcpy(units.get(), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    const char16_t* Get() const { return units.get(); }

private:
    std::unique_ptr<char16_t[]> units;
};

std::vector<std::u16string> WidePieces(const std::u16string& text) {
    const ExactWideLine line(text);
    const int count = ArgumentCount(line.Get());
    std::vector<std::u16string> pieces;
    for (int index = 1; index <= count; ++index) {
        pieces.push_back(ArgumentAt(line.Get(), index));
        Check(!pieces.back().empty(), "every wide argument up to the count is non-empty");
    }
    Check(ArgumentAt(line.Get(), count + 1).empty(), "the wide argument after the count is empty");
    const char16_t* rest = AfterProgramName(line.Get());
    Check(rest >= line.Get() && rest <= line.Get() + text.size(),
          "the wide program name ends inside the line");
    Check(SplitArguments(line.Get()) == pieces, "one pass cuts the arguments the count gives");
    return pieces;
}

void CheckWideLine(const std::u16string& text) {
    const std::vector<std::u16string> pieces = WidePieces(text);
    std::u16string quoted = u"program";
    for (const std::u16string& piece : pieces) {
        Check(piece.find(u'"') == std::u16string::npos, "no wide argument holds a quote");
        Check(Utf16FromUtf8(Utf8FromUtf16(piece)) == piece,
              "a wide argument comes back from its UTF-8 form unchanged");
        quoted += u" \"" + piece + u"\"";
    }
    Check(WidePieces(quoted) == pieces, "quoted wide arguments split into the same arguments");
}

// Stand-ins for a code page's conversion to UTF-16, each character to one code unit as the real
// ones do for these: ASCII stays, other characters become code units above ASCII, as in every
// ANSI code page.
std::u16string WidenedSingleByte(const std::string& text) {
    std::u16string wide;
    for (unsigned char byte : text) {
        wide += static_cast<char16_t>(byte);
    }
    return wide;
}

std::u16string WidenedFrom932(const std::string& text) {
    std::u16string wide;
    for (const char* position = text.c_str(); *position != '\0';) {
        const char* next = NextCharacterOf932(position);
        const auto first = static_cast<unsigned char>(position[0]);
        if (next - position == 2) {
            wide += static_cast<char16_t>(first << 8 | static_cast<unsigned char>(position[1]));
        } else {
            wide += static_cast<char16_t>(first < 0x80 ? first : 0xFF00 | first);
        }
        position = next;
    }
    return wide;
}

void CheckSplitsAsTheCodePage(const std::string& text, CharacterStepper step,
                              std::u16string (*widen)(const std::string&)) {
    std::vector<std::u16string> widenedPieces;
    for (const std::string& piece : Pieces(text, step)) {
        widenedPieces.push_back(widen(piece));
    }
    Check(WidePieces(widen(text)) == widenedPieces,
          "a line the code page holds splits wide as it splits in the code page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A command line ends at its first zero.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    CheckSingleByteCodePage(text);
    CheckDoubleByteCodePage(text);
    // A lead byte right before the terminating zero, wherever the line left off.
    CheckDoubleByteCodePage(text + '\x81');
    CheckSplitsAsTheCodePage(text, NextSingleByteCharacter, WidenedSingleByte);
    CheckSplitsAsTheCodePage(text, NextCharacterOf932, WidenedFrom932);
    CheckSplitsAsTheCodePage(text + '\x81', NextCharacterOf932, WidenedFrom932);
    // The same bytes as UTF-16LE code units, up to the first zero unit.
    std::u16string wide;
    for (std::size_t index = 0; index + 1 < size; index += 2) {
        const char16_t unit = static_cast<char16_t>(data[index] | data[index + 1] << 8);
        if (unit == 0) {
            break;
        }
        wide += unit;
    }
    CheckWideLine(wide);
    return 0;
}
