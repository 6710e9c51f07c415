/*
 * Reads a program's manifest by loading the file as data, so none of its code runs. Finding,
 * loading and locking the resource each happen only if the step before succeeded; otherwise the
 * result stays empty.
 */
#include "manifest_resource.h"

#include <windows.h>

std::optional<std::string> ManifestOf(const std::string& path) {
    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    HRSRC found = FindResourceA(image, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = found != nullptr ? LoadResource(image, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr) {
        // Copied by length, as a resource need not end in a null, and before FreeLibrary, which
        // makes the pointer invalid.
        text.emplace(static_cast<const char*>(bytes), SizeofResource(image, found));
    }
    FreeLibrary(image);
    return text;
}
