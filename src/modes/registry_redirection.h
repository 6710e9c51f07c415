#pragma once

// The one way a registry mode sends this process's predefined keys to keys of its own for the
// length of a server's calls: a table of the predefined keys and their targets, applied with
// RegOverridePredefKey and kept in force by run_containment against a server's own overrides and
// its ending of the process.

#include "core/report_line.h"
#include "modes/run_containment.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

class RegistryRedirection {
public:
    // Each predefined key of table goes to its target, which must stay open as long as this
    // lives, and the containment holds the same table; nothing of it when one override fails.
    RegistryRedirection(const std::vector<PredefinedKeyTarget>& table, RunEnd end);
    RegistryRedirection(const RegistryRedirection&) = delete;
    RegistryRedirection& operator=(const RegistryRedirection&) = delete;
    ~RegistryRedirection();

    // The override that failed, or nothing.
    const std::optional<ReportLine>& Failure() const { return failure_; }

private:
    std::vector<HKEY> overridden_;
    std::optional<ReportLine> failure_;
    std::unique_ptr<RunContainment> containment_;
};
