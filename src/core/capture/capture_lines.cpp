#include "core/capture/capture_lines.h"

#include "core/capture/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/utf8_text.h"

std::string NothingCaptured(const std::string& what) { return "nothing captured, " + what; }

std::string CannotHold(const CaptureFormat& format, const std::string& what) {
    return NothingCaptured(std::string(format.a) + " cannot hold " + what);
}

std::string LinkRefusal(const CaptureFormat& format, const std::u16string& keyPath) {
    return NothingCaptured(std::string("the server made a registry link, which ") + format.a +
                           " cannot hold: " + ShownUtf8(keyPath));
}

std::string LeftOutOf(const CaptureFormat& format, const std::string& what) {
    return std::string("left out of ") + format.the + ", " + what;
}

std::string ShownUtf8(const std::u16string& name) { return Utf8FromUtf16(ShownName(name)); }

std::string ValueOfKey(const std::u16string& valueName, const std::u16string& keyPath) {
    return (valueName.empty() ? std::string("the default value")
                              : "the value \"" + ShownUtf8(valueName) + "\"") +
           " of " + ShownUtf8(keyPath);
}

std::string RegistryTypeName(std::uint32_t type) {
    static const char* const names[] = {"REG_NONE",
                                        "REG_SZ",
                                        "REG_EXPAND_SZ",
                                        "REG_BINARY",
                                        "REG_DWORD",
                                        "REG_DWORD_BIG_ENDIAN",
                                        "REG_LINK",
                                        "REG_MULTI_SZ",
                                        "REG_RESOURCE_LIST",
                                        "REG_FULL_RESOURCE_DESCRIPTOR",
                                        "REG_RESOURCE_REQUIREMENTS_LIST",
                                        "REG_QWORD"};
    if (type < sizeof names / sizeof names[0]) {
        return names[type];
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string number = "type 0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        number += digits[(type >> shift) & 0xF];
    }
    return number;
}

namespace {

std::string ForUserLine(const CaptureFormat& format, const ModelKey& key) {
    return LeftOutOf(format, std::string(key.values.empty() ? "a key" : "values") +
                                 " the server wrote for the capturing user, which a package "
                                 "for the machine would write for every user: " +
                                 ShownUtf8(key.path));
}

}  // namespace

std::vector<std::string> ForUserLines(const CaptureFormat& format, const CaptureModel& model) {
    std::vector<std::string> lines;
    for (const ModelKey* key : WrittenKeys(model)) {
        if (key->forUser && !key->below.empty() &&
            (!key->values.empty() || (key->subkeys.empty() && !key->link))) {
            lines.push_back(ForUserLine(format, *key));
        }
    }
    return lines;
}

std::string RefusalLine(const RegFileRefusal& refusal, const CaptureFormat& format) {
    switch (refusal.reason) {
    case RegFileRefusal::Reason::KeyName:
        return CannotHold(format, "the name of the key " + ShownUtf8(refusal.keyPath));
    case RegFileRefusal::Reason::ValueName:
        return CannotHold(format, "the name of the value \"" + ShownUtf8(refusal.valueName) +
                                      "\" of " + ShownUtf8(refusal.keyPath));
    case RegFileRefusal::Reason::Link:
        break;
    }
    return LinkRefusal(format, refusal.keyPath);
}
