#include "core/run_identity.h"

#include <limits>

namespace {

// The decimal number that makes up the whole of text, or nothing.
std::optional<std::uint64_t> NumberOf(const std::wstring& text, std::uint64_t largest) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == L'0')) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (wchar_t digit : text) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        const std::uint64_t value = static_cast<std::uint64_t>(digit - L'0');
        if (number > (largest - value) / 10) {
            return std::nullopt;
        }
        number = number * 10 + value;
    }
    return number;
}

}  // namespace

std::wstring RunIdentityText(const RunIdentity& run, wchar_t separator) {
    std::wstring text = std::to_wstring(run.processId);
    if (run.startTime) {
        text += separator + std::to_wstring(*run.startTime);
    }
    return text;
}

std::optional<RunIdentity> RunIdentityOf(const std::wstring& text, wchar_t separator) {
    const std::size_t at = text.find(separator);
    const std::optional<std::uint64_t> processId =
        NumberOf(text.substr(0, at), std::numeric_limits<std::uint32_t>::max());
    if (!processId) {
        return std::nullopt;
    }
    RunIdentity run;
    run.processId = static_cast<std::uint32_t>(*processId);
    if (at != std::wstring::npos) {
        run.startTime = NumberOf(text.substr(at + 1), std::numeric_limits<std::uint64_t>::max());
        if (!run.startTime) {
            return std::nullopt;
        }
    }
    return run;
}
