#pragma once

// A registry link of the tool's own: a key that stands for another, so that whatever is opened,
// written or deleted through it happens in the other. Win32 can make a link but has no call for
// two things it needs, which come from ntdll, already in every process: the kernel's name of an
// open key, which a link must point at, and the deletion of the link itself rather than of what
// it points at.

#include "platform/owned_registry_key.h"

#include <windows.h>

#include <string>

// The kernel's name of an open key, such as \REGISTRY\USER\S-1-5-21-...\Software\Classes.
LSTATUS RegistryKeyKernelName(HKEY key, std::wstring& name);

// Creates name below parent as a link to target, a kernel name, and deletes the link again,
// never its target, at Remove or when destroyed. Volatile, so that a link left by a process that
// was ended goes with the next start of Windows.
class RegistryLink {
public:
    RegistryLink(HKEY parent, const wchar_t* name, const std::wstring& target);
    RegistryLink(const RegistryLink&) = delete;
    RegistryLink& operator=(const RegistryLink&) = delete;
    ~RegistryLink();

    LSTATUS Status() const { return status_; }
    // Deletes the link; one that is gone already is no error.
    LSTATUS Remove();

private:
    OwnedRegistryKey link_;
    LSTATUS status_;
};
