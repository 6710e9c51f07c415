#pragma once

// A file's bytes for the pure readers of them (the PE image, its version resource): read whole,
// or mapped, for a reader that needs only some of them.

#include "platform/unique_handle.h"

#include <optional>
#include <string>
#include <string_view>

// The bytes of the file at path (UTF-8); nothing when it cannot be read, or when it is larger
// than any DLL a server ships with.
std::optional<std::string> ReadFileBytes(const std::string& path);

// The file at path mapped for reading while this lives: only the pages a reader touches are read,
// so that a version resource costs a few pages of a DLL of megabytes, not the whole file.
class MappedFile {
public:
    explicit MappedFile(const std::wstring& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Empty when the file cannot be mapped, an empty file among them.
    std::string_view Bytes() const { return {view_, size_}; }

private:
    UniqueHandle file_;
    UniqueHandle mapping_;
    const char* view_ = nullptr;
    std::size_t size_ = 0;
};
