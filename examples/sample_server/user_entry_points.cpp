// Registration for the current user only, which needs no administrator.

#include "class_registration.h"

#include <objbase.h>

STDAPI DllRegisterServerForUser();
STDAPI DllUnregisterServerForUser();

STDAPI DllRegisterServerForUser() { return RegisterSampleClass(HKEY_CURRENT_USER); }

STDAPI DllUnregisterServerForUser() { return UnregisterSampleClass(HKEY_CURRENT_USER); }
