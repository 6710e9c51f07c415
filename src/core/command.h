#pragma once

// The command line parsed into what to do and how: pure, so that it can be tested and fuzzed
// without Windows.

#include <string>
#include <vector>

// Byte-wise: only a to z change, so the length never does.
std::string UpperCaseAscii(std::string text);
bool IsSwitch(const std::string& argument, const char* upperCaseLiteral);

enum class Operation {
    Usage,  // no arguments
    Help,   // /? alone
    Register,
    Unregister,
    Capture,  // register into scratch keys and write what was written as a .reg file
    WrongUse,
};

// The library, the capture file and the text for DllInstall are UTF-8 of the wide command line,
// lone surrogates kept (core/utf8_text.h), so that each goes back to the system unchanged. The
// switches are ASCII, and no byte of a UTF-8 character other than ASCII is one of theirs.
struct Command {
    Operation operation = Operation::Usage;
    std::string library;
    bool perUser = false;        // /user
    bool initializeOle = false;  // /ole
    std::string captureFile;
    // regsvr32's /i and /i:cmdline: DllInstall is called too, with the text after the colon as
    // the splitter gave it (empty for a bare /i).
    bool callInstall = false;
    std::string installCommandLine;
    // regsvr32's /n, only with /i: DllInstall alone, not the register or unregister entry point.
    bool skipRegistration = false;
    // For wrong use: the line naming the offending argument, empty when the command line used
    // only the forms that came before the options, whose wrong use stays the usage line alone.
    std::string wrongUseReason;
};

// Field by field: a new option's field belongs here too, or the round trip cannot see it.
bool operator==(const Command& left, const Command& right);

// Arguments after the program name.
Command ParseCommand(const std::vector<std::string>& arguments);

// Arguments that parse back into command, for every form ParseCommand accepts. Wrong use has
// none of its own and gives none.
std::vector<std::string> CommandArguments(const Command& command);

extern const char* const UsageLine;

// The lines of the /? help: the command line forms, the switches, the exit statuses.
const std::vector<std::string>& HelpLines();
