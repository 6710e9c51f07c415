#include "bridge/cxx_bridge.h"
#include "guard/fault_guard.h"
#include "guard/fault_message.h"
#include "guard/startup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The guard around an entry point that takes no arguments, as the register entry points are.
GuardedCallResult CallUnderFaultGuard(RegistrationEntryPoint entryPoint,
                                      BridgeCall bridge = nullptr) {
    ServerCall call;
    call.entryPoint = entryPoint;
    return CallUnderFaultGuard(call, bridge);
}

HRESULT __stdcall ReturnsSFalse() { return S_FALSE; }
HRESULT __stdcall ReturnsFailure() { return E_FAIL; }
HRESULT __stdcall ReadsAddressZero() { return *static_cast<volatile HRESULT*>(nullptr); }
HRESULT __stdcall RaisesOwnCode() {
    ULONG_PTR words[1] = {7};
    RaiseException(0xE0C0FFEE, 0, 1, words);
    return S_OK;
}
HRESULT __stdcall ThrowsStandardException() { throw std::runtime_error("server gave up"); }
HRESULT __stdcall ThrowsInteger() { throw 42; }
HRESULT __stdcall DividesByZero() {
    volatile int zero = 0;
    return 100 / zero;
}
// On x64 a C++ throw is a structured exception too; one the server catches itself must never
// reach the guard.
HRESULT __stdcall CatchesItsOwnCppException() {
    try {
        throw 7;
    } catch (int) {
    }
    return S_OK;
}

// The guard must leave the thread's chain of frame-based handlers as it found it; x64 has none.
class HandlerChainKept {
#if !defined(_WIN64)
public:
    HandlerChainKept() : before_(HandlerChainHead()) {}
    ~HandlerChainKept() { EXPECT_EQ(HandlerChainHead(), before_); }

private:
    EXCEPTION_REGISTRATION_RECORD* before_;
#endif
};

// The bridge's code is linked into this program, which is its own server, so its catch is
// bound to the runtime that the throwing entry points use.
constexpr BridgeCall Bridge = CallCatchingCppExceptions;

struct GuardCase {
    const char* name;
    RegistrationEntryPoint entryPoint;
    BridgeCall bridge;
    bool faulted;
    HRESULT status;
    const char* message;
};

class FaultGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(FaultGuard, GivesTheStatusOrTheFaultAndRestoresTheHandlerChain) {
    [[maybe_unused]] HandlerChainKept chain;
    GuardedCallResult result = CallUnderFaultGuard(GetParam().entryPoint, GetParam().bridge);
    EXPECT_EQ(result.faulted, GetParam().faulted);
    if (GetParam().faulted) {
        EXPECT_EQ(result.message, GetParam().message);
    } else {
        EXPECT_EQ(result.status, GetParam().status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FaultGuard,
    testing::Values(
        GuardCase{"ReturnedStatusComesBack", ReturnsSFalse, nullptr, false, S_FALSE, ""},
        GuardCase{"FailureStatusComesBack", ReturnsFailure, nullptr, false, E_FAIL, ""},
        GuardCase{"RaisedCodeIsAnExternalException", RaisesOwnCode, nullptr, true, 0,
                  "External exception E0C0FFEE"},
        GuardCase{"IntegerDivisionByZero", DividesByZero, nullptr, true, 0, "Division by zero"},
        GuardCase{"StatusComesBackThroughTheBridge", ReturnsFailure, Bridge, false, E_FAIL, ""},
        GuardCase{"StructuredExceptionPassesTheBridge", RaisesOwnCode, Bridge, true, 0,
                  "External exception E0C0FFEE"},
        GuardCase{"StandardExceptionKeepsItsText", ThrowsStandardException, Bridge, true, 0,
                  "server gave up"},
        GuardCase{"OtherCppException", ThrowsInteger, Bridge, true, 0, "Unknown C++ exception"},
        GuardCase{"ExceptionTheServerCatchesItself", CatchesItsOwnCppException, nullptr, false,
                  S_OK, ""}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST(FaultGuardOnAccessViolation, NamesTheModuleOfTheFaultingInstruction) {
    GuardedCallResult result = CallUnderFaultGuard(ReadsAddressZero);
    ASSERT_TRUE(result.faulted);
    char executable[MAX_PATH];
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    std::string name = FileNameWithoutDirectory(executable);
    EXPECT_EQ(result.message.substr(0, 27), "Access violation at address");
    EXPECT_NE(result.message.find(" in module '" + name + "'. Read of address 00000000"),
              std::string::npos)
        << result.message;
}

// A server with a frame-based handler of its own, as a __try/__finally would leave it.
std::vector<DWORD> flagsSeenByServerHandler;

extern "C" EXCEPTION_DISPOSITION NTAPI RecordServerHandlerCall(EXCEPTION_RECORD* record, void*,
                                                               CONTEXT*, void*) {
    flagsSeenByServerHandler.push_back(record->ExceptionFlags);
    return ExceptionContinueSearch;
}

#if defined(_WIN64)
// The handler is named in the unwind data of the function, for both passes of the dispatch.
extern "C" HRESULT FaultsInsideItsOwnHandlerFrame();
asm(R"(
    .text
    .seh_proc FaultsInsideItsOwnHandlerFrame
FaultsInsideItsOwnHandlerFrame:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler RecordServerHandlerCall, @except, @unwind
    movl $0xE0000001, %ecx
    xorl %edx, %edx
    xorl %r8d, %r8d
    xorl %r9d, %r9d
    callq *__imp_RaiseException(%rip)
    nop
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .seh_endproc
)");
#else
HRESULT __stdcall FaultsInsideItsOwnHandlerFrame() {
    EXCEPTION_REGISTRATION_RECORD own;
    own.Next = HandlerChainHead();
    own.Handler = RecordServerHandlerCall;
    SetHandlerChainHead(&own);
    RaiseException(0xE0000001, 0, 0, nullptr);
    SetHandlerChainHead(own.Next);
    return S_OK;
}
#endif

TEST(FaultGuardOnServerFrames, UnwindsThemSoTheirCleanupRuns) {
    flagsSeenByServerHandler.clear();
    [[maybe_unused]] HandlerChainKept chain;
    GuardedCallResult result = CallUnderFaultGuard(FaultsInsideItsOwnHandlerFrame);
    EXPECT_TRUE(result.faulted);
    EXPECT_EQ(result.message, "External exception E0000001");
    ASSERT_EQ(flagsSeenByServerHandler.size(), 2u);
    EXPECT_EQ(flagsSeenByServerHandler[0] & EXCEPTION_UNWINDING, 0u);
    EXPECT_NE(flagsSeenByServerHandler[1] & EXCEPTION_UNWINDING, 0u);
}

HRESULT __stdcall DividesX87ByZero() {
    volatile double zero = 0.0;
    volatile double one = 1.0;
    volatile double quotient;
    asm volatile("fldl %1\n\tfdivl %2\n\tfstpl %0" : "=m"(quotient) : "m"(one), "m"(zero));
    return S_OK;
}

// The fault of an x87 division is only raised by the next waiting x87 instruction; here there
// is none in the server, so the guard itself must take it.
HRESULT __stdcall LeavesAnX87FaultPending() {
    volatile double zero = 0.0;
    volatile double one = 1.0;
    asm volatile("fldl %0\n\tfdivl %1" : : "m"(one), "m"(zero));
    return S_OK;
}

TEST(FaultGuardAfterStartUp, CatchesX87FaultsAndResetsTheUnit) {
    PrepareProcess();
    unsigned short controlWord = 0;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    // Bit 6 is reserved; the processor may read it back as set.
    EXPECT_EQ(controlWord & ~0x40, X87ControlWord);

    for (RegistrationEntryPoint entryPoint : {DividesX87ByZero, LeavesAnX87FaultPending}) {
        GuardedCallResult result = CallUnderFaultGuard(entryPoint);
        EXPECT_TRUE(result.faulted);
        EXPECT_EQ(result.message, "Floating point division by zero");
        unsigned short statusWord = 0xFFFF;
        asm volatile("fnstsw %0" : "=m"(statusWord));
        EXPECT_EQ(statusWord & 0x383F, 0) << "exception flags or operands left behind";
    }
}

unsigned Mxcsr() {
    unsigned mxcsr = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

void SetMxcsr(unsigned mxcsr) { asm volatile("ldmxcsr %0" : : "m"(mxcsr)); }

// The raised flag does not trap by itself: only the report of a fault, as Windows may give one,
// names it.
HRESULT __stdcall ReportsMultipleTrapsWithZeroDivideRaised() {
    SetMxcsr(SseControlWord | 0x04);
    RaiseException(STATUS_FLOAT_MULTIPLE_TRAPS, 0, 0, nullptr);
    return S_OK;
}

TEST(FaultGuardOnMultipleTraps, NamesTheFaultByTheFlagsInItsContext) {
    unsigned before = Mxcsr();
    GuardedCallResult result = CallUnderFaultGuard(ReportsMultipleTrapsWithZeroDivideRaised);
    // The x86 tool leaves the SSE unit as the process got it.
    SetMxcsr(before);
    EXPECT_TRUE(result.faulted);
    EXPECT_EQ(result.message, "Floating point division by zero");
}

#if defined(_WIN64)
HRESULT __stdcall DividesSseByZero() {
    volatile double zero = 0.0;
    volatile double one = 1.0;
    volatile double quotient;
    asm volatile("movsd %1, %%xmm0\n\tdivsd %2, %%xmm0\n\tmovsd %%xmm0, %0"
                 : "=m"(quotient)
                 : "m"(one), "m"(zero)
                 : "xmm0");
    return S_OK;
}

TEST(FaultGuardAfterStartUp, CatchesSseFaultsAndResetsTheControlWord) {
    PrepareProcess();
    EXPECT_EQ(Mxcsr(), SseControlWord);
    for (RegistrationEntryPoint entryPoint :
         {DividesSseByZero, ReportsMultipleTrapsWithZeroDivideRaised}) {
        GuardedCallResult result = CallUnderFaultGuard(entryPoint);
        EXPECT_TRUE(result.faulted);
        EXPECT_EQ(result.message, "Floating point division by zero");
        EXPECT_EQ(Mxcsr(), SseControlWord) << "exception flags left behind";
    }
}
#endif

}  // namespace
