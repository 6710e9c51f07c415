#pragma once

// What /capture: turns the server's writes into: the file format is picked by FILE's extension,
// and every format is written by a pure function of the same captured trees. Pure.

#include "core/reg_file_limits.h"
#include "core/reg_file_writer.h"

#include <string>
#include <variant>
#include <vector>

// What a format needs to know of the server beyond what it wrote.
struct CapturedServer {
    std::u16string file;       // FILE as given to /capture:, which a format may take a name from
    std::u16string path;       // the file the loader took, full path
    std::u16string shortPath;  // its short (8.3) form, or empty when the volume keeps none
    std::u16string version;    // "a.b.c.d" from its version resource, or empty when it has none
    enum class Machine { X86, Amd64 } machine = Machine::X86;
    bool perUser = false;  // /user: the sections hold the user's roots, not the machine's
};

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

using CaptureWriter = CaptureResult (*)(const std::vector<RegFileSection>& sections,
                                        const CapturedServer& server);

struct CaptureFormat {
    const char* extension;  // lower case, with its dot
    CaptureWriter write;
};

// By FILE's extension in any case (UTF-8 or ASCII name); a .reg file for every other extension.
const CaptureFormat& CaptureFormatFor(const std::string& fileName);

// The line of a refusal for what the sections hold, naming the format, e.g. "a .reg file".
std::string CaptureRefusalLine(const RegFileRefusal& refusal, const std::string& format);

// The .reg file, refused when it cannot hold a name or a link the server made.
CaptureResult RegFileDocument(const std::vector<RegFileSection>& sections,
                              const CapturedServer& server);
