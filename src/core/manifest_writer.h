#pragma once

// The registration-free COM manifest: an assembly named for FILE (its name without .manifest,
// which is the name a loader looks for beside the application), holding the server's classes,
// type libraries and interfaces. Pure.

#include "core/capture_writer.h"

// UTF-8 XML; refused when the sections hold a link or a name the file cannot hold, or when
// FILE's name would make an assembly the loader cannot find.
CaptureResult ManifestDocument(const std::vector<RegFileSection>& sections,
                               const CapturedServer& server);
