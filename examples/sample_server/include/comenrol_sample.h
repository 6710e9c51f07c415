#pragma once

// What a client of the sample server needs: the class's identity and its one interface.

#include <windows.h>
#include <unknwn.h>

// {2672708F-417A-400D-AC65-6809F91E42F6}
inline constexpr CLSID CLSID_ComenrolSample = {
    0x2672708f, 0x417a, 0x400d, {0xac, 0x65, 0x68, 0x09, 0xf9, 0x1e, 0x42, 0xf6}};
inline constexpr wchar_t ComenrolSampleClsidText[] = L"{2672708F-417A-400D-AC65-6809F91E42F6}";

inline constexpr wchar_t ComenrolSampleName[] = L"Comenrol Sample";
inline constexpr wchar_t ComenrolSampleProgId[] = L"Comenrol.Sample.1";
inline constexpr wchar_t ComenrolSampleVersionIndependentProgId[] = L"Comenrol.Sample";

// {54508351-E8D3-458A-8F47-DC7173453799}
inline constexpr IID IID_ISampleGreeting = {
    0x54508351, 0xe8d3, 0x458a, {0x8f, 0x47, 0xdc, 0x71, 0x73, 0x45, 0x37, 0x99}};

struct ISampleGreeting : public IUnknown {
    // A new string that the caller frees with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE Greet(BSTR* greeting) = 0;
};
