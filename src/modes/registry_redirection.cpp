#include "modes/registry_redirection.h"

RegistryRedirection::RegistryRedirection(const std::vector<PredefinedKeyTarget>& table,
                                         RunEnd end) {
    for (const PredefinedKeyTarget& entry : table) {
        if (const LSTATUS status = RegOverridePredefKey(entry.predefined, entry.target);
            status != ERROR_SUCCESS) {
            failure_ = CannotLine(std::string("redirect ") + entry.name, status);
            return;
        }
        overridden_.push_back(entry.predefined);
    }
    containment_ = std::make_unique<RunContainment>(table, std::move(end));
}

RegistryRedirection::~RegistryRedirection() {
    // The containment goes first: until then a server's own override is composed with these.
    containment_.reset();
    for (const HKEY predefined : overridden_) {
        RegOverridePredefKey(predefined, nullptr);
    }
}
