// One MSI built from a /capture:FILE.wxs, installed and removed with Wine's msiexec in this
// fresh prefix: it writes what reg import of the same capture's .reg file writes, with the
// installed paths in place of the captured ones, and its removal leaves the registry as it was.
// The script beside this program builds the package with wixl and names it and the capture in
// the environment:
//   COMENROL_PACKAGE   the MSI             COMENROL_REG_FILE  the .reg capture
//   COMENROL_CAPTURED  the server's path as captured
//   COMENROL_SCOPE     machine or user     COMENROL_FOLDER    the installed folder's name
//   COMENROL_CLIENT    a ProgID the sample client then creates, or empty
//   COMENROL_64        1 for an x64 package: it installs below the 64-bit Program Files, and
//                      this 32-bit program reads the registry's 64-bit view and imports with
//                      the 64-bit reg.exe

#include "ansi_text.h"
#include "child_process.h"
#include "programs_under_test.h"
#include "registry_key.h"
#include "registry_snapshot.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Windows Installer's own records of what it installed, which no .reg file holds.
bool InstallersOwn(const std::wstring& path) {
    static const wchar_t* const prefixes[] = {
        L"HKLM\\Software\\Classes\\Installer",
        L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer",
        L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        L"HKCU\\Software\\Microsoft\\Installer",
        L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer",
    };
    for (const wchar_t* prefix : prefixes) {
        if (_wcsnicmp(path.c_str(), prefix, wcslen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

// The Software keys of HKEY_LOCAL_MACHINE (the classes among them) and HKEY_CURRENT_USER in one
// map, each path led by its hive; Wine itself writes below System as programs start.
RegistrySnapshot RegistryView(REGSAM view) {
    RegistrySnapshot both;
    for (const auto& [hive, name] : {std::pair{HKEY_LOCAL_MACHINE, L"HKLM\\Software"},
                                     std::pair{HKEY_CURRENT_USER, L"HKCU\\Software"}}) {
        for (const auto& [path, data] : TakeRegistrySnapshot(hive, L"Software", view)) {
            both[name + path] = data;
        }
    }
    return both;
}

RegistrySnapshot WithoutInstallersOwn(const RegistrySnapshot& snapshot) {
    RegistrySnapshot kept;
    for (const auto& [path, data] : snapshot) {
        if (!InstallersOwn(path)) {
            kept[path] = data;
        }
    }
    return kept;
}

// What after holds that before does not, or holds otherwise, but the installer's own records.
RegistrySnapshot Written(const RegistrySnapshot& before, const RegistrySnapshot& after) {
    RegistrySnapshot written;
    for (const auto& [path, data] : after) {
        const auto found = before.find(path);
        if ((found == before.end() || found->second != data) && !InstallersOwn(path)) {
            written[path] = data;
        }
    }
    return written;
}

ChildResult RunCommand(const std::string& commandLine, DWORD timeout = 120000) {
    ChildLaunch launch;
    launch.commandLine = commandLine;
    launch.timeoutMilliseconds = timeout;
    return RunChild(launch);
}

testing::AssertionResult EndedWell(const ChildResult& result) {
    if (result.started && !result.timedOut && result.exitStatus == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "status " << result.exitStatus << ", "
                                       << result.failure << Printed(result);
}

std::wstring TextOf(const std::string& hex) {
    std::wstring text;
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4) {
        const unsigned low = std::stoul(hex.substr(at, 2), nullptr, 16);
        const unsigned high = std::stoul(hex.substr(at + 2, 2), nullptr, 16);
        text += static_cast<wchar_t>(low | (high << 8));
    }
    return text;
}

std::string HexOf(const std::wstring& text) {
    std::string hex;
    char byte[3];
    for (wchar_t unit : text) {
        for (unsigned part : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
            std::snprintf(byte, sizeof byte, "%02x", part);
            hex += byte;
        }
    }
    return hex;
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::wstring::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

struct Paths {
    std::wstring captured;   // the server's full path as captured
    std::wstring shortPath;  // its short form
    std::wstring installed;  // the installed folder, ending in a backslash
};

// The captured paths made the installed ones: a folder as Windows Installer gives it, with its
// backslash.
std::wstring Installed(std::wstring text, const Paths& paths) {
    const std::wstring folder = paths.captured.substr(0, paths.captured.rfind(L'\\'));
    const std::wstring file = paths.captured.substr(folder.size() + 1);
    ReplaceAll(text, paths.captured, paths.installed + file);
    if (!paths.shortPath.empty()) {
        ReplaceAll(text, paths.shortPath, paths.installed + file);
    }
    ReplaceAll(text, folder + L"\\", paths.installed);
    ReplaceAll(text, folder, paths.installed);
    return text;
}

// What reg import wrote as the package built with wixl writes it: wixl writes strings and
// numbers, an expandable string and binary data as strings (their types are checked in the
// .wxs itself), has no multi-strings, and takes no text of more than one code page, which the
// script leaves out of its build; the values WiX has no type for are left out of the source.
RegistrySnapshot AsWixlWritesIt(const RegistrySnapshot& imported, const Paths& paths) {
    RegistrySnapshot expected;
    for (const auto& [path, data] : imported) {
        const std::size_t colon = data.find(':');
        const std::string type = data.substr(0, colon);
        const std::string bytes = colon == std::string::npos ? "" : data.substr(colon + 1);
        if (data.empty()) {
            expected[path] = data;
        } else if (type == "type 1" || type == "type 2") {
            std::wstring text = TextOf(bytes);
            text.pop_back();
            bool ascii = true;
            for (wchar_t unit : text) {
                ascii = ascii && unit < 0x80;
            }
            if (ascii) {
                expected[path] = "type 1:" + HexOf(Installed(text, paths) + L'\0');
            }
        } else if (type == "type 3") {
            std::wstring hex;
            for (char digit : bytes) {
                hex += static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(digit)));
            }
            expected[path] = "type 1:" + HexOf(hex + L'\0');
        } else if (type == "type 4") {
            expected[path] = data;
        }
    }
    return expected;
}

// Deletes the keys that after holds and before does not, the topmost of each branch whole, and
// says whether they are gone.
bool DeleteNewKeys(const RegistrySnapshot& before, const RegistrySnapshot& after, REGSAM view) {
    bool gone = true;
    for (const auto& [path, data] : after) {
        const std::size_t parent = path.rfind(L'\\');
        if (!data.empty() || path.find(L"\\:") != std::wstring::npos || before.count(path) != 0 ||
            before.count(path.substr(0, parent)) == 0) {
            continue;
        }
        const HKEY hive = path.compare(0, 4, L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        const std::wstring key = path.substr(5);
        RegistryKey opened;
        if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_ALL_ACCESS | view, opened.Receive()) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(opened.Get(), nullptr);
        }
        gone = RegDeleteKeyExW(hive, key.c_str(), view, 0) == ERROR_SUCCESS && gone;
    }
    return gone;
}

std::wstring Folder(const std::string& variable, const std::string& name) {
    return Widen(Setting(variable.c_str()) + "\\" + name + "\\");
}

TEST(InstalledPackage, WritesWhatTheRegFileWritesWithTheInstalledPathsAndRemovesIt) {
    const std::string package = Setting("COMENROL_PACKAGE");
    const std::string regFile = Setting("COMENROL_REG_FILE");
    ASSERT_FALSE(package.empty() || regFile.empty()) << "run by msi_package_test";
    Paths paths;
    paths.captured = Widen(Setting("COMENROL_CAPTURED"));
    wchar_t shortPath[MAX_PATH];
    const DWORD shortLength = GetShortPathNameW(paths.captured.c_str(), shortPath, MAX_PATH);
    if (shortLength > 0 && shortLength < MAX_PATH) {
        paths.shortPath.assign(shortPath, shortLength);
    }
    const bool perUser = Setting("COMENROL_SCOPE") == "user";
    const bool x64 = Setting("COMENROL_64") == "1";
    const auto Registry = [x64] { return RegistryView(x64 ? KEY_WOW64_64KEY : 0); };
    const char* programFiles = x64 ? "ProgramW6432" : "ProgramFiles";
    paths.installed = Folder(perUser ? "LOCALAPPDATA" : programFiles, Setting("COMENROL_FOLDER"));

    const RegistrySnapshot before = Registry();
    ASSERT_TRUE(EndedWell(RunCommand("msiexec /i \"" + package + "\" /qn")));
    const RegistrySnapshot installed = Registry();
    const std::wstring file = paths.captured.substr(paths.captured.rfind(L'\\') + 1);
    EXPECT_NE(GetFileAttributesW((paths.installed + file).c_str()), INVALID_FILE_ATTRIBUTES)
        << Narrow(paths.installed + file);
    if (const std::string progId = Setting("COMENROL_CLIENT"); !progId.empty()) {
        const ChildResult client = RunSampleClient(progId);
        EXPECT_TRUE(EndedWell(client));
        EXPECT_EQ(client.standardOutput.find("Hello from " + progId), 0u) << Printed(client);
    }
    ASSERT_TRUE(EndedWell(RunCommand("msiexec /x \"" + package + "\" /qn")));
    const RegistrySnapshot removed = Registry();
    EXPECT_EQ(SnapshotDifferences(WithoutInstallersOwn(before), WithoutInstallersOwn(removed)), "")
        << "the removal leaves the registry as it was";

    const std::string reg = x64 ? "C:\\windows\\sysnative\\reg.exe" : "reg";
    ASSERT_TRUE(EndedWell(RunCommand(reg + " import \"" + regFile + "\"")));
    const RegistrySnapshot imported = Registry();
    EXPECT_TRUE(DeleteNewKeys(removed, imported, x64 ? KEY_WOW64_64KEY : 0))
        << "the keys the .reg file imported are deleted again";
    EXPECT_EQ(SnapshotDifferences(AsWixlWritesIt(Written(removed, imported), paths),
                                  Written(before, installed)),
              "");
}

}  // namespace
