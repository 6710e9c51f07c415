#include "core/capture_writer.h"

#include "core/command.h"
#include "core/manifest_writer.h"
#include "core/nsis_writer.h"
#include "core/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/utf8_text.h"
#include "core/wix_writer.h"

namespace {

// The first row is the one for every extension not listed.
const CaptureFormat Formats[] = {
    {".reg", RegFileDocument},
    {".manifest", ManifestDocument},
    {".wxs", WixDocument},
    {".nsh", NsisDocument},
};

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

const CaptureFormat& CaptureFormatFor(const std::string& fileName) {
    const std::string name = UpperCaseAscii(fileName);
    for (const CaptureFormat& format : Formats) {
        if (EndsWith(name, UpperCaseAscii(format.extension))) {
            return format;
        }
    }
    return Formats[0];
}

std::string CaptureRefusalLine(const RegFileRefusal& refusal, const std::string& format) {
    const std::string key = Utf8FromUtf16(ShownName(refusal.keyPath));
    switch (refusal.reason) {
    case RegFileRefusal::Reason::KeyName:
        return "nothing captured, " + format + " cannot hold the name of the key " + key;
    case RegFileRefusal::Reason::ValueName:
        return "nothing captured, " + format + " cannot hold the name of the value \"" +
               Utf8FromUtf16(ShownName(refusal.valueName)) + "\" of " + key;
    case RegFileRefusal::Reason::Link:
        break;
    }
    return "nothing captured, the server made a registry link, which " + format +
           " cannot hold: " + key;
}

CaptureResult RegFileDocument(const std::vector<RegFileSection>& sections, const CapturedServer&) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(sections)) {
        return CaptureRefusal{CaptureRefusalLine(*refusal, "a .reg file")};
    }
    return CaptureDocument{RegFileBytes(RegFileText(sections)), {}};
}
