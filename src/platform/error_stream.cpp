#include "platform/error_stream.h"

#include "core/message_inserts.h"
#include "platform/output_text.h"
#include "platform/wide_text.h"

void WriteErrorLine(const char* text, std::size_t length) noexcept {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    // Nothing to do about a failed write: there is nowhere left to report it.
    if (WriteText(error, text, length)) {
        WriteAll(error, "\r\n", 2);
    }
}

void WriteErrorLine(const std::string& text) { WriteErrorLine(text.data(), text.size()); }

std::string SystemMessage(DWORD code, const std::string& firstInsert) {
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text / sizeof *text, nullptr);
    while (length > 0 &&
           (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
        --length;
    }
    return WithFirstInsertFilled(Utf8FromWide(std::wstring(text, length)), firstInsert);
}

std::string SystemErrorText(DWORD error, const std::string& firstInsert) {
    std::string text = SystemMessage(error, firstInsert);
    std::string number = "error " + std::to_string(error);
    return text.empty() ? number : text + " (" + number + ")";
}
