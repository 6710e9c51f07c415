#pragma once

#include "comenrol_sample.h"

// The sample class. It holds no state but its reference count, so any thread may use it.
class SampleGreeting final : public ISampleGreeting {
public:
    SampleGreeting();
    SampleGreeting(const SampleGreeting&) = delete;
    SampleGreeting& operator=(const SampleGreeting&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Greet(BSTR* greeting) override;

private:
    ~SampleGreeting();

    LONG references_ = 1;
};
