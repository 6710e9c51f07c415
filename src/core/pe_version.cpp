#include "core/pe_version.h"

#include "core/pe_layout.h"

namespace {

constexpr std::uint32_t VersionResourceType = 16;  // RT_VERSION
constexpr std::uint64_t DirectorySize = 16;
constexpr std::uint64_t EntrySize = 8;
constexpr std::uint64_t DataEntrySize = 16;
constexpr std::uint32_t SubdirectoryFlag = 0x80000000;
constexpr std::uint32_t NamedFlag = 0x80000000;
// VS_VERSIONINFO: three 16-bit fields, its key, padding to 32 bits, then VS_FIXEDFILEINFO.
const char16_t VersionKey[] = u"VS_VERSION_INFO";
constexpr std::uint64_t KeyOffset = 6;
constexpr std::uint64_t FixedInfoOffset = 40;
constexpr std::uint64_t FixedInfoSize = 52;
constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;

class VersionReader {
public:
    VersionReader(std::string_view file, const PeHeaders& headers)
        : bytes_(file), headers_(headers), base_(headers.resourceDirectory.address) {}

    std::optional<PeFileVersion> Read() const {
        if (base_ == 0) {
            return std::nullopt;
        }
        // Type, then name, then language: the version's type by its number, the first of the
        // others, as the loader's FindResource with no language preference takes them.
        const auto names = Entry(base_, &VersionResourceType, true);
        const auto languages = names ? Entry(*names, nullptr, true) : std::nullopt;
        const auto data = languages ? Entry(*languages, nullptr, false) : std::nullopt;
        if (!data) {
            return std::nullopt;
        }
        return FixedFileVersion(*data);
    }

private:
    // The address that an entry of the directory at address leads to: the entry of that
    // number, or the first without one; a subdirectory at every level but the data's.
    std::optional<std::uint64_t> Entry(std::uint64_t address, const std::uint32_t* number,
                                       bool subdirectory) const {
        const auto place = headers_.Place(address);
        if (!place || place->end - place->offset < DirectorySize) {
            return std::nullopt;
        }
        const std::uint64_t named = *bytes_.Read<std::uint16_t>(place->offset + 12);
        const std::uint64_t count = named + *bytes_.Read<std::uint16_t>(place->offset + 14);
        if (count == 0 || place->end - place->offset - DirectorySize < EntrySize * count) {
            return std::nullopt;
        }
        for (std::uint64_t index = 0; index < count; ++index) {
            const std::uint64_t entry = place->offset + DirectorySize + EntrySize * index;
            const std::uint32_t name = *bytes_.Read<std::uint32_t>(entry);
            const std::uint32_t target = *bytes_.Read<std::uint32_t>(entry + 4);
            if (number != nullptr && ((name & NamedFlag) != 0 || name != *number)) {
                continue;
            }
            if (((target & SubdirectoryFlag) != 0) != subdirectory) {
                return std::nullopt;
            }
            return std::uint64_t{base_} + (target & ~SubdirectoryFlag);
        }
        return std::nullopt;
    }

    std::optional<PeFileVersion> FixedFileVersion(std::uint64_t dataEntry) const {
        const auto entry = headers_.Place(dataEntry);
        if (!entry || entry->end - entry->offset < DataEntrySize) {
            return std::nullopt;
        }
        const std::uint32_t address = *bytes_.Read<std::uint32_t>(entry->offset);
        const std::uint32_t size = *bytes_.Read<std::uint32_t>(entry->offset + 4);
        const auto data = headers_.Place(address);
        if (!data || data->end - data->offset < size || size < FixedInfoOffset + FixedInfoSize) {
            return std::nullopt;
        }
        const std::uint16_t length = *bytes_.Read<std::uint16_t>(data->offset);
        const std::uint16_t valueLength = *bytes_.Read<std::uint16_t>(data->offset + 2);
        if (length > size || length < FixedInfoOffset + FixedInfoSize ||
            valueLength < FixedInfoSize) {
            return std::nullopt;
        }
        for (std::uint64_t index = 0; index < sizeof VersionKey / sizeof VersionKey[0]; ++index) {
            if (*bytes_.Read<std::uint16_t>(data->offset + KeyOffset + 2 * index) !=
                VersionKey[index]) {
                return std::nullopt;
            }
        }
        const std::uint64_t fixed = data->offset + FixedInfoOffset;
        if (*bytes_.Read<std::uint32_t>(fixed) != FixedInfoSignature) {
            return std::nullopt;
        }
        const std::uint32_t high = *bytes_.Read<std::uint32_t>(fixed + 8);
        const std::uint32_t low = *bytes_.Read<std::uint32_t>(fixed + 12);
        return PeFileVersion{
            static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
            static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
    }

    PeBytes bytes_;
    const PeHeaders& headers_;
    std::uint32_t base_;
};

}  // namespace

std::optional<PeFileVersion> ReadPeFileVersion(std::string_view file) {
    const auto headers = ReadPeHeaders(PeBytes(file));
    if (!headers) {
        return std::nullopt;
    }
    return VersionReader(file, *headers).Read();
}

std::string PeFileVersionText(const PeFileVersion& version) {
    std::string text;
    for (std::uint16_t part : version) {
        text += (text.empty() ? "" : ".") + std::to_string(part);
    }
    return text;
}
