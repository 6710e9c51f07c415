#include "programs_under_test.h"

#include "program_directory.h"
#include "temporary_directory.h"

#include <windows.h>

namespace {

std::wstring ThisProgramDirectory() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    return name.substr(0, name.find_last_of(L'\\'));
}

std::string Quoted(const std::wstring& path) { return '"' + Narrow(path) + '"'; }

}  // namespace

std::wstring ToolPath() { return ThisProgramDirectory() + L"\\comenrol.exe"; }

std::wstring ServerPath(const wchar_t* fileName) {
    return Widen(ServerDirectory()) + L'\\' + fileName;
}

ChildResult RunComenrol(const std::string& options, const std::wstring& dllPath,
                        const std::map<std::string, std::string>& environment) {
    ChildLaunch launch;
    launch.commandLine = Quoted(ToolPath()) + ' ' + options + ' ' + Quoted(dllPath);
    // As a user runs it: from a folder that is not the servers', whose own folder supplies their
    // runtime DLLs.
    static const TemporaryDirectory elsewhere("comenrol current folder");
    launch.workingDirectory = elsewhere.Path();
    launch.environment = environment;
    return RunChild(launch);
}

std::wstring SystemPath(const wchar_t* fileName) {
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    return std::wstring(directory, length) + L'\\' + fileName;
}

ChildResult RunSampleClient(const std::string& argument) {
    ChildLaunch launch;
    launch.commandLine = Quoted(ServerPath(L"comenrol_sample_client.exe")) + ' ' + argument;
    return RunChild(launch);
}

std::string Printed(const ChildResult& result) {
    return result.standardOutput + result.standardError;
}

testing::AssertionResult Succeeded(const ChildResult& result) {
    if (!result.started) {
        return testing::AssertionFailure() << "could not start: " << result.failure;
    }
    if (result.timedOut) {
        return testing::AssertionFailure() << "did not finish in time; printed:\n"
                                           << Printed(result);
    }
    if (result.exitStatus != 0) {
        return testing::AssertionFailure() << "exit status " << result.exitStatus << "; printed:\n"
                                           << Printed(result);
    }
    return testing::AssertionSuccess();
}
