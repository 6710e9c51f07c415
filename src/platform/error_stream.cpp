#include "platform/error_stream.h"

#include "core/message_inserts.h"

namespace {

// A line is converted and written in pieces of this many ANSI bytes, so a line of any length
// needs no memory beyond the stack.
constexpr std::size_t PieceCapacity = 256;

void WriteAll(HANDLE handle, const char* bytes, std::size_t count) noexcept {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return;
        }
        bytes += written;
        count -= written;
    }
}

// The longest start of text, at most PieceCapacity bytes, that ends on a character boundary
// of the ANSI code page, so no double-byte character is split between two conversions.
std::size_t PieceLength(const char* text, std::size_t length) noexcept {
    if (length <= PieceCapacity) {
        return length;
    }
    std::size_t piece = 0;
    for (;;) {
        std::size_t character = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[piece])) ? 2 : 1;
        if (piece + character > PieceCapacity) {
            return piece > 0 ? piece : PieceCapacity;
        }
        piece += character;
    }
}

// A console shows the OEM code page; the tool's own text is in the ANSI one. When the
// conversion fails, the ANSI bytes go out as they are.
void WriteInOemCodePage(HANDLE handle, const char* text, std::size_t length) noexcept {
    wchar_t wide[PieceCapacity];
    char oem[2 * PieceCapacity];
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide,
                                         static_cast<int>(PieceCapacity));
    int oemLength = wideLength > 0 ? WideCharToMultiByte(CP_OEMCP, 0, wide, wideLength, oem,
                                                         sizeof oem, nullptr, nullptr)
                                   : 0;
    if (oemLength > 0) {
        WriteAll(handle, oem, static_cast<std::size_t>(oemLength));
    } else {
        WriteAll(handle, text, length);
    }
}

}  // namespace

void WriteErrorLine(const char* text, std::size_t length) noexcept {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    while (length > 0) {
        std::size_t piece = PieceLength(text, length);
        WriteInOemCodePage(error, text, piece);
        text += piece;
        length -= piece;
    }
    WriteAll(error, "\r\n", 2);
}

void WriteErrorLine(const std::string& text) { WriteErrorLine(text.data(), text.size()); }

std::string SystemMessage(DWORD code, const std::string& firstInsert) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    return WithFirstInsertFilled(std::string(text, length), firstInsert);
}

std::string SystemErrorText(DWORD error, const std::string& firstInsert) {
    std::string text = SystemMessage(error, firstInsert);
    std::string number = "error " + std::to_string(error);
    return text.empty() ? number : text + " (" + number + ")";
}
