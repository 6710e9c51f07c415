#pragma once

// The command line parsed into what to do and how: pure, so that it can be tested and fuzzed
// without Windows.

#include <optional>
#include <string>
#include <vector>

// Byte-wise: only a to z change, so the length never does.
std::string UpperCaseAscii(std::string text);

enum class Operation {
    Usage,  // no arguments
    Help,   // /? alone
    Register,
    Unregister,
    WrongUse,
};

// regsvr32's /i and /i:cmdline: DllInstall is called too, with the text after the colon as the
// splitter gave it (empty for a bare /i).
struct InstallRequest {
    std::string commandLine;
    // regsvr32's /n takes it away: DllInstall alone, not the register or unregister entry point.
    bool withRegistration = true;
};

// The library, the capture file and the text for DllInstall are UTF-8 of the wide command line,
// lone surrogates kept (core/utf8_text.h), so that each goes back to the system unchanged. The
// switches are ASCII, and no byte of a UTF-8 character other than ASCII is one of theirs.
struct Command {
    Operation operation = Operation::Usage;
    std::string library;
    bool perUser = false;  // the scope, /user: machine-wide registration done for the user
    // /capture:FILE, only with Register: the registration is written to FILE instead.
    std::optional<std::string> captureFile;
    std::optional<InstallRequest> install;  // /i
    bool initializeOle = false;             // /ole
    // For wrong use: the line (without the tool's prefix) naming the offending argument, empty
    // for a command line of the forms without options, which is answered with the usage line
    // alone, as regsvr32 answers it.
    std::string wrongUseReason;
};

// Arguments after the program name.
Command ParseCommand(const std::vector<std::string>& arguments);

extern const char* const UsageLine;

// The lines of the /? help: the command line forms, the switches, the exit statuses.
const std::vector<std::string>& HelpLines();
