#include "guard/fault_guard.h"

#include "guard/startup.h"
#include "platform/wide_text.h"

namespace {

// The call and what it gave, passed through the handler to CallEntryPoint.
struct CallInGuard {
    ServerCall call;
    BridgeCall bridge;
    long status = 0;
    bool threw = false;
    std::string message;
};

void ReceiveBridgedMessage(void* context, const char* message) {
    // what() is in the ANSI code page, as the server's runtime and its C library have it.
    *static_cast<std::string*>(context) =
        message ? Utf8FromAnsi(message) : UnknownCppExceptionMessage;
}

void CallEntryPoint(void* argument) {
    CallInGuard& call = *static_cast<CallInGuard*>(argument);
    if (call.bridge != nullptr) {
        long status = 0;
        call.threw = call.bridge(&call.call, &status, ReceiveBridgedMessage, &call.message) != 0;
        call.status = status;
        return;
    }
    call.status = MakeServerCall(call.call);
    // The x87 unit raises a pending fault only at its next instruction; take it while the
    // guard still stands, so it is charged to the server.
    asm volatile("fwait");
}

}  // namespace

GuardedCallResult CallUnderFaultGuard(const ServerCall& serverCall, BridgeCall bridge) {
    CallInGuard call;
    call.call = serverCall;
    call.bridge = bridge;
    FaultRecord fault;
    if (CallUnderStructuredHandler(CallEntryPoint, &call, fault)) {
        return GuardedCallResult{call.threw, call.status, call.message};
    }
    // A caught floating-point fault leaves its flags set, and on x87 its operands behind; the
    // tool's own code must not trip over them.
    ResetFloatingPointUnit();
    char module[ModuleFileNameCapacity];
    ModuleFileNameAt(fault.address, module, sizeof module);
    return GuardedCallResult{true, 0, FaultMessage(fault, module)};
}
