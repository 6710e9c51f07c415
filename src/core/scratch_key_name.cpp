#include "core/scratch_key_name.h"

namespace {

const std::wstring Prefix = L"comenrol scratch ";

}  // namespace

std::wstring ScratchKeyName(const RunIdentity& owner) {
    return Prefix + RunIdentityText(owner, L' ');
}

std::optional<RunIdentity> ScratchKeyOwnerOf(const std::wstring& name) {
    if (name.compare(0, Prefix.size(), Prefix) != 0) {
        return std::nullopt;
    }
    return RunIdentityOf(name.substr(Prefix.size()), L' ');
}
