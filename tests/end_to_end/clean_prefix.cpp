/*
 * Helpers for tests that compare the registry from before and after a run of the tool. They list
 * scratch keys still there, start reg as a child process, build the bytes a written file has to
 * hold and turn a child's outcome into a GoogleTest result. They share no state, so the order of
 * calls is free.
 */
#include "clean_prefix.h"

#include "programs_under_test.h"
#include "registry_key.h"

// In the registry's order of the keys.
const char* const VendorKeysNotKept =
    "comenrol: not kept, a key the server created for the whole machine: "
    "HKEY_LOCAL_MACHINE\\Software\\ComenrolFixture Vendor\\Cache\\Empty\r\n"
    "comenrol: not kept, values the server wrote for the whole machine: "
    "HKEY_LOCAL_MACHINE\\Software\\ComenrolFixture Vendor\\Settings\r\n";

std::vector<std::wstring> ScratchKeysLeft() {
    std::vector<std::wstring> left;
    RegistryKey software;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, software.Receive()) !=
        ERROR_SUCCESS) {
        // A Software key that cannot be opened gives the same empty list as one without scratch
        // keys.
        return left;
    }
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        // Holds the buffer's size going in and the name's length coming out, so it is set again
        // for each key.
        DWORD length = 256;
        if (RegEnumKeyExW(software.Get(), index, name, &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            break;
        }
        const std::wstring key(name, length);
        if (key.rfind(L"comenrol", 0) == 0) {
            left.push_back(key);
        }
    }
    return left;
}

ChildResult ImportRegFile(const std::string& path) {
    ChildLaunch launch;
    launch.commandLine = "reg import \"" + path + '"';
    return RunChild(launch);
}

std::string Utf16FileBytes(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t character : text) {
        // The low byte goes first: the euro sign, 0x20AC, becomes AC and then 20.
        bytes += static_cast<char>(character & 0xFF);
        bytes += static_cast<char>((character >> 8) & 0xFF);
    }
    return bytes;
}

testing::AssertionResult ExitedWith(const ChildResult& result, DWORD status) {
    if (!result.started) {
        return testing::AssertionFailure() << "could not start: " << result.failure;
    }
    if (result.timedOut) {
        return testing::AssertionFailure() << "did not finish in time; printed:\n"
                                           << Printed(result);
    }
    if (result.exitStatus != status) {
        return testing::AssertionFailure()
               << "exit status " << result.exitStatus << ", expected " << status << "; printed:\n"
               << Printed(result);
    }
    return testing::AssertionSuccess();
}
