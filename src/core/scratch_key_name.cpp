#include "core/scratch_key_name.h"

#include <limits>

namespace {

const std::wstring Prefix = L"comenrol scratch ";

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

std::wstring ScratchKeyName(const ScratchKeyOwner& owner) {
    std::wstring name = Prefix + std::to_wstring(owner.processId);
    if (owner.startTime) {
        name += L' ' + std::to_wstring(*owner.startTime);
    }
    return name;
}

std::optional<ScratchKeyOwner> ScratchKeyOwnerOf(const std::wstring& name) {
    if (name.compare(0, Prefix.size(), Prefix) != 0) {
        return std::nullopt;
    }
    const std::wstring rest = name.substr(Prefix.size());
    const std::size_t space = rest.find(L' ');
    const std::optional<std::uint64_t> processId =
        NumberOf(rest.substr(0, space), std::numeric_limits<std::uint32_t>::max());
    if (!processId) {
        return std::nullopt;
    }
    ScratchKeyOwner owner;
    owner.processId = static_cast<std::uint32_t>(*processId);
    if (space != std::wstring::npos) {
        owner.startTime =
            NumberOf(rest.substr(space + 1), std::numeric_limits<std::uint64_t>::max());
        if (!owner.startTime) {
            return std::nullopt;
        }
    }
    return owner;
}
