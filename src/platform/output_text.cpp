#include "platform/output_text.h"

#include "core/utf8_text.h"

bool IsConsole(HANDLE handle) noexcept {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

std::size_t ConvertPiece(const char* text, std::size_t length, TextPiece& piece) noexcept {
    const bool utf8CodePage = GetOEMCP() == CP_UTF8;
    // What goes to the OEM code page: a character beyond the basic plane, which no other OEM
    // code page holds, as one character that none holds either, so that it becomes one default
    // character and not two.
    wchar_t oemSource[TextPiece::Capacity];
    std::size_t oemSourceLength = 0;
    std::size_t taken = 0;
    std::size_t units = 0;
    // Room for a surrogate pair is kept at the end, so that none is cut in two.
    while (taken < length && units + 2 <= TextPiece::Capacity) {
        const DecodedCodePoint decoded = DecodeUtf8(text + taken, length - taken);
        if (decoded.value >= 0x10000) {
            const char32_t offset = decoded.value - 0x10000;
            piece.wide[units++] = static_cast<wchar_t>(0xD800 + (offset >> 10));
            piece.wide[units++] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
            if (utf8CodePage) {
                oemSource[oemSourceLength++] = piece.wide[units - 2];
                oemSource[oemSourceLength++] = piece.wide[units - 1];
            } else {
                oemSource[oemSourceLength++] = L'\xFFFD';
            }
        } else {
            piece.wide[units++] = static_cast<wchar_t>(decoded.value);
            oemSource[oemSourceLength++] = piece.wide[units - 1];
        }
        taken += decoded.length;
    }
    piece.wideLength = static_cast<int>(units);
    // A best-fit mapping would turn a name into another name; a character the code page lacks
    // becomes its default character instead. A UTF-8 OEM code page lacks none, and takes neither
    // the flag nor the question.
    BOOL usedDefault = FALSE;
    piece.oemLength =
        oemSourceLength == 0
            ? 0
            : WideCharToMultiByte(CP_OEMCP, utf8CodePage ? 0 : WC_NO_BEST_FIT_CHARS, oemSource,
                                  static_cast<int>(oemSourceLength), piece.oem, sizeof piece.oem,
                                  nullptr, utf8CodePage ? nullptr : &usedDefault);
    piece.lacksCharacters = usedDefault != FALSE;
    return taken;
}

bool FitsOemCodePage(const char* text, std::size_t length) noexcept {
    TextPiece piece;
    while (length > 0) {
        const std::size_t taken = ConvertPiece(text, length, piece);
        if (piece.lacksCharacters) {
            return false;
        }
        text += taken;
        length -= taken;
    }
    return true;
}

bool WriteAll(HANDLE handle, const char* bytes, std::size_t count) noexcept {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

namespace {

bool WriteAllToConsole(HANDLE handle, const wchar_t* text, int count) noexcept {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, text, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return false;
        }
        text += written;
        count -= static_cast<int>(written);
    }
    return true;
}

}  // namespace

bool WriteText(HANDLE handle, const char* text, std::size_t length) noexcept {
    const bool wide = IsConsole(handle) && !FitsOemCodePage(text, length);
    TextPiece piece;
    while (length > 0) {
        const std::size_t taken = ConvertPiece(text, length, piece);
        const bool written =
            wide ? WriteAllToConsole(handle, piece.wide, piece.wideLength)
                 : WriteAll(handle, piece.oem, static_cast<std::size_t>(piece.oemLength));
        if (!written) {
            return false;
        }
        text += taken;
        length -= taken;
    }
    return true;
}
