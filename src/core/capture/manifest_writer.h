#pragma once

// The registration-free COM manifest: an assembly named for FILE (its name without .manifest,
// which is the name a loader looks for beside the application), holding the server's classes,
// type libraries and interfaces. Pure.

#include "core/capture/capture_formats.h"

// UTF-8 XML; refused when the model holds a link or a name the file cannot hold, or when
// FILE's name would make an assembly the loader cannot find.
// Each ProgID and each type library ID once, the class a ProgID's own key names keeping it and
// the highest version of a library staying; what is dropped is named.
CaptureResult ManifestDocument(const CaptureModel& model, const CaptureFormat& format);
