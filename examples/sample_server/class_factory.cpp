#include "class_factory.h"

#include "module_lifetime.h"
#include "sample_greeting.h"

#include <new>

HRESULT STDMETHODCALLTYPE SampleClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The factory is never freed, so the counts it gives back only need to be nonzero.
ULONG STDMETHODCALLTYPE SampleClassFactory::AddRef() {
    AddModuleReference();
    return 2;
}

ULONG STDMETHODCALLTYPE SampleClassFactory::Release() {
    ReleaseModuleReference();
    return 1;
}

HRESULT STDMETHODCALLTYPE SampleClassFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                                             void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto* greeting = new (std::nothrow) SampleGreeting();
    if (greeting == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = greeting->QueryInterface(iid, object);
    greeting->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE SampleClassFactory::LockServer(BOOL lock) {
    if (lock) {
        AddModuleReference();
    } else {
        ReleaseModuleReference();
    }
    return S_OK;
}

SampleClassFactory& TheSampleClassFactory() {
    static SampleClassFactory factory;
    return factory;
}
