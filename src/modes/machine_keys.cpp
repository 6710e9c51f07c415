#include "modes/machine_keys.h"

#include "modes/registry_access.h"
#include "platform/owned_registry_key.h"

#include <windows.h>

namespace {

struct MachineRoot {
    const char16_t* name;
    HKEY key;
};

const MachineRoot MachineRoots[] = {{u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                                    {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                                    {u"HKEY_USERS", HKEY_USERS}};

}  // namespace

bool MachineHasKey::operator()(const std::u16string& fullName) const {
    const std::size_t separator = fullName.find(u'\\');
    const std::u16string rootName = fullName.substr(0, separator);
    const std::u16string path =
        separator == std::u16string::npos ? std::u16string() : fullName.substr(separator + 1);
    for (const MachineRoot& root : MachineRoots) {
        if (rootName == root.name) {
            OwnedRegistryKey key;
            const LSTATUS status = RegOpenKeyExW(root.key, WideFromUtf16(path).c_str(), 0,
                                                 KEY_QUERY_VALUE, key.Receive());
            return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
        }
    }
    return false;
}
