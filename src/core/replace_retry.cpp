#include "core/replace_retry.h"

#include <algorithm>

namespace {

constexpr std::uint32_t LongestWait = 50;

}  // namespace

std::optional<std::uint32_t> ReplaceRetryWait(std::uint32_t tries, std::uint64_t elapsed) {
    if (tries == 0 || elapsed >= ReplaceRetryLimitMilliseconds) {
        return std::nullopt;
    }
    const std::uint32_t grown = tries > 6 ? LongestWait : std::min(LongestWait, 1u << (tries - 1));
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(grown, ReplaceRetryLimitMilliseconds - elapsed));
}
