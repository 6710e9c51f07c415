#pragma once

#include "platform/ansi_command_line.h"

#include <windows.h>

#include <string>

// The architecture as users know it: "x86", "x64", "ARM64"; the number for one without a name.
std::string MachineName(WORD machine);

// The twin's command line: the twin's path in quotes, then everything after this command line's
// program name, byte for byte.
std::string TwinCommandLine(const char* commandLine, const std::string& twinPath,
                            CharacterStepper step = NextAnsiCharacter);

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
    std::string twinPath;
    DWORD exitStatus = 0;
    DWORD startError = 0;
};

// For a library the loader refused: when the file the loader's search finds for
// path is for the twin's architecture, runs the twin from this tool's folder on the same
// command line, current directory and standard handles, and waits for it. A tool the twin
// started never hands the library back.
TwinHandOver HandOverToTwin(const std::string& path);
