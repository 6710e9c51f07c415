#include "modes/per_user_registration.h"

#include "core/per_user_split.h"
#include "modes/machine_keys.h"
#include "modes/registry_access.h"
#include "modes/registry_link.h"
#include "modes/registry_redirection.h"
#include "modes/scratch_key.h"
#include "modes/user_keys.h"

#include <optional>
#include <vector>

namespace {

const char* const ScratchKeyStep = "create a scratch key under HKEY_CURRENT_USER\\Software";

// Below the scratch key beside its Software, under names that no key of the machine's has, so
// that the machine's tree read from the scratch key can leave them out.
const wchar_t CurrentConfigStandIn[] = L"comenrol HKEY_CURRENT_CONFIG";
const wchar_t UsersStandIn[] = L"comenrol HKEY_USERS";

// Lets RegisterTypeLib write per user too, where oleaut32 offers it; Wine's does not, and there
// the redirection of HKEY_CLASSES_ROOT covers type libraries.
void EnablePerUserTypeLibraryRegistration() {
    HMODULE automation = GetModuleHandleA("oleaut32.dll");
    if (automation == nullptr) {
        return;
    }
    FARPROC enable = GetProcAddress(automation, "OaEnablePerUserTLibRegistration");
    if (enable != nullptr) {
        reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(enable))();
    }
}

// The scratch key's stand-ins: the machine's Software, HKEY_CURRENT_CONFIG and HKEY_USERS.
struct MachineStandIns {
    OwnedRegistryKey software;
    OwnedRegistryKey currentConfig;
    OwnedRegistryKey users;

    LSTATUS Create(const ScratchKey& machine) {
        LSTATUS status = machine.Status();
        if (status == ERROR_SUCCESS) {
            status = machine.CreateStandIn(L"Software", software);
        }
        if (status == ERROR_SUCCESS) {
            status = machine.CreateStandIn(CurrentConfigStandIn, currentConfig);
        }
        if (status == ERROR_SUCCESS) {
            status = machine.CreateStandIn(UsersStandIn, users);
        }
        return status;
    }
};

// What the server wrote below the scratch key, split into the machine's keys and the two other
// roots' stand-ins.
struct MachineWrites {
    RegistryTree machine;
    RegistryTree currentConfig;
    RegistryTree users;

    LSTATUS Read(HKEY scratch) {
        const LSTATUS status = ReadRegistryTree(scratch, machine);
        auto& subkeys = machine.subkeys;
        for (auto subkey = subkeys.begin(); subkey != subkeys.end();) {
            RegistryTree* standIn = subkey->name == Utf16FromWide(CurrentConfigStandIn) ? &currentConfig
                                    : subkey->name == Utf16FromWide(UsersStandIn)       ? &users
                                                                                        : nullptr;
            if (standIn != nullptr) {
                *standIn = std::move(*subkey);
                subkey = subkeys.erase(subkey);
            } else {
                ++subkey;
            }
        }
        return status;
    }
};

// What the server wrote for the user below HKEY_USERS goes where HKEY_CURRENT_USER has it.
LSTATUS WriteKept(const std::vector<RegFileSection>& kept, HKEY userClasses) {
    for (const RegFileSection& section : kept) {
        const HKEY root = section.path == UserClassesSection ? userClasses : HKEY_CURRENT_USER;
        if (const LSTATUS status = WriteRegistryTree(root, *section.tree);
            status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

// The calls with the machine's keys redirected to the scratch key, whose Software\Classes is a
// link to the user's classes for their length: the server finds the user's classes where it
// looks for the machine's, and what it writes or deletes there is done in them at once, as
// through HKEY_CLASSES_ROOT. Nothing of the user's is copied, and nothing is merged afterwards.
std::optional<ReportLine> CallRedirected(HKEY userClasses, const ScratchKey& machine,
                                         const MachineStandIns& standIns, RunEnd end,
                                         const EntryPointCalls& calls, RegistrationResult& result) {
    std::wstring userClassesKernelName;
    if (const LSTATUS status = RegistryKeyKernelName(userClasses, userClassesKernelName);
        status != ERROR_SUCCESS) {
        return CannotLine("open HKEY_CURRENT_USER\\Software\\Classes", status);
    }
    RegistryLink machineClasses(standIns.software.Get(), L"Classes", userClassesKernelName);
    if (machineClasses.Status() != ERROR_SUCCESS) {
        return CannotLine(
            "link the scratch key's Software\\Classes to HKEY_CURRENT_USER\\Software\\Classes",
            machineClasses.Status());
    }
    {
        // The scratch key's deletion removes the link as a link.
        end.cleanUp = [&machine] { machine.Delete(); };
        const RegistryRedirection redirection(
            {{HKEY_CLASSES_ROOT, userClasses, "HKEY_CLASSES_ROOT"},
             {HKEY_LOCAL_MACHINE, machine.Get(), "HKEY_LOCAL_MACHINE"},
             {HKEY_CURRENT_CONFIG, standIns.currentConfig.Get(), "HKEY_CURRENT_CONFIG"},
             {HKEY_USERS, standIns.users.Get(), "HKEY_USERS"}},
            std::move(end));
        if (redirection.Failure()) {
            return redirection.Failure();
        }
        EnablePerUserTypeLibraryRegistration();
        result = calls();
    }
    // Before the scratch key is read, so that the reading does not see the tool's own link.
    if (const LSTATUS removed = machineClasses.Remove(); removed != ERROR_SUCCESS) {
        return CannotLine("remove the scratch key's link to the user's classes", removed);
    }
    return std::nullopt;
}

}  // namespace

PerUserRegistration::PerUserRegistration(std::string library, ServerEndedProcess report)
    : library_(std::move(library)), report_(report) {}

RegistrationResult PerUserRegistration::Around(const CallSpan& span, const EntryPointCalls& calls) {
    if (span.kind == EntryPointKind::PerUser) {
        return calls();
    }
    OwnedRegistryKey userClasses;
    if (const LSTATUS status = OpenUserClasses(userClasses); status != ERROR_SUCCESS) {
        return ToolFailure(CannotLine("open HKEY_CURRENT_USER\\Software\\Classes", status));
    }
    const ScratchKey machine;
    MachineStandIns standIns;
    if (const LSTATUS status = standIns.Create(machine); status != ERROR_SUCCESS) {
        return ToolFailure(CannotLine(ScratchKeyStep, status));
    }
    RegistrationResult result;
    const RunEnd end{library_,
                     "the classes it wrote stay in the user's classes, what else it wrote for the "
                     "machine was dropped",
                     nullptr, report_};
    if (std::optional<ReportLine> failure =
            CallRedirected(userClasses.Get(), machine, standIns, end, calls, result)) {
        return ToolFailure(std::move(*failure), std::move(result));
    }
    // What is left in the scratch key is what the server wrote for the machine outside the
    // classes, after a failure or a fault as well.
    MachineWrites written;
    LSTATUS status = written.Read(machine.Get());
    const PerUserSplit split = SplitForUser(
        {nullptr, &written.machine, nullptr, &written.users, &written.currentConfig},
        OwnUserKeyName(), MachineHasKey{});
    if (status == ERROR_SUCCESS) {
        status = WriteKept(split.kept, userClasses.Get());
    }
    if (status != ERROR_SUCCESS) {
        return ToolFailure(CannotLine("read what the server wrote for the machine", status),
                           std::move(result));
    }
    for (const std::string& line : split.notKept) {
        result.lines.push_back({line, std::nullopt, {}});
    }
    if (result.outcome == RegistrationOutcome::Succeeded && !split.notKept.empty()) {
        result.outcome = RegistrationOutcome::KeysNotKept;
    }
    return result;
}

void PerUserRegistration::Entering(const char* entryPoint) { NoteEntryPoint(entryPoint); }
