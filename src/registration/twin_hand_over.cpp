#include "registration/twin_hand_over.h"

#include "core/pe_image.h"
#include "platform/own_machine.h"
#include "platform/tool_directory.h"
#include "platform/tool_files.h"
#include "platform/unique_handle.h"
#include "platform/wide_command_line.h"
#include "platform/wide_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

#if defined(_WIN64)
constexpr WORD TwinMachine = IMAGE_FILE_MACHINE_I386;
#else
constexpr WORD TwinMachine = IMAGE_FILE_MACHINE_AMD64;
#endif

// Set in the twin's environment, so that the twin never hands a library back.
constexpr const char* HandedOverVariable = "COMENROL_HANDED_OVER";

// A library mapped as plain data, for its headers; never run.
class DataFileMapping {
public:
    explicit DataFileMapping(const std::wstring& path)
        : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    DataFileMapping(const DataFileMapping&) = delete;
    DataFileMapping& operator=(const DataFileMapping&) = delete;
    ~DataFileMapping() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }

    std::optional<WORD> Machine() const {
        if (module_ == nullptr) {
            return std::nullopt;
        }
        // The low bits of a data file's handle mark it as such; the mapping starts below them.
        auto base = reinterpret_cast<const unsigned char*>(
            reinterpret_cast<std::uintptr_t>(module_) & ~static_cast<std::uintptr_t>(3));
        MEMORY_BASIC_INFORMATION memory;
        if (VirtualQuery(base, &memory, sizeof memory) == 0 || memory.State != MEM_COMMIT) {
            return std::nullopt;
        }
        std::size_t readable =
            memory.RegionSize - (base - static_cast<const unsigned char*>(memory.BaseAddress));
        return ReadPeMachine(std::string_view(reinterpret_cast<const char*>(base), readable));
    }

private:
    HMODULE module_;
};

// The twin gets copies that it can inherit, whatever this process was given.
UniqueHandle InheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return UniqueHandle();
    }
    return UniqueHandle(copy);
}

HANDLE HandleForTwin(const UniqueHandle& copy, DWORD standardHandle) {
    return copy.Valid() ? copy.Get() : GetStdHandle(standardHandle);
}

void RunTwin(TwinHandOver& handOver) {
    std::wstring commandLine = TwinCommandLine(GetCommandLineW(), handOver.twinPath);
    UniqueHandle input = InheritableCopy(GetStdHandle(STD_INPUT_HANDLE));
    UniqueHandle output = InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    UniqueHandle error = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = HandleForTwin(input, STD_INPUT_HANDLE);
    startup.hStdOutput = HandleForTwin(output, STD_OUTPUT_HANDLE);
    startup.hStdError = HandleForTwin(error, STD_ERROR_HANDLE);
    // This process ends once the twin has, so its own environment can carry the mark.
    SetEnvironmentVariableA(HandedOverVariable, "1");
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(handOver.twinPath.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &process)) {
        handOver.startError = GetLastError();
        handOver.result = TwinHandOver::Result::TwinNotStarted;
        return;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    WaitForSingleObject(processHandle.Get(), INFINITE);
    GetExitCodeProcess(processHandle.Get(), &handOver.exitStatus);
    handOver.result = TwinHandOver::Result::TwinExited;
}

}  // namespace

std::string MachineName(WORD machine) {
    switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
        return "x86";
    case IMAGE_FILE_MACHINE_AMD64:
        return "x64";
    case IMAGE_FILE_MACHINE_ARM64:
        return "ARM64";
    case IMAGE_FILE_MACHINE_ARM:
    case IMAGE_FILE_MACHINE_THUMB:
    case IMAGE_FILE_MACHINE_ARMNT:
        return "32-bit ARM";
    case IMAGE_FILE_MACHINE_IA64:
        return "Itanium";
    default:
        char number[24];
        std::snprintf(number, sizeof number, "machine 0x%04X", machine);
        return number;
    }
}

std::wstring TwinCommandLine(const wchar_t* commandLine, const std::wstring& twinPath) {
    return L'"' + twinPath + L'"' + AfterProgramName(commandLine);
}

TwinHandOver HandOverToTwin(const std::string& path) {
    TwinHandOver handOver;
    if (GetEnvironmentVariableA(HandedOverVariable, nullptr, 0) != 0) {
        return handOver;
    }
    std::optional<WORD> machine = DataFileMapping(WideFromUtf8(path)).Machine();
    if (!machine || *machine == OwnMachine) {
        return handOver;
    }
    handOver.machine = *machine;
    if (*machine != TwinMachine) {
        handOver.result = TwinHandOver::Result::OtherMachine;
        return handOver;
    }
    handOver.twinFileName = Utf8FromWide(TwinFileName);
    handOver.twinPath = ToolDirectory() + L"\\" + TwinFileName;
    RunTwin(handOver);
    return handOver;
}
