// comenrol on a server nobody here wrote: Wine's dxdiagn.dll, which exports the machine-wide
// pair only.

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

}  // namespace
