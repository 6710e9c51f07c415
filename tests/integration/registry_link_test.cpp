// /capture: and /user on a server that makes registry links, in each build: nothing is read or
// deleted through a link, and the run says what it did not keep.

#include "comenrol_runner.h"
#include "platform/owned_registry_key.h"
#include "registry_links.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Stands for a key the user already had. Its two values are written before the first run and read
// back after every case, so a run that reads or deletes through a link shows up as a changed text.
const std::wstring TargetKey = L"Software\\ComenrolFixture Target";
const std::wstring UserClasses = L"Software\\Classes\\";

// Creates the key or opens it if it is there, so a second call on the same key adds a value beside
// the first. An empty name sets the default value. The first failing status comes back; the value
// is not tried when the key fails.
LSTATUS SetString(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    OwnedRegistryKey opened;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, opened.Receive(), nullptr);
    if (status == ERROR_SUCCESS) {
        // REG_SZ data is measured in bytes and includes the terminating null: "kept too" has 8
        // characters, so (8 + 1) * 2 = 18 bytes.
        status = RegSetValueExW(opened.Get(), name, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    return status;
}

// Folds every failure, be it a lost key, a lost value or a text too long for the buffer, into one
// marker that differs from both texts the test writes, so each of them fails the comparison.
std::wstring StringOf(const std::wstring& key, const wchar_t* name) {
    wchar_t text[64] = {};
    // Offers 63 of the 64 elements, 126 bytes. The last one keeps its zero, so the text ends
    // inside the array even if the value was stored without a terminator.
    DWORD size = sizeof text - sizeof text[0];
    OwnedRegistryKey opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, opened.Receive()) !=
            ERROR_SUCCESS ||
        RegQueryValueExW(opened.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS) {
        return L"(missing)";
    }
    return text;
}

void DeleteWhatTheServerMerged() {
    for (const wchar_t* key : {L"ComenrolFixture.Plain", L"ComenrolFixture.Cycle"}) {
        // The subkey goes before its parent, because Windows does not delete a key that still has
        // subkeys.
        DeleteKeyAsItself(HKEY_CURRENT_USER, UserClasses + key + L"\\Loop");
        DeleteKeyAsItself(HKEY_CURRENT_USER, UserClasses + key);
    }
}

struct LinkCase {
    const char* name;
    // FILE stands for the capture path and is replaced, quotes included, just before the run.
    // Options without it pass unchanged.
    const char* options;
    const char* action;
    DWORD status;
    // The whole of standard error, not just its start; empty means the run must stay silent.
    std::string line;
};

// Both prefixes stop inside the key path, so a case adds only the rest of the key and the line
// end. They must stay above LinkCases, which joins them while it is initialised: objects in one
// file are initialised in the order they are defined.
const std::string NotCaptured =
    "comenrol: nothing captured, the server made a registry link, which a .reg file cannot "
    "hold: HKEY_LOCAL_MACHINE\\Software\\Classes\\";
const std::string NotKept =
    "comenrol: not kept, the server made a registry link: HKEY_LOCAL_MACHINE\\Software\\Classes\\";

// One after the other: they share the target key, in a prefix other tests run in meanwhile.
const LinkCase LinkCases[] = {
    {"CaptureOfALinkToTheUsersKey", "/capture:FILE", "link-to-user", 1,
     NotCaptured + "ComenrolFixture.Link\r\n"},
    {"CaptureOfACycle", "/capture:FILE", "link-cycle", 1,
     NotCaptured + "ComenrolFixture.Cycle\\Loop\r\n"},
    {"UserOfALinkToTheUsersKey", "/user", "link-to-user", 7,
     NotKept + "ComenrolFixture.Link\r\n"},
    {"UserOfACycle", "/user", "link-cycle", 7, NotKept + "ComenrolFixture.Cycle\\Loop\r\n"},
    // Through HKEY_CLASSES_ROOT the cycle lands in the user's classes, which the next run reads.
    {"UserOfACycleInTheUsersClasses", "/user", "root-link-cycle", 0, ""},
    {"UserAfterIt", "/user", "", 0, ""},
};

TEST(LinkingServer, IsNeitherFollowedNorKeptAndTheUsersKeyStaysWhole) {
    ASSERT_EQ(SetString(TargetKey, L"", L"the user's own"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(TargetKey, L"Second", L"kept too"), ERROR_SUCCESS);
    TemporaryDirectory folder("comenrol links");
    const std::string file = folder.PathOf("keys.reg");
    for (const LinkCase& linkCase : LinkCases) {
        SCOPED_TRACE(linkCase.name);
        std::string options = linkCase.options;
        ReplacePlaceholder(options, "FILE", '"' + file + '"');
        ComenrolRunner runner;
        const ComenrolOutcome outcome = runner.Run(
            {"comenrol " + options + " \"" +
                 ComenrolRunner::FixturePath("fixture_hostile_registry.dll") + '"',
             linkCase.action},
            ComenrolRunner::ToolPath(), folder.Path(), {});
        ASSERT_TRUE(Completed(outcome));
        EXPECT_EQ(outcome.process.exitStatus, linkCase.status) << Describe(outcome);
        EXPECT_EQ(outcome.process.standardError, linkCase.line) << Describe(outcome);
        // No case may leave a capture file: a refused capture writes none, and the /user runs are
        // given no path.
        EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
        // Checked after each case, not once at the end, so the trace names the run that did the
        // damage.
        EXPECT_EQ(StringOf(TargetKey, L""), L"the user's own");
        EXPECT_EQ(StringOf(TargetKey, L"Second"), L"kept too");
    }
    // Cleaning up has to wait for the last case: "UserAfterIt" needs to meet the keys that
    // "root-link-cycle" left in the user's classes.
    DeleteWhatTheServerMerged();
    DeleteKeyAsItself(HKEY_CURRENT_USER, TargetKey);
}

}  // namespace
