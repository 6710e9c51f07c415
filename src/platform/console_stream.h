#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Standard output as a text stream of lines of UTF-8 text, written by the rule of
// platform/output_text.h: the handle is taken at the first write, lines end in CR LF, and a
// character device gets each line at once while a file or pipe gets the 128-byte buffer when it
// fills and at the end. A write that fails throws a ToolFault.
class ConsoleTextStream {
public:
    using HandleSource = HANDLE (*)();

    explicit ConsoleTextStream(HandleSource source);
    ConsoleTextStream(const ConsoleTextStream&) = delete;
    ConsoleTextStream& operator=(const ConsoleTextStream&) = delete;

    void WriteLine(const std::string& text);
    void Flush();
    // Writes what it can without throwing, for the unhandled-fault path.
    void FlushQuietly() noexcept;

    static constexpr std::size_t BufferSize = 128;

private:
    void Open();
    void Put(const char* bytes, std::size_t count);
    // Empties the buffer, whether or not all of it could be written.
    bool WriteBuffer() noexcept;
    // Throws the ToolFault for the write that has just failed.
    [[noreturn]] void Fail();

    HandleSource source_;
    bool opened_ = false;
    HANDLE handle_ = nullptr;
    bool characterDevice_ = false;
    bool console_ = false;
    char buffer_[BufferSize];
    std::size_t used_ = 0;
};

ConsoleTextStream& StandardOutput();
