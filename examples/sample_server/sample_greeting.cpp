#include "sample_greeting.h"

#include "module_lifetime.h"

#include <oleauto.h>

SampleGreeting::SampleGreeting() { AddModuleReference(); }

SampleGreeting::~SampleGreeting() { ReleaseModuleReference(); }

HRESULT STDMETHODCALLTYPE SampleGreeting::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISampleGreeting)) {
        *object = static_cast<ISampleGreeting*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE SampleGreeting::AddRef() { return InterlockedIncrement(&references_); }

ULONG STDMETHODCALLTYPE SampleGreeting::Release() {
    const ULONG remaining = InterlockedDecrement(&references_);
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT STDMETHODCALLTYPE SampleGreeting::Greet(BSTR* greeting) {
    if (greeting == nullptr) {
        return E_POINTER;
    }
    *greeting = SysAllocString(L"Hello from Comenrol.Sample");
    return *greeting != nullptr ? S_OK : E_OUTOFMEMORY;
}
