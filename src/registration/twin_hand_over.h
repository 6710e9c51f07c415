#pragma once

#include <windows.h>

#include <string>

// The architecture as users know it: "x86", "x64", "ARM64"; the number for one without a name.
std::string MachineName(WORD machine);

// The twin's command line: the twin's path in quotes, then everything after this command line's
// program name, code unit for code unit.
std::wstring TwinCommandLine(const wchar_t* commandLine, const std::wstring& twinPath);

struct TwinHandOver {
    enum class Result {
        NotForTheTwin,   // no PE image, this tool's own machine, or handed over already
        TwinExited,      // the twin ran; exitStatus is its own
        TwinNotStarted,  // startError says why
        OtherMachine,    // neither this tool's machine nor the twin's
    };
    Result result = Result::NotForTheTwin;
    WORD machine = 0;
    std::string twinFileName;
    std::wstring twinPath;
    DWORD exitStatus = 0;
    DWORD startError = 0;
};

// For a library the loader refused: when the file the loader's search finds for
// path (UTF-8) is for the twin's architecture, runs the twin from this tool's folder on the same
// command line, current directory and standard handles, and waits for it. A tool the twin
// started never hands the library back.
TwinHandOver HandOverToTwin(const std::string& path);
