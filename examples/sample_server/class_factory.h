#pragma once

#include <unknwn.h>

// The one factory of the sample class. It lives as long as the DLL; its references count as
// uses of the module, so DllCanUnloadNow says no while a client holds it.
class SampleClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
};

SampleClassFactory& TheSampleClassFactory();
