#include "core/temporary_file_name.h"

namespace {

const std::wstring Mark = L".comenrol-";

}  // namespace

std::wstring TemporaryFileName(const std::wstring& fileName, const RunIdentity& run) {
    return fileName + Mark + RunIdentityText(run, L'-');
}

std::wstring TemporaryFilesPattern(const std::wstring& fileName) { return fileName + Mark + L'*'; }

std::optional<RunIdentity> TemporaryFileOwnerOf(const std::wstring& afterFileName) {
    if (afterFileName.compare(0, Mark.size(), Mark) != 0) {
        return std::nullopt;
    }
    return RunIdentityOf(afterFileName.substr(Mark.size()), L'-');
}
