#pragma once

// The WiX source (v4 schema, which WiX 4 and later read) of a captured registration: one
// Fragment with a ComponentGroup whose Component installs the server's File and writes every
// key and value the server wrote, its paths made the installed file's and folder's. Pure.

#include "core/capture_writer.h"

#include <string>

// The Directory the ComponentGroup installs to; values name it as [INSTALLFOLDER].
constexpr const char* WixInstallFolder = "INSTALLFOLDER";

// The Id of the ComponentGroup, its Component and the server's File: the server's file name
// with every character a WiX identifier cannot hold made '_' (and '_' put first when it starts
// with none of a letter or '_'), at most 72 characters.
std::string WixIdentifier(const std::u16string& fileName);

// The source, or a refusal when a name or a link or a value's data cannot be written exactly;
// values WiX has no type for are left out and named.
CaptureResult WixDocument(const std::vector<RegFileSection>& sections,
                          const CapturedServer& server);
