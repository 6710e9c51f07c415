#pragma once

// Which run of the tool made something it leaves behind while it works (a scratch key, a
// temporary file), written into that thing's name, so that a later run can tell what an ended
// run left from what a live one still uses. Pure.

#include <cstdint>
#include <optional>
#include <string>

struct RunIdentity {
    std::uint32_t processId = 0;
    // The process's creation time as Windows gives it; absent in the names of earlier versions,
    // which gave the process id alone and so cannot tell a live run from an ended one whose id
    // came back.
    std::optional<std::uint64_t> startTime;
};

// <process id><separator><start time>, both in decimal.
std::wstring RunIdentityText(const RunIdentity& run, wchar_t separator);

// The run that the whole of text names, or nothing: no sign, no leading zero, nothing around.
std::optional<RunIdentity> RunIdentityOf(const std::wstring& text, wchar_t separator);
