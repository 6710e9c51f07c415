#include "modes/per_user_registration.h"

#include "modes/machine_keys.h"
#include "modes/other_roots.h"
#include "modes/registry_access.h"
#include "modes/registry_link.h"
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
    std::wstring userClassesKernelName;
    LSTATUS status = OpenUserClasses(userClasses);
    if (status == ERROR_SUCCESS) {
        status = RegistryKeyKernelName(userClasses.Get(), userClassesKernelName);
    }
    if (status != ERROR_SUCCESS) {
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
    OwnedRegistryKey machineSoftware;
    status = otherRoots.Status();
    if (status == ERROR_SUCCESS) {
        status = machine.CreateSubkey(L"Software", machineSoftware);
    }
    if (status != ERROR_SUCCESS) {
        ReportRegistryFailure("create a scratch key under HKEY_CURRENT_USER\\Software", status);
        return RegistrationOutcome::ToolFailed;
    }

    RegistrationOutcome outcome;
    {
        // The server finds the user's classes where it looks for the machine's, and what it
        // writes or deletes there is done in them at once, as through HKEY_CLASSES_ROOT: nothing
        // of the user's is copied, and nothing is merged afterwards.
        RegistryLink machineClasses(machineSoftware.Get(), L"Classes", userClassesKernelName);
        if (machineClasses.Status() != ERROR_SUCCESS) {
            ReportRegistryFailure(
                "link the scratch key's Software\\Classes to HKEY_CURRENT_USER\\Software\\Classes",
                machineClasses.Status());
            return RegistrationOutcome::ToolFailed;
        }
        {
            const PredefinedKeyOverride classesRoot(HKEY_CLASSES_ROOT, userClasses.Get());
            const PredefinedKeyOverride localMachine(HKEY_LOCAL_MACHINE, machine.Get());
            if (classesRoot.Status() != ERROR_SUCCESS || localMachine.Status() != ERROR_SUCCESS) {
                ReportRegistryFailure("redirect HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE",
                                      classesRoot.Status() != ERROR_SUCCESS
                                          ? classesRoot.Status()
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
            // The scratch key's deletion removes the link as a link.
            const RunContainment containment(
                std::move(redirections),
                "the classes it wrote stay in the user's classes, what else it wrote for the "
                "machine was dropped",
                [&machine] { machine.Delete(); });
            EnablePerUserTypeLibraryRegistration();
            outcome = call();
        }
        // Before the scratch key is read, so that the reading does not see the tool's own link.
        if (const LSTATUS removed = machineClasses.Remove(); removed != ERROR_SUCCESS) {
            ReportRegistryFailure("remove the scratch key's link to the user's classes", removed);
            return RegistrationOutcome::ToolFailed;
        }
    }

    // What is left in the scratch key is what the server wrote for the machine outside the
    // classes, after a failure or a fault as well.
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
    if (status != ERROR_SUCCESS) {
        ReportRegistryFailure("read what the server wrote for the machine", status);
        return RegistrationOutcome::ToolFailed;
    }
    const bool machineKeysNotKept = ReportMachineKeysNotKept(written);
    const bool linksNotKept = ReportLinksNotKept(written);
    const bool otherRootsNotKept = ReportOtherRootsNotKept(currentConfig, users);
    if (outcome != RegistrationOutcome::Succeeded) {
        return outcome;
    }
    return machineKeysNotKept || linksNotKept || otherRootsNotKept
               ? RegistrationOutcome::MachineKeysNotKept
               : outcome;
}

void PerUserRedirection::Entering(const std::string& path, const char* entryPoint) {
    NoteEntryPoint(path, entryPoint);
}
