#pragma once

// For the length of a server's calls in a registry mode: the server's own RegOverridePredefKey
// is composed with the tool's redirection, and a server that ends the process is named and ends
// it with a status that is no success. Both through the imports of every other module (see
// platform/replaced_imports.h for what that cannot see).

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/report_line.h"

struct PredefinedKeyTarget {
    HKEY predefined;
    HKEY target;
    const char* name;  // the predefined key's, as lines name it
};

// Writes the line about a server that ended the process and gives the exit status the tool ends
// the process with.
using ServerEndedProcess = UINT (*)(const ReportLine& line);

// What a server's end of the process needs of the mode.
struct RunEnd {
    std::string path;  // the library as the command line gave it
    std::string lost;  // what the end of the process costs the run, for the line
    std::function<void()> cleanUp;  // the mode's work before the end
    ServerEndedProcess report;
};

class RunContainment {
public:
    // table: the tool's own redirection, in force for the whole of the containment.
    RunContainment(std::vector<PredefinedKeyTarget> table, RunEnd end);
    RunContainment(const RunContainment&) = delete;
    RunContainment& operator=(const RunContainment&) = delete;
    ~RunContainment();
};

// The entry point being called now, which the line about an ended process names.
void NoteEntryPoint(const char* entryPoint);
