#include "platform/tool_run.h"

#include "platform/unique_handle.h"

#include <windows.h>

namespace {

std::uint64_t TimeValue(const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

std::optional<std::uint64_t> StartTimeOf(HANDLE process) {
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) {
        return std::nullopt;
    }
    return TimeValue(creation);
}

}  // namespace

RunIdentity ThisRun() {
    RunIdentity run;
    run.processId = GetCurrentProcessId();
    run.startTime = StartTimeOf(GetCurrentProcess()).value_or(0);
    return run;
}

bool HasEnded(const RunIdentity& run) {
    if (run.processId == GetCurrentProcessId()) {
        return run.startTime != ThisRun().startTime;
    }
    const UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, run.processId));
    if (process.Get() == nullptr) {
        // Any other refusal (access denied) is of a process that exists.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.Get(), &exitCode) && exitCode != STILL_ACTIVE) {
        return true;
    }
    if (!run.startTime) {
        return false;
    }
    const std::optional<std::uint64_t> startTime = StartTimeOf(process.Get());
    return startTime && *startTime != *run.startTime;
}
