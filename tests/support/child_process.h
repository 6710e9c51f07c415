#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>

// What a child's standard output is connected to.
enum class OutputTarget {
    CapturedPipe,  // the write end of a pipe that is read to the end
    Missing,       // INVALID_HANDLE_VALUE in STARTUPINFO
    PipeReadEnd,   // a handle that exists but cannot be written
    ReadOnlyFile,  // a file opened for reading only
};

struct ChildLaunch {
    std::string applicationPath;  // empty: CreateProcessW finds it from the command line
    // Widened from the ANSI code page, as CreateProcessA would, unless wideCommandLine is set;
    // either goes to CreateProcessW as it is.
    std::string commandLine;
    std::wstring wideCommandLine;
    std::string workingDirectory;
    // Set in the child's environment on top of this process's own; names listed here with an
    // empty value are left out.
    std::map<std::string, std::string> environment;
    OutputTarget standardOutput = OutputTarget::CapturedPipe;
    DWORD timeoutMilliseconds = 60000;
    // Called with the child's process once it has started, before it is waited for: for a test
    // that acts on the running child.
    std::function<void(HANDLE process)> whileRunning;
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitStatus = 0;
    std::string standardOutput;  // empty unless captured
    std::string standardError;
    std::string failure;  // why the child could not be run, for the test's message
};

// Starts the program with exactly the given command line and its own standard handles, waits
// for it (killing it on timeout) and collects what it wrote.
ChildResult RunChild(const ChildLaunch& launch);
