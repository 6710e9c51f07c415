#include "startup.h"

#include "unhandled_fault.h"

void ResetFloatingPointUnit() {
    unsigned short controlWord = X87ControlWord;
    asm volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
}

void PrepareProcess() {
    // Unmasked x87 exceptions make a server's bad floating-point arithmetic fault where it
    // happens, so the guard can name it, instead of producing infinities unnoticed.
    ResetFloatingPointUnit();
    InstallUnhandledFaultHandlers();
}
