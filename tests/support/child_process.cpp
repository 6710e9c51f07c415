#include "child_process.h"

#include "ansi_text.h"
#include "file_contents.h"
#include "platform/unique_handle.h"
#include "temporary_directory.h"

#include <optional>
#include <thread>
#include <vector>

namespace {

bool SameNameIgnoringCase(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, entry.c_str(),
                          static_cast<int>(name.size()), name.c_str(),
                          static_cast<int>(name.size())) == CSTR_EQUAL;
}

// This process's environment with the launch's variables put over it, in the ANSI code page.
std::vector<char> EnvironmentBlock(const std::map<std::string, std::string>& overrides) {
    std::vector<char> block;
    LPCH own = GetEnvironmentStringsA();
    for (const char* entry = own; *entry != '\0'; entry += lstrlenA(entry) + 1) {
        std::string text = entry;
        bool replaced = false;
        for (const auto& variable : overrides)
            replaced = replaced || SameNameIgnoringCase(text, variable.first);
        if (!replaced)
            block.insert(block.end(), text.c_str(), text.c_str() + text.size() + 1);
    }
    FreeEnvironmentStringsA(own);
    for (const auto& [name, value] : overrides) {
        if (value.empty())
            continue;
        std::string text = name + "=" + value;
        block.insert(block.end(), text.c_str(), text.c_str() + text.size() + 1);
    }
    block.push_back('\0');
    if (block.size() == 1)
        block.push_back('\0');
    return block;
}

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

// Only the end given to the child is inheritable, so the parent's ends see the child's end close.
Pipe CreateChildPipe(bool childGetsWriteEnd) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0))
        return {};
    Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
    HANDLE parentEnd = childGetsWriteEnd ? read : write;
    SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

UniqueHandle OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    return UniqueHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Drains a pipe on a thread of its own, so a child that fills one pipe never blocks on it.
class PipeReader {
public:
    explicit PipeReader(UniqueHandle readEnd)
        : readEnd_(std::move(readEnd)), thread_([this] { ReadToEnd(); }) {}
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() {
        if (thread_.joinable())
            thread_.join();
    }

    std::string Finish() {
        thread_.join();
        return contents_;
    }

private:
    void ReadToEnd() {
        char chunk[4096];
        DWORD read = 0;
        while (ReadFile(readEnd_.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
            contents_.append(chunk, read);
    }

    UniqueHandle readEnd_;
    std::string contents_;
    std::thread thread_;
};

std::string LastErrorText(const char* what) {
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

ChildResult RunChild(const ChildLaunch& launch) {
    ChildResult result;

    UniqueHandle input = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    Pipe errorPipe = CreateChildPipe(true);
    Pipe outputPipe;
    std::optional<TemporaryDirectory> outputDirectory;
    UniqueHandle outputFile;
    HANDLE childOutput = INVALID_HANDLE_VALUE;
    switch (launch.standardOutput) {
    case OutputTarget::CapturedPipe:
        outputPipe = CreateChildPipe(true);
        childOutput = outputPipe.write.Get();
        break;
    case OutputTarget::Missing:
        break;
    case OutputTarget::PipeReadEnd:
        outputPipe = CreateChildPipe(false);
        childOutput = outputPipe.read.Get();
        break;
    case OutputTarget::ReadOnlyFile:
        outputDirectory.emplace("comenrol output");
        outputFile =
            OpenInheritable(outputDirectory->PathOf("stdout.txt"), GENERIC_READ, CREATE_NEW);
        childOutput = outputFile.Get();
        break;
    }
    if (!input.Valid() || !errorPipe.write.Valid() ||
        (launch.standardOutput != OutputTarget::Missing && childOutput == INVALID_HANDLE_VALUE)) {
        result.failure = LastErrorText("preparing the standard handles");
        return result;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = childOutput;
    startup.hStdError = errorPipe.write.Get();

    std::wstring commandLine =
        launch.wideCommandLine.empty() ? Widen(launch.commandLine) : launch.wideCommandLine;
    std::vector<char> environment = EnvironmentBlock(launch.environment);
    PROCESS_INFORMATION process{};
    const std::wstring applicationPath = Widen(launch.applicationPath);
    const std::wstring workingDirectory = Widen(launch.workingDirectory);
    // The environment block stays in the ANSI code page, which CreateProcessW takes as well.
    if (!CreateProcessW(applicationPath.empty() ? nullptr : applicationPath.c_str(),
                        commandLine.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                        &process)) {
        result.failure = LastErrorText("CreateProcessW");
        return result;
    }
    result.started = true;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);

    // The child holds its own copies now; ours would keep the pipes from ever ending.
    errorPipe.write.Reset();
    PipeReader errorReader(std::move(errorPipe.read));
    std::optional<PipeReader> outputReader;
    if (launch.standardOutput == OutputTarget::CapturedPipe) {
        outputPipe.write.Reset();
        outputReader.emplace(std::move(outputPipe.read));
    }

    if (launch.whileRunning)
        launch.whileRunning(processHandle.Get());
    if (WaitForSingleObject(processHandle.Get(), launch.timeoutMilliseconds) != WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(processHandle.Get(), 255);
        WaitForSingleObject(processHandle.Get(), INFINITE);
    }
    GetExitCodeProcess(processHandle.Get(), &result.exitStatus);

    result.standardError = errorReader.Finish();
    if (outputReader)
        result.standardOutput = outputReader->Finish();
    if (outputDirectory) {
        outputFile.Reset();
        result.standardOutput = ReadWholeFile(outputDirectory->PathOf("stdout.txt"));
    }
    return result;
}
