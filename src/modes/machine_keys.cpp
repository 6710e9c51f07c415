#include "modes/machine_keys.h"

#include "core/utf8_text.h"
#include "modes/registry_access.h"
#include "platform/error_stream.h"

const char16_t* const MachineClassesPath = u"Software\\Classes";

bool ReportMachineKeysNotKept(const RegistryTree& machine) {
    const std::vector<std::u16string> dropped = TopmostKeysOutside(machine, MachineClassesPath);
    for (const std::u16string& path : dropped) {
        WriteErrorLine(
            "comenrol: not kept, the server wrote it for the whole machine: "
            "HKEY_LOCAL_MACHINE" +
            (path.empty() ? std::string() : "\\" + Utf8FromUtf16(path)));
    }
    return !dropped.empty();
}

bool ReportLinksNotKept(const RegistryTree& machine) {
    const std::vector<std::u16string> links = LinkPaths(machine);
    for (const std::u16string& path : links) {
        WriteErrorLine("comenrol: not kept, the server made a registry link: HKEY_LOCAL_MACHINE\\" +
                       Utf8FromUtf16(path));
    }
    return !links.empty();
}
