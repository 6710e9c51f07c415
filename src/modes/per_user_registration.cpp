#include "modes/per_user_registration.h"

#include "modes/machine_keys.h"
#include "modes/other_roots.h"
#include "modes/registry_access.h"
#include "modes/registry_redirection.h"
#include "modes/run_containment.h"
#include "platform/error_stream.h"

#include <vector>

namespace {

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

// What the server wrote for the user below HKEY_USERS goes where HKEY_CURRENT_USER has it.
LSTATUS KeepOwnUserKeys(const RegistryTree& users, HKEY userClasses) {
    LSTATUS status = ERROR_SUCCESS;
    if (const RegistryTree* own = OwnUserKey(users)) {
        status = WriteRegistryTree(HKEY_CURRENT_USER, *own);
    }
    if (const RegistryTree* ownClasses = OwnUserClassesKey(users);
        ownClasses != nullptr && status == ERROR_SUCCESS) {
        status = WriteRegistryTree(userClasses, *ownClasses);
    }
    return status;
}

}  // namespace

RegistrationOutcome PerUserRedirection::Around(EntryPointKind kind, const GuardedCall& call) {
    if (kind == EntryPointKind::PerUser) {
        return call();
    }
    OwnedRegistryKey userClasses;
    if (const LSTATUS status = OpenUserClasses(userClasses); status != ERROR_SUCCESS) {
        ReportRegistryFailure("open HKEY_CURRENT_USER\\Software\\Classes", status);
        return RegistrationOutcome::ToolFailed;
    }
    const ScratchKey machine;
    if (machine.Status() != ERROR_SUCCESS) {
        ReportRegistryFailure("create a scratch key under HKEY_CURRENT_USER\\Software",
                              machine.Status());
        return RegistrationOutcome::ToolFailed;
    }
    OtherRootStandIns otherRoots(machine);
    if (otherRoots.Status() != ERROR_SUCCESS) {
        ReportRegistryFailure("create a scratch key under HKEY_CURRENT_USER\\Software",
                              otherRoots.Status());
        return RegistrationOutcome::ToolFailed;
    }
    // The server sees the user's classes where it looks for the machine's, so that it can
    // update or remove them there too.
    RegistryTree userClassesBefore;
    OwnedRegistryKey machineClasses;
    LSTATUS status = ReadRegistryTree(userClasses.Get(), userClassesBefore);
    if (status == ERROR_SUCCESS) {
        status = machine.CreateSubkey(L"Software\\Classes", machineClasses);
    }
    if (status == ERROR_SUCCESS) {
        status = WriteRegistryTree(machineClasses.Get(), userClassesBefore);
    }
    machineClasses = OwnedRegistryKey();
    if (status != ERROR_SUCCESS) {
        ReportRegistryFailure("copy the user's classes into the scratch key", status);
        return RegistrationOutcome::ToolFailed;
    }

    RegistrationOutcome outcome;
    {
        const PredefinedKeyOverride classesRoot(HKEY_CLASSES_ROOT, userClasses.Get());
        const PredefinedKeyOverride localMachine(HKEY_LOCAL_MACHINE, machine.Get());
        if (classesRoot.Status() != ERROR_SUCCESS || localMachine.Status() != ERROR_SUCCESS) {
            ReportRegistryFailure("redirect HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE",
                                  classesRoot.Status() != ERROR_SUCCESS ? classesRoot.Status()
                                                                        : localMachine.Status());
            return RegistrationOutcome::ToolFailed;
        }
        const OtherRootsRedirected otherRootsRedirected(otherRoots);
        if (otherRootsRedirected.Status() != ERROR_SUCCESS) {
            ReportRegistryFailure("redirect HKEY_CURRENT_CONFIG and HKEY_USERS",
                                  otherRootsRedirected.Status());
            return RegistrationOutcome::ToolFailed;
        }
        std::vector<PredefinedKeyTarget> redirections = otherRoots.Redirections();
        redirections.push_back({HKEY_CLASSES_ROOT, userClasses.Get()});
        redirections.push_back({HKEY_LOCAL_MACHINE, machine.Get()});
        const RunContainment containment(
            std::move(redirections),
            "what it wrote for the machine was not merged into the user's classes",
            [&machine] { machine.Delete(); });
        EnablePerUserTypeLibraryRegistration();
        outcome = call();
    }
    if (outcome != RegistrationOutcome::Succeeded) {
        return outcome;
    }

    RegistryTree currentConfig;
    RegistryTree users;
    status = otherRoots.Collect(currentConfig, users);
    if (status == ERROR_SUCCESS) {
        status = KeepOwnUserKeys(users, userClasses.Get());
    }
    RegistryTree written;
    if (status == ERROR_SUCCESS) {
        status = ReadRegistryTree(machine.Get(), written);
    }
    if (status == ERROR_SUCCESS) {
        const RegistryTree* classesAfter = FindSubkey(written, MachineClassesPath);
        // A server that removed the whole of Software\Classes meant its own keys, not the
        // user's every class; one that put a link there gets nothing merged.
        status = ApplyRegistryChanges(
            userClasses.Get(), userClassesBefore,
            classesAfter != nullptr && !classesAfter->link ? *classesAfter : userClassesBefore);
    }
    if (status != ERROR_SUCCESS) {
        ReportRegistryFailure(
            "merge the server's classes into HKEY_CURRENT_USER\\Software\\Classes", status);
        return RegistrationOutcome::ToolFailed;
    }
    const bool machineKeysNotKept = ReportMachineKeysNotKept(written);
    const bool linksNotKept = ReportLinksNotKept(written);
    const bool otherRootsNotKept = ReportOtherRootsNotKept(currentConfig, users);
    return machineKeysNotKept || linksNotKept || otherRootsNotKept
               ? RegistrationOutcome::RegisteredInPart
               : outcome;
}

void PerUserRedirection::Entering(const std::string& path, const char* entryPoint) {
    NoteEntryPoint(path, entryPoint);
}
