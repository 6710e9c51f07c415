#pragma once

// The tool's exit statuses, one table for the enum, the /? help and the README's table (a test
// holds the README to it). Pure.

#include <cstddef>

enum class ExitStatus : int {
    Done,
    // The tool's own work failed, or a fault outside the server's calls ended the process.
    ToolFailed,
    WrongUse,
    LoadFailed,
    EntryPointMissing,
    EntryPointFailed,
    EntryPointFaulted,
    KeysNotKept,
    ServerEndedProcess,
};

struct ExitStatusRow {
    ExitStatus status;
    // Its meaning in the /? help: the first line beside the number, the second, if any, below it.
    const char* help[2];
    const char* readme;  // its meaning in the README's table, Markdown
};

inline constexpr ExitStatusRow ExitStatuses[] = {
    {ExitStatus::Done,
     {"done"},
     "the entry point returned success (S_OK or S_FALSE), with `/i` every one called did, or the "
     "usage line was printed"},
    {ExitStatus::ToolFailed,
     {"the tool itself failed; standard error says why"},
     "a fault outside the server call, for instance standard output could not be written, or the "
     "tool's own work around it failed (redirecting the registry, writing the capture file, "
     "`OleInitialize`), or with `/capture:` the server wrote what a `.reg` file cannot hold "
     "([/capture:](docs/capture-mode.md)); standard error says what"},
    {ExitStatus::WrongUse,
     {"wrong use"},
     "wrong use: an unknown switch or too many arguments (the usage line is on standard error; "
     "when the command line uses `/user`, `/ole`, `/capture:`, `/?`, `/s`, `/i` or `/n`, a "
     "`comenrol: ` line naming the offending argument comes first; `/n` without `/i` is wrong "
     "use too)"},
    {ExitStatus::LoadFailed,
     {"the library could not be loaded"},
     "the library could not be loaded (standard error names the missing dependency or import, or "
     "gives the system's reason; [loading a server](docs/loading.md))"},
    {ExitStatus::EntryPointMissing,
     {"the library exports no registration entry point, or no DllInstall for /i"},
     "the library exports neither entry point, or, with `/i`, no `DllInstall` (standard error "
     "names what is missing; nothing was called)"},
    {ExitStatus::EntryPointFailed,
     {"an entry point returned a failure status; a call after it is not made"},
     "an entry point returned a failure status (standard error names it and gives the status, "
     "e.g. `0x80004005`); with `/i`, the call after it was not made"},
    {ExitStatus::EntryPointFaulted,
     {"an entry point raised a fault; its message is on standard output"},
     "an entry point raised a fault; its message is on standard output; with `/i`, the call "
     "after it was not made"},
    {ExitStatus::KeysNotKept,
     {"with /user: done in the user's classes, but keys the server wrote or created",
      "for the whole machine were not kept (standard error names them)"},
     "with `/user`: done in the user's classes, registering or unregistering, but the server "
     "also wrote or created keys for the whole machine, or made registry links there, which were "
     "not kept (standard error names each; `HKEY_LOCAL_MACHINE` is as it was); with `/capture:` "
     "and `/user`, those are left out of FILE; with `/capture:`, FILE was written but its format "
     "left out what it has no place for (standard error names each: the manifest what an "
     "activation context cannot hold, the installer sources the values they cannot type and, "
     "for the machine, what the server wrote for the capturing user; "
     "[/capture:](docs/capture-mode.md))"},
    {ExitStatus::ServerEndedProcess,
     {"with /user or /capture:, the server ended the process during an entry point;",
      "nothing was captured; with /user, only the classes it wrote before stay"},
     "with `/user` or `/capture:`: the server ended the process (`ExitProcess`, `exit`, "
     "`TerminateProcess` of its own process) during an entry point; a line such as `comenrol: "
     "the server ended the process during DllRegisterServer of 'C:\\Tools\\viewer.dll'; nothing "
     "was captured and no file was written` says so; nothing was captured, and with `/user` only "
     "the classes the server wrote before stay in the user's classes"},
};

constexpr int ExitStatusNumber(ExitStatus status) { return static_cast<int>(status); }

constexpr bool RowsInOrder() {
    std::size_t index = 0;
    for (const ExitStatusRow& row : ExitStatuses) {
        if (ExitStatusNumber(row.status) != static_cast<int>(index++)) {
            return false;
        }
    }
    return index == static_cast<std::size_t>(ExitStatus::ServerEndedProcess) + 1;
}
static_assert(RowsInOrder(), "one row a status, in the order of their numbers");
