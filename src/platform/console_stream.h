#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Standard output as a text stream of lines of UTF-8 text, written by the rule of
// platform/output_text.h: the handle is taken at the first write, lines end in CR LF, and a
// character device gets each line at once while a file or pipe gets the 128-byte buffer when it
// fills and at the end. A write that fails becomes the stream's failure: the lines after it are
// dropped, and the program's end reports it (guard/unhandled_fault.h).
class ConsoleTextStream {
public:
    using HandleSource = HANDLE (*)();

    explicit ConsoleTextStream(HandleSource source);
    ConsoleTextStream(const ConsoleTextStream&) = delete;
    ConsoleTextStream& operator=(const ConsoleTextStream&) = delete;

    void WriteLine(const std::string& text);
    // Writes what the buffer holds; false once any write has failed. Allocates nothing, so the
    // report of memory exhaustion can flush.
    bool Flush();
    bool Failed() const { return failed_; }
    // The report's message for the first write that failed, and where in the tool it was asked.
    std::string FailureMessage() const;
    const void* FailureAddress() const { return failureAddress_; }

    static constexpr std::size_t BufferSize = 128;

private:
    void Open();
    void Put(const char* bytes, std::size_t count);
    // Keeps the failure of the write that has just failed, unless one is kept already.
    void Fail(const void* address);

    HandleSource source_;
    bool opened_ = false;
    HANDLE handle_ = nullptr;
    bool characterDevice_ = false;
    bool console_ = false;
    char buffer_[BufferSize];
    std::size_t used_ = 0;
    bool failed_ = false;
    DWORD failureError_ = ERROR_SUCCESS;
    const void* failureAddress_ = nullptr;
};

ConsoleTextStream& StandardOutput();
