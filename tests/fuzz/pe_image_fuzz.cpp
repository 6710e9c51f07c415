// Properties of the PE reader on any bytes: it reads them or refuses them, never reading past
// them (the sanitizers watch that); what it reads agrees with the machine read alone, answers
// for every export it lists, and comes back the same from a file written anew of it, with the
// file version of its version resource.

#include "core/pe_image.h"
#include "core/pe_version.h"
#include "pe_image_writer.h"
#include "property_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const auto image = ReadPeImage(file);
    const auto version = ReadPeFileVersion(file);
    if (!image) {
        return 0;
    }
    const auto machine = ReadPeMachine(file);
    Check(machine && *machine == image->machine, "the machine read alone is the image's");
    for (const ExportedName& name : image->exportedNames) {
        Check(ExportsName(*image, name.name), "every listed name is exported");
    }
    for (const ExportedFunction& function : image->exportedFunctions) {
        Check(ExportsOrdinal(*image, function.ordinal), "every listed ordinal is exported");
    }
    const auto again = ReadPeImage(WritePeImage(*image));
    Check(again && *again == *image, "the tables written anew read back the same");
    if (version) {
        const std::string withVersion = WritePeImage(*image, *version);
        Check(ReadPeFileVersion(withVersion) == version && ReadPeImage(withVersion) == image,
              "the tables and the version written anew read back the same");
    }
    return 0;
}
