#include "guard/fault_message.h"

#include "address_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

EXCEPTION_RECORD RecordOf(DWORD code, std::uintptr_t address, DWORD wordCount,
                          std::uintptr_t first = 0, std::uintptr_t second = 0) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionAddress = reinterpret_cast<void*>(address);
    record.NumberParameters = wordCount;
    record.ExceptionInformation[0] = first;
    record.ExceptionInformation[1] = second;
    return record;
}

struct MessageCase {
    DWORD code;
    const char* message;
};

class FixedFaultMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(FixedFaultMessage, NamesTheException) {
    FaultRecord fault = FaultRecordFrom(RecordOf(GetParam().code, 0x00401000, 0));
    EXPECT_EQ(FaultMessage(fault, "C:\\Servers\\viewer.dll"), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, FixedFaultMessage,
    testing::Values(MessageCase{0xC0000094, "Division by zero"},
                    MessageCase{0xC0000095, "Integer overflow"},
                    MessageCase{0xC000008C, "Range check error"},
                    MessageCase{0xC000008F, "Invalid floating point operation"},
                    MessageCase{0xC0000090, "Invalid floating point operation"},
                    MessageCase{0xC0000092, "Invalid floating point operation"},
                    MessageCase{0xC000008E, "Floating point division by zero"},
                    MessageCase{0xC0000091, "Floating point overflow"},
                    MessageCase{0xC000008D, "Floating point underflow"},
                    MessageCase{0xC0000093, "Floating point underflow"},
                    MessageCase{0xC0000096, "Privileged instruction"},
                    MessageCase{0xC00000FD, "Stack overflow"},
                    MessageCase{0xC000013A, "Control-C hit"},
                    MessageCase{0xE0001234, "External exception E0001234"},
                    MessageCase{0xE06D7363, "External exception E06D7363"},
                    MessageCase{0xC0000006, "External exception C0000006"},
                    MessageCase{0x0000ABCD, "External exception ABCD"},
                    MessageCase{0x00000001, "External exception 1"},
                    MessageCase{0x00000000, "External exception 0"}));

struct AccessViolationCase {
    const char* name;
    EXCEPTION_RECORD record;
    const char* moduleFileName;
    const char* message;
};

class AccessViolationMessage : public testing::TestWithParam<AccessViolationCase> {};

TEST_P(AccessViolationMessage, SaysWhereAndWhat) {
    EXPECT_EQ(FaultMessage(FaultRecordFrom(GetParam().record), GetParam().moduleFileName),
              AddressesOfThisBuild(GetParam().message));
}

const AccessViolationCase accessViolationCases[] = {
    {"ReadInModule", RecordOf(0xC0000005, 0x1000ABCD, 2, 0, 0), "C:\\Servers\\viewer.dll",
     "Access violation at address {1000ABCD} in module 'viewer.dll'. "
     "Read of address {0}"},
    {"WriteInModule", RecordOf(0xC0000005, 0x6a01f00e, 2, 1, 0xdeadbeef),
     "Z:\\work\\fixtures\\fault server.dll",
     "Access violation at address {6A01F00E} in module 'fault server.dll'. "
     "Write of address {DEADBEEF}"},
    {"ExecuteInNoModule", RecordOf(0xC0000005, 0, 2, 8, 0), "",
     "Access violation at address {0}. Execute of address {0}"},
    {"ReadInNoModule", RecordOf(0xC0000005, 0x00350010, 2, 0, 0x10), "",
     "Access violation at address {350010}. Read of address {10}"},
    {"OtherAccessWordIsAWrite", RecordOf(0xC0000005, 0x00350010, 2, 2, 4), "",
     "Access violation at address {350010}. Write of address {4}"},
    {"ModuleNameAfterADriveColon", RecordOf(0xC0000005, 0x10001000, 2, 0, 0), "D:viewer.dll",
     "Access violation at address {10001000} in module 'viewer.dll'. "
     "Read of address {0}"},
    {"ModuleNameWithoutDirectory", RecordOf(0xC0000005, 0x10001000, 2, 1, 8), "viewer.dll",
     "Access violation at address {10001000} in module 'viewer.dll'. "
     "Write of address {8}"},
    {"NoInformationWordsReadAsZero", RecordOf(0xC0000005, 0x10001000, 0, 1, 0x1234), "",
     "Access violation at address {10001000}. Read of address {0}"},
    {"OneInformationWordLeavesTheAddressZero", RecordOf(0xC0000005, 0x10001000, 1, 1, 0x1234), "",
     "Access violation at address {10001000}. Write of address {0}"},
#if defined(_WIN64)
    {"AddressesAboveFourGigabytes",
     RecordOf(0xC0000005, 0x00007FF61000ABCD, 2, 1, 0xFFFFF80000001234),
     "C:\\Servers\\viewer64.dll",
     "Access violation at address 00007FF61000ABCD in module "
     "'viewer64.dll'. Write of address FFFFF80000001234"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, AccessViolationMessage, testing::ValuesIn(accessViolationCases),
                         [](const testing::TestParamInfo<AccessViolationCase>& info) {
                             return std::string(info.param.name);
                         });

struct MultipleTrapCase {
    const char* name;
    DWORD code;
    std::uint32_t mxcsr;
    const char* message;
};

class MultipleTrapMessage : public testing::TestWithParam<MultipleTrapCase> {};

TEST_P(MultipleTrapMessage, NamesTheFaultByTheUnmaskedRaisedFlag) {
    FaultRecord fault = FaultRecordFrom(RecordOf(GetParam().code, 0x00401000, 0));
    fault.mxcsr = GetParam().mxcsr;
    EXPECT_EQ(FaultMessage(fault, ""), GetParam().message);
}

// 0x1900 is the tool's own MXCSR: invalid operation, zero divide and overflow unmasked.
INSTANTIATE_TEST_SUITE_P(
    SseFlags, MultipleTrapMessage,
    testing::Values(
        MultipleTrapCase{"ZeroDivide", 0xC00002B4, 0x1904, "Floating point division by zero"},
        MultipleTrapCase{"InvalidOperation", 0xC00002B4, 0x1901,
                         "Invalid floating point operation"},
        MultipleTrapCase{"Overflow", 0xC00002B5, 0x1908, "Floating point overflow"},
        // Overflow leaves the precision flag raised too, which is masked.
        MultipleTrapCase{"OverflowWithMaskedPrecision", 0xC00002B5, 0x1928,
                         "Floating point overflow"},
        MultipleTrapCase{"UnmaskedUnderflow", 0xC00002B5, 0x1110, "Floating point underflow"},
        MultipleTrapCase{"UnmaskedDenormalOperand", 0xC00002B4, 0x1802, "Floating point underflow"},
        MultipleTrapCase{"UnmaskedPrecision", 0xC00002B5, 0x0920,
                         "Invalid floating point operation"},
        MultipleTrapCase{"InvalidOperationNamedBeforeZeroDivide", 0xC00002B4, 0x1905,
                         "Invalid floating point operation"},
        MultipleTrapCase{"OnlyMaskedFlagsRaised", 0xC00002B5, 0x1930,
                         "External exception C00002B5"},
        MultipleTrapCase{"NoStateInTheContext", 0xC00002B4, 0, "External exception C00002B4"}),
    [](const testing::TestParamInfo<MultipleTrapCase>& info) {
        return std::string(info.param.name);
    });

TEST(ModuleFileName, NamesTheModuleHoldingAnAddressAndNothingOutsideModules) {
    char name[MAX_PATH];
    char executable[MAX_PATH];
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    ModuleFileNameAt(reinterpret_cast<std::uintptr_t>(&RecordOf), name, sizeof name);
    EXPECT_STREQ(name, executable);

    void* heap = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(heap, nullptr);
    ModuleFileNameAt(reinterpret_cast<std::uintptr_t>(heap), name, sizeof name);
    EXPECT_STREQ(name, "");
    VirtualFree(heap, 0, MEM_RELEASE);

    ModuleFileNameAt(0, name, sizeof name);
    EXPECT_STREQ(name, "");
}

// Wine's stub for an import its DLL lacks raises 0x80000100 with the DLL's and the function's
// names; they are read only when the record has them and they lie in readable memory.
class UnimplementedFunctionMessage : public testing::Test {
protected:
    void SetUp() override {
        // A readable page with a name that runs to its very end, then one that cannot be read.
        pages_ = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(pages_, nullptr);
        DWORD old;
        ASSERT_TRUE(VirtualProtect(pages_ + 4096, 4096, PAGE_NOACCESS, &old));
        std::memset(pages_ + 4096 - 8, 'x', 8);
    }
    void TearDown() override { VirtualFree(pages_, 0, MEM_RELEASE); }

    static std::string MessageOf(DWORD wordCount, std::uintptr_t library, std::uintptr_t function) {
        return FaultMessage(
            FaultRecordFrom(RecordOf(0x80000100, 0x00401000, wordCount, library, function)), "");
    }

    std::uintptr_t Unterminated() const { return reinterpret_cast<std::uintptr_t>(pages_ + 4088); }
    std::uintptr_t Unreadable() const { return reinterpret_cast<std::uintptr_t>(pages_ + 4096); }

    char* pages_ = nullptr;
};

std::uintptr_t AddressOf(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }

TEST_F(UnimplementedFunctionMessage, NamesTheFunctionAndItsDll) {
    EXPECT_EQ(MessageOf(2, AddressOf("dep_d.dll"), AddressOf("Missing_Function")),
              "The server called 'Missing_Function' of 'dep_d.dll', which 'dep_d.dll' does not "
              "export");
    EXPECT_EQ(MessageOf(2, AddressOf("dep_d.dll"), 12),
              "The server called '#12' of 'dep_d.dll', which 'dep_d.dll' does not export");
}

TEST_F(UnimplementedFunctionMessage, IsTheCodeAloneWithoutReadableNames) {
    const std::string codeAlone = "External exception 80000100";
    EXPECT_EQ(MessageOf(0, AddressOf("dep_d.dll"), AddressOf("Missing_Function")), codeAlone);
    EXPECT_EQ(MessageOf(1, AddressOf("dep_d.dll"), AddressOf("Missing_Function")), codeAlone);
    EXPECT_EQ(MessageOf(2, 0, AddressOf("Missing_Function")), codeAlone);
    EXPECT_EQ(MessageOf(2, Unreadable(), AddressOf("Missing_Function")), codeAlone);
    EXPECT_EQ(MessageOf(2, AddressOf("dep_d.dll"), Unreadable()), codeAlone);
    EXPECT_EQ(MessageOf(2, Unterminated(), AddressOf("Missing_Function")), codeAlone);
}

}  // namespace
