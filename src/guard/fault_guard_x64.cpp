// The x64 guard. x64 has no handler chain: a frame's handler is found through the unwind data of
// its function, so the guard is a small call thunk whose unwind data names the handler. Being
// frame-based, it sees only the exceptions that the server's own frames let through.

#include "guard/fault_guard.h"

namespace {

struct GuardFrame {
    bool faulted = false;
    FaultRecord fault;
};

}  // namespace

extern "C" {

// FaultGuardThunk(call, argument, frame): calls call(argument) with frame stored where the
// handler finds it, 32 bytes above the thunk's stack pointer, which is its establisher frame.
void FaultGuardThunk(void (*call)(void*), void* argument, GuardFrame* frame);
// Where a caught exception resumes, inside the thunk, with its stack pointer as on the call.
void FaultGuardContinuation();

EXCEPTION_DISPOSITION FaultGuardHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                        CONTEXT* context, DISPATCHER_CONTEXT* dispatcher) {
    if (record->ExceptionFlags & EXCEPTION_UNWIND) {
        return ExceptionContinueSearch;
    }
    GuardFrame* frame = *reinterpret_cast<GuardFrame**>(static_cast<char*>(establisherFrame) + 32);
    frame->faulted = true;
    frame->fault = FaultRecordFrom(*record, context);
    // Runs the termination handlers of every frame between the fault and the thunk, then
    // continues at the thunk's end with the thunk's registers.
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(FaultGuardContinuation), record, nullptr,
                dispatcher->ContextRecord, dispatcher->HistoryTable);
    return ExceptionContinueSearch;
}

}  // extern "C"

// 40 bytes of stack keep it 16-byte aligned at the call: 32 for the callee's home area and 8 for
// the frame pointer. The nop keeps the return address out of the epilogue, where an unwinder
// would not call the handler.
asm(R"(
    .text
    .p2align 4
    .def FaultGuardThunk; .scl 2; .type 32; .endef
    .globl FaultGuardThunk
    .seh_proc FaultGuardThunk
FaultGuardThunk:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler FaultGuardHandler, @except
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
FaultGuardContinuation:
    addq $40, %rsp
    ret
    .seh_endproc
)");

bool CallUnderStructuredHandler(void (*call)(void*), void* argument, FaultRecord& fault) {
    GuardFrame frame;
    FaultGuardThunk(call, argument, &frame);
    if (frame.faulted) {
        fault = frame.fault;
        return false;
    }
    return true;
}
