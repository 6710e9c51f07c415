#pragma once

// What /capture: turns the server's writes into: one table of formats, each a pure writer of
// the one model of the capture (capture_model.h), picked by FILE's extension. The table also
// gives the /? lines of the formats and what each leaves out. Pure.

#include "core/capture/capture_model.h"

#include <string>
#include <variant>
#include <vector>

// The file's bytes as stored, and one line (UTF-8, without the tool's prefix) for each key or
// value the format leaves out, which makes the run end with the status of keys not kept.
struct CaptureDocument {
    std::string bytes;
    std::vector<std::string> leftOut;
};

// What the format cannot write exactly: nothing is written, and the line (UTF-8, without the
// tool's prefix) says why.
struct CaptureRefusal {
    std::string line;
};

using CaptureResult = std::variant<CaptureDocument, CaptureRefusal>;

struct CaptureFormat {
    const char* extension;  // lower case, with its dot
    const char* a;          // the format's name in a line: "a .reg file"
    const char* the;        // "the .reg file"
    const char* help;       // its /? line: what the file is for
    const char* leftOut;    // what it leaves out, for the text of exit status 7; null: nothing
    CaptureResult (*write)(const CaptureModel& model, const CaptureFormat& format);
};

// Every format, the .reg file first, which is also the one for any other extension.
const std::vector<CaptureFormat>& CaptureFormats();

// By FILE's extension in any case (UTF-8 or ASCII name).
const CaptureFormat& CaptureFormatFor(const std::string& fileName);

// The capture of the sections in FILE's format.
CaptureResult WriteCapture(const std::vector<WrittenSection>& sections,
                           const CapturedServer& server, const std::string& fileName);

// The .reg file, refused when it cannot hold a name or a link the server made.
CaptureResult RegFileDocument(const CaptureModel& model, const CaptureFormat& format);
