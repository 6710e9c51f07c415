// The x86 guard: a handler registration on the thread's FS:[0] chain, for the length of the call.

#include "guard/fault_guard.h"

namespace {

// It must live on the stack, above the frames of the code it guards, and the handler finds the
// rest of the frame through it.
struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD registration;
    void* resume[5];
    FaultRecord fault;
};

EXCEPTION_DISPOSITION NTAPI CatchEveryException(EXCEPTION_RECORD* record, void* establisherFrame,
                                                CONTEXT* context, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    static_cast<GuardFrame*>(establisherFrame)->fault = FaultRecordFrom(*record, context);
    // Gives the server's own termination handlers on the frames below the guard their turn.
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    // RtlUnwind need not keep the callee-saved registers, so the frame is found afresh: once
    // unwound, it heads the thread's handler chain.
    GuardFrame* guard = reinterpret_cast<GuardFrame*>(HandlerChainHead());
    __builtin_longjmp(guard->resume, 1);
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

bool CallUnderStructuredHandler(void (*call)(void*), void* argument, FaultRecord& fault) {
    GuardFrame frame;
    frame.registration.Next = HandlerChainHead();
    frame.registration.Handler = CatchEveryException;
    if (__builtin_setjmp(frame.resume) == 0) {
        SetHandlerChainHead(&frame.registration);
        call(argument);
        SetHandlerChainHead(frame.registration.Next);
        return true;
    }
    SetHandlerChainHead(frame.registration.Next);
    fault = frame.fault;
    return false;
}
