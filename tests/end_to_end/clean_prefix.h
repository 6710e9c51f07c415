#pragma once

#include "child_process.h"
#include "registry_snapshot.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

// For the test program that runs alone in a fresh Wine prefix of its own, where nothing else
// touches the registry while a case compares it from before and after.

const std::wstring SampleMachineServerFileName = L"comenrol_sample_machine.dll";
const std::wstring RegistryFixtureFileName = L"fixture_registry.dll";
const std::wstring AtlStyleFixtureFileName = L"fixture_atl_style.dll";

// What /user and /capture: with /user say of the registry fixture's vendor keys.
extern const char* const VendorKeysNotKept;

// The whole of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER as they are now.
struct MachineAndUser {
    RegistrySnapshot machine = TakeRegistrySnapshot(HKEY_LOCAL_MACHINE);
    RegistrySnapshot user = TakeRegistrySnapshot(HKEY_CURRENT_USER);
};

// Keys the tool may leave under HKCU\Software; none once it has ended.
std::vector<std::wstring> ScratchKeysLeft();

// reg import FILE, run in this prefix.
ChildResult ImportRegFile(const std::string& path);

// The file as the tool must write it: a byte order mark, then the text in UTF-16LE.
std::string Utf16FileBytes(const std::wstring& text);

// Started, ended in time and with that status; says what it printed when not.
testing::AssertionResult ExitedWith(const ChildResult& result, DWORD status);
