#include "error_stream.h"

#include <algorithm>
#include <cstring>

void WriteErrorLine(const char* text, std::size_t length) noexcept {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    char line[1024];
    std::size_t kept = std::min(length, sizeof line - 2);
    // A console shows the OEM code page; the tool's own text is in the ANSI one. Converted in
    // place, since the conversion needs memory, which may be what ran out: then the ANSI bytes
    // stay.
    std::memcpy(line, text, kept);
    CharToOemBuffA(line, line, static_cast<DWORD>(kept));
    line[kept] = '\r';
    line[kept + 1] = '\n';
    DWORD written = 0;
    WriteFile(error, line, static_cast<DWORD>(kept + 2), &written, nullptr);
}

void WriteErrorLine(const std::string& text) { WriteErrorLine(text.data(), text.size()); }

std::string SystemMessage(DWORD code) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    return std::string(text, length);
}
