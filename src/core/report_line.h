#pragma once

// A line of the tool's own for standard error, carried up as a value to the one place that
// writes the tool's lines, which puts the tool's prefix before it and the system's text for a
// failed call into it. Pure.

#include <cstdint>
#include <utility>
#include <optional>
#include <string>

// What the system said when one of its calls failed.
struct SystemCode {
    enum class Kind {
        Error,   // a Win32 error: its text and "(error N)", or "error N" alone
        Status,  // an HRESULT: 0x%08X, then ": " and its text when the system has one
    };
    Kind kind = Kind::Error;
    std::uint32_t value = 0;
    // What the system's text names as %1: the file the line is about; none for a line about no
    // file.
    std::optional<std::string> insert;
    // For an error: what the tool found out itself, given instead of the system's text.
    std::string cause;
};

struct ReportLine {
    std::string text;  // UTF-8, without the tool's prefix: what failed, or what happened
    std::optional<SystemCode> code;
    std::string after;  // after the system's text
};

// "cannot <step>: " and the system's text for error.
inline ReportLine CannotLine(const std::string& step, std::uint32_t error,
                             std::optional<std::string> insert = std::nullopt) {
    return ReportLine{"cannot " + step + ": ", SystemCode{SystemCode::Kind::Error, error, std::move(insert), {}},
                      {}};
}
