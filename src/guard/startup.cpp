#include "guard/startup.h"

#include "guard/unhandled_fault.h"

void ResetFloatingPointUnit() {
    unsigned short controlWord = X87ControlWord;
    asm volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
#if defined(_WIN64)
    unsigned sseControlWord = SseControlWord;
    asm volatile("ldmxcsr %0" : : "m"(sseControlWord));
#endif
}

void PrepareProcess() {
    // Unmasked floating-point exceptions make a server's bad floating-point arithmetic fault where
    // it happens, so the guard can name it, instead of producing infinities unnoticed.
    ResetFloatingPointUnit();
    InstallUnhandledFaultHandlers();
}
