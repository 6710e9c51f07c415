// Properties of the argument splitter on any command line, in a single-byte code page and in
// one with the lead bytes of code page 932.

#include "core/argument_splitter.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A command line ends at its first zero.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    CheckSingleByteCodePage(text);
    CheckDoubleByteCodePage(text);
    // A lead byte right before the terminating zero, wherever the line left off.
    CheckDoubleByteCodePage(text + '\x81');
    return 0;
}
