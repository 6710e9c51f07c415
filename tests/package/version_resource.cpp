#include "version_resource.h"

#include <cstdio>
#include <cstring>
#include <vector>

std::optional<VersionResource> VersionResource::Of(const std::string& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    VersionResource resource;
    resource.data_.resize(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, resource.data_.data())) {
        return std::nullopt;
    }
    return resource;
}

const VS_FIXEDFILEINFO* VersionResource::Fixed() {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data_.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        return nullptr;
    }
    return static_cast<const VS_FIXEDFILEINFO*>(value);
}

std::optional<std::string> VersionResource::Text(const std::string& name) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data_.data(), "\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation)) {
        return std::nullopt;
    }
    const Translation* first = static_cast<const Translation*>(value);
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\", first->language,
                  first->codePage);
    std::string fullQuery = query + name;
    if (!VerQueryValueA(data_.data(), fullQuery.c_str(), &value, &length) || length == 0) {
        return std::nullopt;
    }
    // Whether the length counts the terminating null differs between systems.
    const char* text = static_cast<const char*>(value);
    return std::string(text, strnlen(text, length));
}

std::optional<std::pair<DWORD, DWORD>> BinaryVersion(const std::string& text) {
    std::vector<DWORD> components;
    DWORD component = 0;
    bool digitSeen = false;
    for (char character : text) {
        if (character >= '0' && character <= '9') {
            component = component * 10 + static_cast<DWORD>(character - '0');
            if (component > 0xFFFF) {
                return std::nullopt;
            }
            digitSeen = true;
        } else if (character == '.' && digitSeen) {
            components.push_back(component);
            component = 0;
            digitSeen = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digitSeen) {
        return std::nullopt;
    }
    components.push_back(component);
    if (components.size() > 4) {
        return std::nullopt;
    }
    components.resize(4, 0);
    return std::make_pair(components[0] << 16 | components[1], components[2] << 16 | components[3]);
}
