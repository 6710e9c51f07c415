#include "fault_guard.h"

#include "fault_message.h"
#include "startup.h"

namespace {

// A frame-based structured exception registration. It must live on the stack, above the
// frames of the code it guards, and the handler finds the rest of the frame through it.
struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD registration;
    void* resume[5];
    FaultRecord fault;
};

EXCEPTION_DISPOSITION NTAPI CatchEveryException(EXCEPTION_RECORD* record, void* establisherFrame,
                                                CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    static_cast<GuardFrame*>(establisherFrame)->fault = FaultRecordFrom(*record);
    // Gives the server's own termination handlers on the frames below the guard their turn.
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    // RtlUnwind need not keep the callee-saved registers, so the frame is found afresh: once
    // unwound, it heads the thread's handler chain.
    GuardFrame* guard = reinterpret_cast<GuardFrame*>(HandlerChainHead());
    __builtin_longjmp(guard->resume, 1);
}

void ReceiveBridgedMessage(void* context, const char* message) {
    try {
        *static_cast<std::string*>(context) = message ? message : UnknownCppExceptionMessage;
    } catch (...) {
        // Out of memory for the text: the fault is still reported, with an empty line.
    }
}

__attribute__((noinline)) long CallEntryPoint(const ServerCall& call, BridgeCall bridge,
                                              std::string& message, bool& threw) {
    if (bridge != nullptr) {
        long status = 0;
        threw = bridge(&call, &status, ReceiveBridgedMessage, &message) != 0;
        return status;
    }
    long status = MakeServerCall(call);
    // The x87 unit raises a pending fault only at its next instruction; take it while the
    // guard still stands, so it is charged to the server.
    asm volatile("fwait");
    return status;
}

}  // namespace

EXCEPTION_REGISTRATION_RECORD* HandlerChainHead() {
    EXCEPTION_REGISTRATION_RECORD* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetHandlerChainHead(EXCEPTION_REGISTRATION_RECORD* head) {
    asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

GuardedCallResult CallUnderFaultGuard(RegistrationEntryPoint entryPoint, BridgeCall bridge) {
    ServerCall call;
    call.entryPoint = entryPoint;
    return CallUnderFaultGuard(call, bridge);
}

GuardedCallResult CallUnderFaultGuard(const ServerCall& call, BridgeCall bridge) {
    GuardFrame frame;
    frame.registration.Next = HandlerChainHead();
    frame.registration.Handler = CatchEveryException;
    if (__builtin_setjmp(frame.resume) == 0) {
        SetHandlerChainHead(&frame.registration);
        std::string message;
        bool threw = false;
        long status = CallEntryPoint(call, bridge, message, threw);
        SetHandlerChainHead(frame.registration.Next);
        return GuardedCallResult{threw, status, message};
    }
    SetHandlerChainHead(frame.registration.Next);
    // A caught x87 fault leaves its flags set and its operands behind; the tool's own code
    // must not trip over them.
    ResetFloatingPointUnit();
    char module[MAX_PATH];
    ModuleFileNameAt(frame.fault.address, module, sizeof module);
    return GuardedCallResult{true, 0, FaultMessage(frame.fault, module)};
}
