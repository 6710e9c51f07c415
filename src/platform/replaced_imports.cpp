#include "platform/replaced_imports.h"

#include "platform/ntdll_function.h"

#include <winternl.h>

#include <algorithm>

namespace {

struct Replaced {
    FARPROC original;
    FARPROC replacement;
};

struct PatchedSlot {
    FARPROC* slot;
    FARPROC original;
    FARPROC replacement;
};

// The loader's notification of modules loaded and unloaded, looked up in ntdll at run time so
// that the tool imports nothing more.
struct ModuleNotification {
    ULONG flags;
    const void* fullName;
    const void* baseName;
    void* base;
    ULONG size;
};
enum : ULONG { ModuleLoaded = 1, ModuleUnloaded = 2 };
using NotificationCallback = void(CALLBACK*)(ULONG reason, const ModuleNotification* module,
                                             void* context);
using RegisterNotification = LONG(NTAPI*)(ULONG flags, NotificationCallback callback,
                                          void* context, void** cookie);
using UnregisterNotification = LONG(NTAPI*)(void* cookie);

struct Replacements {
    std::vector<Replaced> replaced;
    std::vector<PatchedSlot> patchedSlots;
    std::vector<HMODULE> untouchedModules;
    void* notificationCookie = nullptr;
};

// The one set of replacements there may be; a module loaded by another thread meanwhile is patched
// under the loader's notification, hence the lock. Not a static object: a server's exit()
// destroys those before it ends the process, which the replacements may still see.
SRWLOCK lock = SRWLOCK_INIT;
Replacements* active = nullptr;

FARPROC ReplacementFor(FARPROC address) {
    for (const Replaced& function : active->replaced) {
        if (function.original == address) {
            return function.replacement;
        }
    }
    return nullptr;
}

bool WriteSlot(FARPROC* slot, FARPROC value) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return false;
    }
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

const IMAGE_NT_HEADERS* HeadersOf(const BYTE* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return nullptr;
    }
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return headers->Signature == IMAGE_NT_SIGNATURE ? headers : nullptr;
}

// Called with the lock held.
void PatchImports(HMODULE module) {
    if (std::find(active->untouchedModules.begin(), active->untouchedModules.end(), module) !=
        active->untouchedModules.end()) {
        return;
    }
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const IMAGE_NT_HEADERS* headers = HeadersOf(base);
    if (headers == nullptr) {
        return;
    }
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return;
    }
    for (const auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        for (auto* slot = reinterpret_cast<FARPROC*>(base + library->FirstThunk);
             *slot != nullptr; ++slot) {
            const FARPROC original = *slot;
            const FARPROC replacement = ReplacementFor(original);
            if (replacement != nullptr && WriteSlot(slot, replacement)) {
                active->patchedSlots.push_back({slot, original, replacement});
            }
        }
    }
}

void CALLBACK OnModuleNotification(ULONG reason, const ModuleNotification* module, void*) {
    AcquireSRWLockExclusive(&lock);
    if (active != nullptr && reason == ModuleLoaded) {
        PatchImports(static_cast<HMODULE>(module->base));
    } else if (active != nullptr && reason == ModuleUnloaded) {
        // Its slots go with it.
        const auto* begin = static_cast<const BYTE*>(module->base);
        const auto* end = begin + module->size;
        std::vector<PatchedSlot>& slots = active->patchedSlots;
        slots.erase(
            std::remove_if(slots.begin(), slots.end(),
                           [&](const PatchedSlot& patched) {
                               const auto* slot = reinterpret_cast<const BYTE*>(patched.slot);
                               return slot >= begin && slot < end;
                           }),
            slots.end());
    }
    ReleaseSRWLockExclusive(&lock);
}

FARPROC WINAPI ReplacingGetProcAddress(HMODULE module, LPCSTR name) {
    const FARPROC found = GetProcAddress(module, name);
    AcquireSRWLockShared(&lock);
    const FARPROC replacement = active != nullptr ? ReplacementFor(found) : nullptr;
    ReleaseSRWLockShared(&lock);
    return replacement != nullptr ? replacement : found;
}

using QueryProcess = LONG(NTAPI*)(HANDLE process, PROCESSINFOCLASS kind, void* information,
                                  ULONG size, ULONG* returned);

// The loader's own list, read in place: a snapshot of it through the system costs Wine a server
// request for each read of this process's memory. Called with the loader's lock held.
void PatchLoadedModules() {
    const auto query = NtdllFunction<QueryProcess>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION process{};
    if (query == nullptr || query(GetCurrentProcess(), ProcessBasicInformation, &process,
                                  sizeof process, nullptr) < 0) {
        return;
    }
    const LIST_ENTRY* modules = &process.PebBaseAddress->Ldr->InMemoryOrderModuleList;
    for (const LIST_ENTRY* link = modules->Flink; link != modules; link = link->Flink) {
        const auto* module = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
        PatchImports(static_cast<HMODULE>(module->DllBase));
    }
}

// Held while the modules loaded so far are patched and the notification of later ones is set up,
// so that no module is loaded in between; the loader holds it while it notifies, so it is taken
// before the replacements' own lock.
class LoaderLock {
public:
    LoaderLock() {
        if (lock_ != nullptr && unlock_ != nullptr) {
            locked_ = lock_(0, nullptr, &cookie_) >= 0;
        }
    }
    LoaderLock(const LoaderLock&) = delete;
    LoaderLock& operator=(const LoaderLock&) = delete;
    ~LoaderLock() {
        if (locked_) {
            unlock_(0, cookie_);
        }
    }

private:
    using Lock = LONG(NTAPI*)(ULONG flags, ULONG* state, ULONG_PTR* cookie);
    using Unlock = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);
    const Lock lock_ = NtdllFunction<Lock>("LdrLockLoaderLock");
    const Unlock unlock_ = NtdllFunction<Unlock>("LdrUnlockLoaderLock");
    ULONG_PTR cookie_ = 0;
    bool locked_ = false;
};

}  // namespace

ReplacedImports::ReplacedImports(const std::vector<ImportReplacement>& replacements) {
    std::vector<ImportReplacement> all = replacements;
    all.push_back({"GetProcAddress", {"kernel32.dll", "kernelbase.dll"},
                   reinterpret_cast<FARPROC>(reinterpret_cast<void*>(ReplacingGetProcAddress))});
    auto* replacing = new Replacements;
    // The tool calls the originals, and the system's own modules call each other's.
    replacing->untouchedModules = {GetModuleHandleW(nullptr)};
    for (const ImportReplacement& function : all) {
        for (const char* moduleName : function.exportingModules) {
            const HMODULE module = GetModuleHandleA(moduleName);
            if (module == nullptr) {
                continue;
            }
            replacing->untouchedModules.push_back(module);
            if (const FARPROC original = GetProcAddress(module, function.name)) {
                replacing->replaced.push_back({original, function.replacement});
            }
        }
    }
    const LoaderLock loader;
    AcquireSRWLockExclusive(&lock);
    active = replacing;
    PatchLoadedModules();
    ReleaseSRWLockExclusive(&lock);
    if (const auto registerNotification = NtdllFunction<RegisterNotification>("LdrRegisterDllNotification")) {
        registerNotification(0, OnModuleNotification, nullptr, &replacing->notificationCookie);
    }
}

ReplacedImports::~ReplacedImports() {
    if (active->notificationCookie != nullptr) {
        if (const auto unregisterNotification = NtdllFunction<UnregisterNotification>("LdrUnregisterDllNotification")) {
            unregisterNotification(active->notificationCookie);
        }
    }
    AcquireSRWLockExclusive(&lock);
    for (const PatchedSlot& patched : active->patchedSlots) {
        // A slot the module has changed since is its own business.
        if (*patched.slot == patched.replacement) {
            WriteSlot(patched.slot, patched.original);
        }
    }
    delete active;
    active = nullptr;
    ReleaseSRWLockExclusive(&lock);
}
