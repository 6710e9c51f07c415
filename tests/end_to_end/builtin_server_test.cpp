// comenrol on servers nobody here wrote: Wine's dxdiagn.dll, which exports the machine-wide
// pair only, qcap.dll, which needs COM initialised, and cryptnet.dll, which registers only
// machine settings, no classes.

#include "programs_under_test.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

const std::wstring DxDiagProviderClassKey =
    L"Software\\Classes\\CLSID\\{A65B8071-3BFE-4213-9A5B-491DA4461CA7}";

std::wstring DxDiagServerPath() {
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    return std::wstring(directory, length) + L"\\dxdiagn.dll";
}

// The prefix is shared with every other test: the server must be registered when the case ends.
class RegisteredAtExit {
public:
    explicit RegisteredAtExit(std::wstring serverPath) : serverPath_(std::move(serverPath)) {}
    RegisteredAtExit(const RegisteredAtExit&) = delete;
    RegisteredAtExit& operator=(const RegisteredAtExit&) = delete;
    ~RegisteredAtExit() { RunComenrol("/r", serverPath_); }

private:
    std::wstring serverPath_;
};

TEST(WineBuiltInServer, UnregisteringRemovesItsClassAndRegisteringRestoresIt) {
    const std::wstring serverPath = DxDiagServerPath();
    const RegisteredAtExit restore(serverPath);

    ASSERT_TRUE(Succeeded(RunComenrol("/u", serverPath)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, DxDiagProviderClassKey));

    ASSERT_TRUE(Succeeded(RunComenrol("/r", serverPath)));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, DxDiagProviderClassKey + L"\\InprocServer32"));
}

// Wine registers qcap.dll in every prefix, so registering it again changes nothing.
TEST(WineBuiltInServer, QcapNeedsOleAndTheToolSaysSo) {
    const std::wstring serverPath = SystemPath(L"qcap.dll");
    const ChildResult plain = RunComenrol("/r", serverPath);
    ASSERT_TRUE(plain.started);
    EXPECT_EQ(plain.exitStatus, 5u) << Printed(plain);
    EXPECT_NE(plain.standardError.find("failed with status 0x800401F0"), std::string::npos)
        << Printed(plain);
    const std::string hint = "try /ole\r\n";
    ASSERT_GE(plain.standardError.size(), hint.size()) << Printed(plain);
    EXPECT_EQ(plain.standardError.substr(plain.standardError.size() - hint.size()), hint);

    EXPECT_TRUE(Succeeded(RunComenrol("/ole", serverPath)));
}

// Wine registers cryptnet.dll in every prefix, whose unregistration opens its machine settings
// key to take its name out of a value there: in the empty stand-in of /user the key is new, but
// the machine has it, so the server created nothing.
const std::wstring RevocationKey =
    L"Software\\Microsoft\\Cryptography\\OID\\EncodingType 1\\CertDllVerifyRevocation\\DEFAULT";

TEST(WineBuiltInServer, PerUserRunsOfCryptnetNameOnlyWhatItWroteForTheMachine) {
    const std::wstring serverPath = SystemPath(L"cryptnet.dll");
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, RevocationKey));

    const ChildResult unregistered = RunComenrol("/u /user", serverPath);
    EXPECT_TRUE(Succeeded(unregistered));
    EXPECT_EQ(unregistered.standardError, "");

    const ChildResult registered = RunComenrol("/user", serverPath);
    ASSERT_TRUE(registered.started);
    EXPECT_EQ(registered.exitStatus, 7u) << Printed(registered);
    EXPECT_NE(registered.standardError.find(
                  "comenrol: not kept, values the server wrote for the whole machine: "
                  "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Cryptography\\OID\\EncodingType "
                  "1\\CertDllVerifyRevocation\\DEFAULT\r\n"),
              std::string::npos)
        << Printed(registered);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, RevocationKey));
}

}  // namespace
