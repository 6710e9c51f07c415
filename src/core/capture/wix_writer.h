#pragma once

// The WiX source (v4 schema, which WiX 4 and later read) of a captured registration: one
// Fragment with a ComponentGroup whose Components install the server's File and write every
// key and value the server wrote, its paths made the installed file's and folder's. Pure.

#include "core/capture/capture_formats.h"

#include <string>

// The Directory the ComponentGroup installs to; values name it as [INSTALLFOLDER].
constexpr const char* WixInstallFolder = "INSTALLFOLDER";

// The Id of the ComponentGroup, its Component and the server's File: the server's file name
// with every character a WiX identifier cannot hold made '_' (and '_' put first when it starts
// with none of a letter or '_'), at most 72 characters.
std::string WixIdentifier(const std::u16string& fileName);

// The source, or a refusal when a name or a link or a value's data cannot be written exactly;
// values WiX has no type for are left out and named.
// The keys the server owns are removed whole with the package, the others lose the values it
// wrote; keys it created empty are made if missing and never removed (ownership.h). In a
// package for the machine, what the server wrote for the capturing user is left out and named,
// and the user's classes go into a Component of their own.
CaptureResult WixDocument(const CaptureModel& model, const CaptureFormat& format);
