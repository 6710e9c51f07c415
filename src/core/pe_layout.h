#pragma once

// The layout of a PE file that every reader of its tables starts from: the bytes with each read
// checked, the headers, and where an address of the loaded image lies in the file. Pure.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every read is checked against the file; offsets are 64-bit so that no sum of 32-bit fields
// wraps around.
class PeBytes {
public:
    explicit PeBytes(std::string_view file) : file_(file) {}

    std::uint64_t Size() const { return file_.size(); }

    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= file_.size() && size <= file_.size() - offset;
    }

    template <typename Number>
    std::optional<Number> Read(std::uint64_t offset) const {
        if (!Has(offset, sizeof(Number))) {
            return std::nullopt;
        }
        std::uint64_t number = 0;
        for (std::size_t byte = sizeof(Number); byte > 0; --byte) {
            number = number << 8 | static_cast<unsigned char>(file_[offset + byte - 1]);
        }
        return static_cast<Number>(number);
    }

    // A zero-terminated string that ends before limit.
    std::optional<std::string> String(std::uint64_t offset, std::uint64_t limit) const {
        limit = std::min<std::uint64_t>(limit, file_.size());
        if (offset >= limit) {
            return std::nullopt;
        }
        const std::string_view rest = file_.substr(offset, limit - offset);
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(rest.substr(0, end));
    }

private:
    std::string_view file_;
};

struct PeSection {
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Where the bytes of an address of the loaded image lie in the file: the headers as they stand,
// a section's bytes up to its raw size. The end is where the bytes stop being that area's.
struct PePlace {
    std::uint64_t offset;
    std::uint64_t end;
};

struct PeHeaders {
    std::uint16_t machine = 0;
    bool wide = false;
    std::uint64_t headersEnd = 0;  // the headers' size, or the file's when that is smaller
    std::vector<PeSection> sections;
    struct Directory {
        std::uint32_t address = 0;
        std::uint32_t size = 0;
    } exportDirectory, importDirectory, resourceDirectory;

    std::optional<PePlace> Place(std::uint64_t address) const {
        if (address < headersEnd) {
            return PePlace{address, headersEnd};
        }
        for (const PeSection& section : sections) {
            if (address >= section.virtualAddress &&
                address - section.virtualAddress < section.rawSize) {
                const std::uint64_t offset =
                    std::uint64_t{section.rawOffset} + (address - section.virtualAddress);
                return PePlace{offset, std::uint64_t{section.rawOffset} + section.rawSize};
            }
        }
        return std::nullopt;
    }
};

// Where the file header starts, after the DOS header and the PE signature; nothing when the
// bytes are no PE file.
std::optional<std::uint64_t> PeFileHeaderOffset(const PeBytes& bytes);

// The headers, sections and data directories; nothing when any of them lies outside the file.
std::optional<PeHeaders> ReadPeHeaders(const PeBytes& bytes);
