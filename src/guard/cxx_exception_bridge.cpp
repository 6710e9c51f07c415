#include "guard/cxx_exception_bridge.h"

#include "platform/tool_directory.h"
#include "platform/tool_files.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <string>

namespace {

// The runtime modules whose presence in the process means a server brought the MinGW C++ runtime
// along. Each architecture has its own bridge (platform/tool_files.h), named apart so the two
// cannot be mixed up, and its own unwinder DLL: DWARF-2 tables on x86, SEH on x64.
#if defined(_WIN64)
constexpr const char* CppRuntimeModuleNames[] = {"libstdc++-6.dll", "libgcc_s_seh-1.dll"};
#else
constexpr const char* CppRuntimeModuleNames[] = {"libstdc++-6.dll", "libgcc_s_dw2-1.dll"};
#endif

const char* const WithoutTheBridge = "; a C++ exception escaping the server cannot be reported";

std::string BridgeNamed(const std::wstring& path) {
    return "cannot load the C++ exception bridge '" + Utf8FromWide(path) + "': ";
}

}  // namespace

BridgeLookup CppExceptionBridgeForLoadedServer() {
    BridgeLookup lookup;
    for (const char* name : CppRuntimeModuleNames) {
        if (GetModuleHandleA(name) == nullptr) {
            return lookup;
        }
    }
    // By full path: a bare name would let the loader pick up any file of that name.
    std::wstring path = ToolDirectory() + L"\\" + BridgeFileName;
    HMODULE bridge = LoadLibraryW(path.c_str());
    if (bridge == nullptr) {
        lookup.missing = ReportLine{
            BridgeNamed(path),
            SystemCode{SystemCode::Kind::Error, GetLastError(), Utf8FromWide(path), {}},
            WithoutTheBridge};
        return lookup;
    }
    FARPROC call = GetProcAddress(bridge, BridgeCallName);
    if (call == nullptr) {
        lookup.missing = ReportLine{
            BridgeNamed(path) + "it does not export " + BridgeCallName, std::nullopt,
            WithoutTheBridge};
        return lookup;
    }
    lookup.call = reinterpret_cast<BridgeCall>(reinterpret_cast<void*>(call));
    return lookup;
}
