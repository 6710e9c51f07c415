#pragma once

// What of a captured registration a registration-free COM manifest can say, read from the same
// trees the .reg file is written from: the classes, type libraries and interfaces of the files
// in the server's folder, and a line for each key or value it cannot say. Pure.

#include "core/capture/capture_formats.h"

#include <optional>
#include <string>
#include <vector>

// Each text is as the registry holds it; an empty one is an attribute left out.
struct ManifestClass {
    std::u16string clsid;
    std::u16string threadingModel;  // Apartment, Free, Both or Neutral
    std::u16string progid;          // the one the class names first
    std::vector<std::u16string> otherProgids;
    std::u16string description;
    std::u16string tlbid;
};

struct ManifestTypeLibrary {
    std::u16string tlbid;
    std::u16string version;     // major.minor in decimal
    std::u16string helpdir;     // relative to the file's folder; empty for that folder
    std::u16string resourceid;  // of a library that is not the file's first
    std::u16string flags;       // names separated by commas
};

struct ManifestInterface {
    std::u16string iid;
    std::u16string name;
    std::u16string tlbid;
    std::u16string proxyStubClsid32;
    std::u16string numMethods;
    std::u16string baseInterface;
};

struct ManifestFile {
    std::u16string name;  // without a folder: the manifest lies beside it
    std::vector<ManifestClass> classes;
    std::vector<ManifestTypeLibrary> typeLibraries;
    std::vector<ManifestInterface> proxyStubs;  // interfaces whose proxy this file serves
};

struct ManifestEntries {
    std::vector<ManifestFile> files;  // the server's own first, even when it holds nothing
    std::vector<ManifestInterface> externalProxyStubs;
    std::vector<std::string> leftOut;  // UTF-8, one a key or value, without the tool's prefix
    // A text the manifest would need but cannot hold exactly; nothing is written then.
    std::optional<std::string> refusal;
};

// The model must hold no link and no name that a .reg file would refuse.
ManifestEntries ReadManifestEntries(const CaptureModel& model, const CaptureFormat& format);
