#pragma once

// How long a run keeps trying to rename its file over FILE while another process holds FILE
// open: another run that has just renamed its own over it, or a reader. The waits grow, so that
// runs racing for FILE take turns quickly and a FILE held for long costs few tries; the time is
// bounded, so that a FILE that stays held fails in seconds. Pure.

#include <cstdint>
#include <optional>

inline constexpr std::uint32_t ReplaceRetryLimitMilliseconds = 5000;

// The wait before the next try, after `tries` failed ones of which the first was `elapsed`
// milliseconds ago, or nothing when the run is to give up.
std::optional<std::uint32_t> ReplaceRetryWait(std::uint32_t tries, std::uint64_t elapsed);
