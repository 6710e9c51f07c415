#include "modes/registry_capture.h"

#include "core/capture_writer.h"
#include "core/utf8_text.h"
#include "modes/file_replacement.h"
#include "modes/machine_keys.h"
#include "modes/other_roots.h"
#include "modes/registry_access.h"
#include "modes/registry_redirection.h"
#include "platform/error_stream.h"
#include "modes/run_containment.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct StandIn {
    HKEY predefined;
    // The predefined key's name, which its scratch subkey and its keys in the file take.
    const char* name;

    std::wstring WideName() const { return std::wstring(name, name + std::strlen(name)); }
    std::u16string FileName() const { return std::u16string(name, name + std::strlen(name)); }
};

// In this order, which the indices below follow.
const StandIn StandIns[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};
enum StandInIndex : std::size_t {
    ClassesRoot,
    LocalMachine,
    CurrentUser,
    Users,
    CurrentConfig,
    StandInCount
};

}  // namespace

RegistryCapture::RegistryCapture(std::string file, std::string library, bool perUser)
    : file_(std::move(file)), library_(std::move(library)), perUser_(perUser) {}

RegistrationOutcome RegistryCapture::Around(EntryPointKind, const GuardedCall& call) {
    const ScratchKey scratch;
    if (scratch.Status() != ERROR_SUCCESS) {
        ReportRegistryFailure("create a scratch key under HKEY_CURRENT_USER\\Software",
                              scratch.Status());
        return RegistrationOutcome::ToolFailed;
    }
    // Opened before any redirection: HKEY_CURRENT_USER itself is one of the keys redirected.
    OwnedRegistryKey standInKeys[StandInCount];
    for (std::size_t index = 0; index < StandInCount; ++index) {
        if (const LSTATUS status =
                scratch.CreateSubkey(StandIns[index].WideName().c_str(), standInKeys[index]);
            status != ERROR_SUCCESS) {
            ReportRegistryFailure("create a scratch key under HKEY_CURRENT_USER\\Software", status);
            return RegistrationOutcome::ToolFailed;
        }
    }

    RegistrationOutcome outcome;
    {
        std::vector<std::unique_ptr<PredefinedKeyOverride>> overrides;
        for (std::size_t index = 0; index < StandInCount; ++index) {
            overrides.push_back(std::make_unique<PredefinedKeyOverride>(StandIns[index].predefined,
                                                                        standInKeys[index].Get()));
            if (overrides.back()->Status() != ERROR_SUCCESS) {
                const LSTATUS status = overrides.back()->Status();
                overrides.clear();
                ReportRegistryFailure(std::string("redirect ") + StandIns[index].name, status);
                return RegistrationOutcome::ToolFailed;
            }
        }
        std::vector<PredefinedKeyTarget> redirections;
        for (std::size_t index = 0; index < StandInCount; ++index) {
            redirections.push_back({StandIns[index].predefined, standInKeys[index].Get()});
        }
        const RunContainment containment(std::move(redirections),
                                         "nothing was captured and no file was written",
                                         [&scratch] { scratch.Delete(); });
        outcome = call();
    }
    if (outcome != RegistrationOutcome::Succeeded) {
        return outcome;
    }

    RegistryTree written[StandInCount];
    for (std::size_t index = 0; index < StandInCount; ++index) {
        if (const LSTATUS status = ReadRegistryTree(standInKeys[index].Get(), written[index]);
            status != ERROR_SUCCESS) {
            ReportRegistryFailure("read what the server wrote", status);
            return RegistrationOutcome::ToolFailed;
        }
    }
    const RegistryTree& classesRoot = written[ClassesRoot];
    const RegistryTree& localMachine = written[LocalMachine];
    std::vector<RegFileSection> sections;
    bool notKept = false;
    if (perUser_) {
        const std::u16string userClasses = u"HKEY_CURRENT_USER\\Software\\Classes";
        sections.push_back({userClasses, &classesRoot});
        if (const RegistryTree* machineClasses = FindSubkey(localMachine, MachineClassesPath)) {
            sections.push_back({userClasses, machineClasses});
        }
        sections.push_back({StandIns[CurrentUser].FileName(), &written[CurrentUser]});
        if (const RegistryTree* own = OwnUserKey(written[Users])) {
            sections.push_back({StandIns[CurrentUser].FileName(), own});
        }
        if (const RegistryTree* ownClasses = OwnUserClassesKey(written[Users])) {
            sections.push_back({userClasses, ownClasses});
        }
        const bool machineKeysNotKept = ReportMachineKeysNotKept(localMachine);
        notKept = ReportOtherRootsNotKept(written[CurrentConfig], written[Users]) ||
                  machineKeysNotKept;
    } else {
        sections.push_back({StandIns[ClassesRoot].FileName(), &classesRoot});
        sections.push_back({StandIns[LocalMachine].FileName(), &localMachine});
        sections.push_back({StandIns[CurrentUser].FileName(), &written[CurrentUser]});
        sections.push_back({StandIns[Users].FileName(), &written[Users]});
        sections.push_back({StandIns[CurrentConfig].FileName(), &written[CurrentConfig]});
    }

    CapturedServer server;
    server.path = Utf16FromUtf8(library_);
    server.perUser = perUser_;
    // Until the capture takes these from the loaded module: the short form of the path as given,
    // and the tool's own architecture, which is the server's.
    std::wstring shortPath(MAX_PATH, L'\0');
    const std::wstring path(server.path.begin(), server.path.end());
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        server.shortPath.assign(shortPath.begin(), shortPath.begin() + length);
    }
    server.machine = sizeof(void*) == 8 ? CapturedServer::Machine::Amd64 : CapturedServer::Machine::X86;
    const CaptureResult result = CaptureFormatFor(file_).write(sections, server);
    if (const auto* refusal = std::get_if<CaptureRefusal>(&result)) {
        WriteErrorLine("comenrol: " + refusal->line);
        return RegistrationOutcome::ToolFailed;
    }
    const CaptureDocument& document = std::get<CaptureDocument>(result);
    for (const std::string& line : document.leftOut) {
        WriteErrorLine("comenrol: " + line);
        notKept = true;
    }
    if (!ReplaceFile(file_, document.bytes)) {
        return RegistrationOutcome::ToolFailed;
    }
    return notKept ? RegistrationOutcome::MachineKeysNotKept : outcome;
}

void RegistryCapture::Entering(const std::string& path, const char* entryPoint) {
    NoteEntryPoint(path, entryPoint);
}
