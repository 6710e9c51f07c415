// The exports every build of the sample has: class objects, unloading and machine-wide
// registration.

#include "class_factory.h"
#include "class_registration.h"
#include "comenrol_sample.h"
#include "module_lifetime.h"

#include <objbase.h>
#include <olectl.h>

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_ComenrolSample)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return TheSampleClassFactory().QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() { return RegisterSampleClass(HKEY_LOCAL_MACHINE); }

STDAPI DllUnregisterServer() { return UnregisterSampleClass(HKEY_LOCAL_MACHINE); }
