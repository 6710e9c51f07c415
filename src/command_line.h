#pragma once

// The tool's entry: this process's command line parsed and carried out, and the exit statuses.

enum ExitStatus : int {
    ExitSucceeded = 0,
    ExitUnhandledFault = 1,
    ExitToolFailed = 1,  // the tool's own work around the call, said on standard error
    ExitWrongUse = 2,
    ExitLoadFailed = 3,
    ExitEntryPointMissing = 4,
    ExitRegistrationFailed = 5,
    ExitEntryPointFaulted = 6,
    ExitMachineKeysNotKept = 7,
    ExitServerEndedProcess = 8,  // ended where it happens, by the registry modes
};

// Parses this process's command line and carries it out; gives the exit status.
int RunCommandLine();
