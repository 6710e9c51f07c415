#include "fault_guard.h"

#include "startup.h"

#include <exception>

namespace {

struct GuardedCall {
    RegistrationEntryPoint entryPoint;
    HRESULT status = 0;
    bool threw = false;
    std::string message;
};

// A server built on this runtime may let a C++ exception escape; caught here, inside the
// structured handler, it keeps its own message.
void CallCatchingCppExceptions(void* argument) {
    GuardedCall& call = *static_cast<GuardedCall*>(argument);
    try {
        call.status = call.entryPoint();
        // The x87 unit raises a pending fault only at its next instruction; take it while the
        // guard still stands, so it is charged to the server.
        asm volatile("fwait");
        return;
    } catch (const std::exception& exception) {
        call.message = exception.what();
    } catch (...) {
        call.message = UnknownCppExceptionMessage;
    }
    call.threw = true;
}

}  // namespace

GuardedCallResult CallUnderFaultGuard(RegistrationEntryPoint entryPoint) {
    GuardedCall call;
    call.entryPoint = entryPoint;
    FaultRecord fault;
    if (CallUnderStructuredHandler(CallCatchingCppExceptions, &call, fault)) {
        return GuardedCallResult{call.threw, call.status, call.message};
    }
    // A caught floating-point fault leaves its flags set, and on x87 its operands behind; the
    // tool's own code must not trip over them.
    ResetFloatingPointUnit();
    char module[MAX_PATH];
    ModuleFileNameAt(fault.address, module, sizeof module);
    return GuardedCallResult{true, 0, FaultMessage(fault, module)};
}
