#include "module_lifetime.h"

#include <windows.h>

namespace {
LONG moduleReferences = 0;
}

void AddModuleReference() { InterlockedIncrement(&moduleReferences); }

void ReleaseModuleReference() { InterlockedDecrement(&moduleReferences); }

bool ModuleInUse() { return InterlockedCompareExchange(&moduleReferences, 0, 0) != 0; }
