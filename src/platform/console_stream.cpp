#include "platform/console_stream.h"

#include "core/message_inserts.h"
#include "platform/error_stream.h"
#include "platform/output_text.h"

#include <cstring>

ConsoleTextStream::ConsoleTextStream(HandleSource source) : source_(source) {}

void ConsoleTextStream::Open() {
    // Taken only when a line is due, so a tool started without standard output runs as long
    // as it has nothing to say.
    handle_ = source_();
    characterDevice_ = GetFileType(handle_) == FILE_TYPE_CHAR;
    console_ = IsConsole(handle_);
    opened_ = true;
}

void ConsoleTextStream::WriteLine(const std::string& text) {
    if (Failed()) {
        return;
    }
    if (!opened_) {
        Open();
    }
    if (console_ && !FitsOemCodePage(text.data(), text.size())) {
        if (!Flush() || !WriteText(handle_, text.data(), text.size())) {
            Fail(__builtin_return_address(0));
            return;
        }
    } else {
        TextPiece piece;
        for (std::size_t done = 0; done < text.size();) {
            done += ConvertPiece(text.data() + done, text.size() - done, piece);
            Put(piece.oem, static_cast<std::size_t>(piece.oemLength));
        }
    }
    Put("\r\n", 2);
    if (characterDevice_) {
        Flush();
    }
}

void ConsoleTextStream::Put(const char* bytes, std::size_t count) {
    while (count > 0) {
        if (used_ == BufferSize) {
            Flush();
        }
        std::size_t taken = count < BufferSize - used_ ? count : BufferSize - used_;
        std::memcpy(buffer_ + used_, bytes, taken);
        used_ += taken;
        bytes += taken;
        count -= taken;
    }
}

bool ConsoleTextStream::Flush() {
    if (failed_) {
        // Nothing after a failed write, so the output never has a gap in it.
        used_ = 0;
        return false;
    }
    std::size_t written = 0;
    while (written < used_) {
        DWORD done = 0;
        if (!WriteFile(handle_, buffer_ + written, static_cast<DWORD>(used_ - written), &done,
                       nullptr) ||
            done == 0) {
            used_ = 0;
            Fail(__builtin_return_address(0));
            return false;
        }
        written += done;
    }
    used_ = 0;
    return true;
}

void ConsoleTextStream::Fail(const void* address) {
    if (!failed_) {
        failed_ = true;
        failureError_ = GetLastError();
        failureAddress_ = address;
    }
}

std::string ConsoleTextStream::FailureMessage() const {
    std::string message = "Standard output cannot be written";
    std::string reason = SystemMessage(failureError_, UnnamedFileInsert);
    if (!reason.empty()) {
        message += ": " + reason;
    }
    return message;
}

ConsoleTextStream& StandardOutput() {
    static ConsoleTextStream stream([] { return GetStdHandle(STD_OUTPUT_HANDLE); });
    return stream;
}
