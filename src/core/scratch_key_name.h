#pragma once

// The name of a run's scratch key under HKCU\Software: it says which run made it, by process id
// and the process's start time, so that a later run can tell the keys of runs that ended. Pure.

#include <cstdint>
#include <optional>
#include <string>

struct ScratchKeyOwner {
    std::uint32_t processId = 0;
    // The process's creation time as Windows gives it; absent when a name gives the process id
    // alone, which cannot tell a live run's key from that of an ended run whose id came back.
    std::optional<std::uint64_t> startTime;
};

// comenrol scratch <process id> <start time>, both in decimal.
std::wstring ScratchKeyName(const ScratchKeyOwner& owner);

// The run a key name says made it, or nothing when the name is no scratch key's.
std::optional<ScratchKeyOwner> ScratchKeyOwnerOf(const std::wstring& name);
