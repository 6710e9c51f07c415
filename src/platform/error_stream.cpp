#include "platform/error_stream.h"

#include "core/message_inserts.h"
#include "platform/output_text.h"
#include "platform/wide_text.h"

#include <cstdio>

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
    // Some of the system's texts run over several lines; a line of the tool's holds them as one.
    std::wstring joined;
    for (DWORD index = 0; index < length; ++index) {
        const bool lineEnd = text[index] == L'\r' || text[index] == L'\n';
        if (!lineEnd) {
            joined += text[index];
        } else if (!joined.empty() && joined.back() != L' ') {
            joined += L' ';
        }
    }
    return WithFirstInsertFilled(Utf8FromWide(joined), firstInsert);
}

namespace {

std::string WithErrorNumber(const std::string& text, DWORD error) {
    const std::string number = "error " + std::to_string(error);
    return text.empty() ? number : text + " (" + number + ")";
}

}  // namespace

std::string SystemCodeText(const SystemCode& code) {
    const std::string insert = code.insert.value_or(UnnamedFileInsert);
    switch (code.kind) {
    case SystemCode::Kind::Error:
        return WithErrorNumber(code.cause.empty() ? SystemMessage(code.value, insert) : code.cause,
                               code.value);
    case SystemCode::Kind::Status:
        break;
    }
    return StatusText(static_cast<HRESULT>(code.value));
}

std::string SystemErrorText(DWORD error, const std::string& firstInsert) {
    return WithErrorNumber(SystemMessage(error, firstInsert), error);
}

std::string StatusText(HRESULT status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
    // A status says nothing of the file it met.
    std::string text = SystemMessage(static_cast<DWORD>(status), UnnamedFileInsert);
    if (text.empty() && HRESULT_FACILITY(status) == FACILITY_WIN32) {
        text = SystemMessage(HRESULT_CODE(status), UnnamedFileInsert);
    }
    return text.empty() ? std::string(number) : number + (": " + text);
}
