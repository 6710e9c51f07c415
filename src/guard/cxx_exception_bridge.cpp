#include "guard/cxx_exception_bridge.h"

#include "platform/error_stream.h"
#include "platform/tool_directory.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <string>

namespace {

// The bridge's file name in the tool's folder, and the runtime modules whose presence in the
// process means a server brought the MinGW C++ runtime along. Each architecture has its own
// bridge, named apart so the two cannot be mixed up, and its own unwinder DLL: DWARF-2 tables
// on x86, SEH on x64.
#if defined(_WIN64)
constexpr const wchar_t* BridgeFileName = L"comenrol64_bridge.dll";
constexpr const char* CppRuntimeModuleNames[] = {"libstdc++-6.dll", "libgcc_s_seh-1.dll"};
#else
constexpr const wchar_t* BridgeFileName = L"comenrol_bridge.dll";
constexpr const char* CppRuntimeModuleNames[] = {"libstdc++-6.dll", "libgcc_s_dw2-1.dll"};
#endif

void ReportMissingBridge(const std::wstring& path, const std::string& reason) {
    WriteErrorLine("comenrol: cannot load the C++ exception bridge '" + Utf8FromWide(path) +
                   "': " + reason +
                   "; a C++ exception escaping the server cannot be reported");
}

}  // namespace

BridgeCall CppExceptionBridgeForLoadedServer() {
    for (const char* name : CppRuntimeModuleNames) {
        if (GetModuleHandleA(name) == nullptr) {
            return nullptr;
        }
    }
    // By full path: a bare name would let the loader pick up any file of that name.
    std::wstring path = ToolDirectory() + L"\\" + BridgeFileName;
    HMODULE bridge = LoadLibraryW(path.c_str());
    if (bridge == nullptr) {
        ReportMissingBridge(path, SystemErrorText(GetLastError(), Utf8FromWide(path)));
        return nullptr;
    }
    FARPROC call = GetProcAddress(bridge, BridgeCallName);
    if (call == nullptr) {
        ReportMissingBridge(path, std::string("it does not export ") + BridgeCallName);
        return nullptr;
    }
    return reinterpret_cast<BridgeCall>(reinterpret_cast<void*>(call));
}
