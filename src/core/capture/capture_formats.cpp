#include "core/capture/capture_formats.h"

#include "core/capture/capture_lines.h"
#include "core/capture/manifest_writer.h"
#include "core/capture/nsis_writer.h"
#include "core/capture/reg_file_limits.h"
#include "core/capture/reg_file_writer.h"
#include "core/capture/wix_writer.h"
#include "core/command.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

const std::vector<CaptureFormat>& CaptureFormats() {
    static const std::vector<CaptureFormat> formats = {
        {".reg", "a .reg file", "the .reg file", "a .reg file for reg import (any other name too)",
         nullptr, RegFileDocument},
        {".manifest", "a manifest", "the manifest",
         "a registration-free COM manifest",
         "what an activation context cannot hold", ManifestDocument},
        {".wxs", "a WiX source", "the WiX source",
         "WiX source for an installer",
         "untyped values; machine-wide, the user's own keys", WixDocument},
        {".nsh", "an NSIS include", "the NSIS include",
         "an NSIS include for an installer",
         "untyped values; machine-wide, the user's own keys", NsisDocument},
    };
    return formats;
}

const CaptureFormat& CaptureFormatFor(const std::string& fileName) {
    const std::string name = UpperCaseAscii(fileName);
    for (const CaptureFormat& format : CaptureFormats()) {
        if (EndsWith(name, UpperCaseAscii(format.extension))) {
            return format;
        }
    }
    return CaptureFormats().front();
}

CaptureResult WriteCapture(const std::vector<WrittenSection>& sections,
                           const CapturedServer& server, const std::string& fileName) {
    const CaptureFormat& format = CaptureFormatFor(fileName);
    return format.write(BuildCaptureModel(sections, server), format);
}

CaptureResult RegFileDocument(const CaptureModel& model, const CaptureFormat& format) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(model)) {
        return CaptureRefusal{RefusalLine(*refusal, format)};
    }
    return CaptureDocument{RegFileBytes(RegFileText(model)), {}};
}
