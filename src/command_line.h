#pragma once

// The tool's entry: this process's command line parsed and carried out. The one place that
// writes the tool's own lines on standard error and turns outcomes into exit statuses
// (core/exit_status.h).

// Parses this process's command line and carries it out; gives the exit status.
int RunCommandLine();
