// Properties of the fault-message formatter on random records, module names and buffers: it
// never writes past the buffer, cuts rather than overruns, and every message has the shape of
// its row in the table of texts.

#include "core/fault_message_text.h"
#include "property_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Row {
    std::uint32_t code;
    const char* message;
};

// The fixed texts, as the tool's users read them.
const Row FixedRows[] = {
    {0xC0000094, "Division by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC000008C, "Range check error"},
    {0xC000008F, "Invalid floating point operation"},
    {0xC0000090, "Invalid floating point operation"},
    {0xC0000092, "Invalid floating point operation"},
    {0xC000008E, "Floating point division by zero"},
    {0xC0000091, "Floating point overflow"},
    {0xC000008D, "Floating point underflow"},
    {0xC0000093, "Floating point underflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC00000FD, "Stack overflow"},
    {0xC000013A, "Control-C hit"},
};

// The codes drawn besides random ones: the table's, the access violation, the multiple traps.
const std::uint32_t InterestingCodes[] = {
    0xC0000005, 0xC00002B4, 0xC00002B5, 0xC0000094, 0xC0000095, 0xC000008C,
    0xC000008D, 0xC000008E, 0xC000008F, 0xC0000090, 0xC0000091, 0xC0000092,
    0xC0000093, 0xC0000096, 0xC00000FD, 0xC000013A, 0xE06D7363, 0,
};

std::string Hex(unsigned long long number, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, number);
    return text;
}

// Unmasked raised flags, named in the order invalid, zero divide, overflow, underflow,
// denormal, precision.
const char* MultipleTrapText(std::uint32_t mxcsr) {
    const std::uint32_t raised = mxcsr & 0x3F;
    const std::uint32_t masked = (mxcsr >> 7) & 0x3F;
    const struct {
        std::uint32_t flag;
        const char* message;
    } order[] = {
        {0x01, "Invalid floating point operation"}, {0x04, "Floating point division by zero"},
        {0x08, "Floating point overflow"},          {0x10, "Floating point underflow"},
        {0x02, "Floating point underflow"},         {0x20, "Invalid floating point operation"}};
    for (const auto& flag : order) {
        if ((raised & flag.flag) != 0 && (masked & flag.flag) == 0) {
            return flag.message;
        }
    }
    return nullptr;
}

std::string ExpectedMessage(const FaultRecord& record, const std::string& moduleFileName) {
    const std::string external = "External exception " + Hex(record.code, 1);
    if (record.code == 0xC0000005) {
        const unsigned long long kind = record.informationCount > 0 ? record.information[0] : 0;
        const unsigned long long accessed = record.informationCount > 1 ? record.information[1] : 0;
        const std::size_t directoryEnd = moduleFileName.find_last_of("\\:");
        const std::string module = directoryEnd == std::string::npos
                                       ? moduleFileName
                                       : moduleFileName.substr(directoryEnd + 1);
        return "Access violation at address " + Hex(record.address, 2 * sizeof(void*)) +
               (moduleFileName.empty() ? "" : " in module '" + module + "'") + ". " +
               (kind == 0   ? "Read"
                : kind == 8 ? "Execute"
                            : "Write") +
               " of address " + Hex(accessed, 2 * sizeof(void*));
    }
    if (record.code == 0xC00002B4 || record.code == 0xC00002B5) {
        const char* text = MultipleTrapText(record.mxcsr);
        return text != nullptr ? text : external;
    }
    for (const Row& row : FixedRows) {
        if (row.code == record.code) {
            return row.message;
        }
    }
    return external;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FaultRecord record;
    record.code = input.ConsumeBool() ? input.PickValueInArray(InterestingCodes)
                                      : input.ConsumeIntegral<std::uint32_t>();
    record.flags = input.ConsumeIntegral<std::uint32_t>();
    record.address = input.ConsumeIntegral<std::uintptr_t>();
    record.informationCount = input.ConsumeIntegralInRange<std::uint32_t>(0, 15);
    record.mxcsr = input.ConsumeIntegral<std::uint32_t>();
    // Words past the count hold leftovers that no message may show.
    for (std::uintptr_t& word : record.information) {
        word = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::uintptr_t>(0, 9)
                                   : input.ConsumeIntegral<std::uintptr_t>();
    }
    const std::size_t capacity =
        input.ConsumeIntegralInRange<std::size_t>(0, FaultMessageCapacity + 16);
    // Up to the longest name the system gives, ended by its first zero as the system's is.
    const std::string moduleFileName =
        input.ConsumeRandomLengthString(ModuleFileNameCapacity - 1).c_str();

    const std::string expected = ExpectedMessage(record, moduleFileName);
    // A whole message fits the capacity the tool gives it.
    Check(expected.size() < FaultMessageCapacity, "every message fits the capacity");
    Check(FaultMessage(record, moduleFileName.c_str()) == expected,
          "the message has the shape of its row");

    // A buffer of exactly the capacity, so that a write past it is caught.
    std::unique_ptr<char[]> buffer(new char[capacity == 0 ? 1 : capacity]);
    std::memset(buffer.get(), '#', capacity == 0 ? 1 : capacity);
    FormatFaultMessage(record, moduleFileName.c_str(), capacity == 0 ? nullptr : buffer.get(),
                       capacity);
    if (capacity > 0) {
        const std::size_t length = strnlen(buffer.get(), capacity);
        Check(length < capacity, "the message ends inside the buffer");
        Check(length == std::min(expected.size(), capacity - 1),
              "the message is cut only to the buffer");
        Check(expected.compare(0, length, buffer.get(), length) == 0,
              "a cut message is the start of the whole one");
    }
    return 0;
}
