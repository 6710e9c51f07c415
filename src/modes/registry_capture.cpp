#include "modes/registry_capture.h"

#include "core/capture/capture_formats.h"
#include "core/pe_version.h"
#include "core/per_user_split.h"
#include "core/utf8_text.h"
#include "modes/machine_keys.h"
#include "modes/registry_access.h"
#include "modes/registry_redirection.h"
#include "modes/scratch_key.h"
#include "modes/user_keys.h"
#include "modes/whole_file_write.h"
#include "platform/file_bytes.h"
#include "platform/own_machine.h"
#include "platform/wide_text.h"

#include <cstring>
#include <vector>

namespace {

// The predefined keys in the order of the file's sections, each standing in under its own name
// below the scratch key.
const PredefinedKeyTarget PredefinedKeys[] = {
    {HKEY_CLASSES_ROOT, nullptr, "HKEY_CLASSES_ROOT"},
    {HKEY_LOCAL_MACHINE, nullptr, "HKEY_LOCAL_MACHINE"},
    {HKEY_CURRENT_USER, nullptr, "HKEY_CURRENT_USER"},
    {HKEY_USERS, nullptr, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, nullptr, "HKEY_CURRENT_CONFIG"},
};
constexpr std::size_t RootCount = sizeof PredefinedKeys / sizeof PredefinedKeys[0];

// Beside the main thread: four calls to the wine server waiting at once take about a third of
// the time one after the other do; more gain little.
constexpr unsigned ReadingWorkers = 3;

template <typename Text>
Text NameOf(const PredefinedKeyTarget& key) {
    return Text(key.name, key.name + std::strlen(key.name));
}

// Opened before any redirection: HKEY_CURRENT_USER itself is one of the keys redirected.
LSTATUS CreateStandIns(const ScratchKey& scratch, OwnedRegistryKey (&standIns)[RootCount],
                       std::vector<PredefinedKeyTarget>& table) {
    LSTATUS status = scratch.Status();
    for (std::size_t index = 0; index < RootCount && status == ERROR_SUCCESS; ++index) {
        const PredefinedKeyTarget& key = PredefinedKeys[index];
        status = scratch.CreateStandIn(NameOf<std::wstring>(key).c_str(), standIns[index]);
        table.push_back({key.predefined, standIns[index].Get(), key.name});
    }
    return status;
}

// The file's sections: every root under its own name, or with /user what /user keeps, and the
// lines naming the rest.
std::vector<WrittenSection> SectionsOf(const RegistryTree (&written)[RootCount], bool perUser,
                                       std::vector<ReportLine>& lines) {
    if (!perUser) {
        std::vector<WrittenSection> sections;
        for (std::size_t index = 0; index < RootCount; ++index) {
            sections.push_back({NameOf<std::u16string>(PredefinedKeys[index]), &written[index]});
        }
        return sections;
    }
    PerUserSplit split =
        SplitForUser({&written[0], &written[1], &written[2], &written[3], &written[4]},
                     OwnUserKeyName(), MachineHasKey{});
    for (const std::string& line : split.notKept) {
        lines.push_back({line, std::nullopt, {}});
    }
    return std::move(split.kept);
}

// captureFile: FILE, which a format may name what it writes for (the manifest's assembly).
CapturedServer ServerOf(const std::wstring& file, const std::string& captureFile, bool perUser) {
    CapturedServer server;
    server.file = Utf16FromUtf8(captureFile);
    server.path = Utf16FromWide(file);
    const MappedFile image(file);
    if (const auto version = ReadPeFileVersion(image.Bytes())) {
        server.version = Utf16FromUtf8(PeFileVersionText(*version));
    }
    const DWORD size = GetShortPathNameW(file.c_str(), nullptr, 0);
    std::wstring shortPath(size, L'\0');
    const DWORD length = size == 0 ? 0 : GetShortPathNameW(file.c_str(), &shortPath[0], size);
    shortPath.resize(length < size ? length : 0);
    server.shortPath = Utf16FromWide(shortPath);
    // A server of the other architecture went to the twin.
    server.machine = OwnMachine == IMAGE_FILE_MACHINE_AMD64 ? CapturedServer::Machine::Amd64
                                                            : CapturedServer::Machine::X86;
    server.perUser = perUser;
    return server;
}

}  // namespace

RegistryCapture::RegistryCapture(std::string file, std::string library, bool perUser,
                                 ServerEndedProcess report)
    : file_(std::move(file)),
      library_(std::move(library)),
      perUser_(perUser),
      report_(report),
      workers_(WorkerThreads::Start(ReadingWorkers)) {}

RegistrationResult RegistryCapture::Around(const CallSpan& span, const EntryPointCalls& calls) {
    const ScratchKey scratch;
    OwnedRegistryKey standIns[RootCount];
    std::vector<PredefinedKeyTarget> table;
    if (const LSTATUS status = CreateStandIns(scratch, standIns, table); status != ERROR_SUCCESS) {
        return ToolFailure(
            CannotLine("create a scratch key under HKEY_CURRENT_USER\\Software", status));
    }
    RegistrationResult result;
    {
        const RegistryRedirection redirection(
            table, RunEnd{library_, "nothing was captured and no file was written",
                          [&scratch] { scratch.Delete(); }, report_});
        if (redirection.Failure()) {
            return ToolFailure(*redirection.Failure());
        }
        result = calls();
    }
    if (result.outcome != RegistrationOutcome::Succeeded) {
        return result;
    }
    RegistryTree written[RootCount];
    for (std::size_t index = 0; index < RootCount; ++index) {
        if (const LSTATUS status =
                TakeRegistryTree(standIns[index].Get(), written[index], workers_);
            status != ERROR_SUCCESS) {
            return ToolFailure(CannotLine("read what the server wrote", status), std::move(result));
        }
    }
    // What the file leaves out is named only once the file is written.
    std::vector<ReportLine> leftOut;
    const std::vector<WrittenSection> sections = SectionsOf(written, perUser_, leftOut);
    const CaptureResult capture =
        WriteCapture(sections, ServerOf(span.serverFile, file_, perUser_), file_);
    if (const auto* refusal = std::get_if<CaptureRefusal>(&capture)) {
        return ToolFailure({refusal->line, std::nullopt, {}}, std::move(result));
    }
    const CaptureDocument& document = std::get<CaptureDocument>(capture);
    if (std::optional<ReportLine> failure = WriteFileWhole(file_, document.bytes)) {
        return ToolFailure(std::move(*failure), std::move(result));
    }
    for (const std::string& line : document.leftOut) {
        leftOut.push_back({line, std::nullopt, {}});
    }
    if (!leftOut.empty()) {
        result.outcome = RegistrationOutcome::KeysNotKept;
        result.lines.insert(result.lines.end(), leftOut.begin(), leftOut.end());
    }
    return result;
}

void RegistryCapture::Entering(const char* entryPoint) { NoteEntryPoint(entryPoint); }
