#pragma once

#include <string>

// A fresh directory under the system's temporary directory, removed with its files at the end.
// The name may contain spaces, to test paths that need quoting.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& namePrefix);
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    // Full path, without a trailing backslash.
    const std::string& Path() const { return path_; }
    std::string PathOf(const std::string& fileName) const { return path_ + "\\" + fileName; }

private:
    std::string path_;
};
