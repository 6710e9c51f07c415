#pragma once

// The files the release package puts beside each other in the tool's folder: both tools and
// their C++ exception bridges.

#include <string>

// This architecture's bridge and the twin of the other architecture, by file name.
extern const wchar_t* const BridgeFileName;
extern const wchar_t* const TwinFileName;

// Whether path, by whatever spelling (case, either slash, a short name, a link), is the running
// executable or one of the package's files beside it.
bool IsToolFile(const std::wstring& path);
