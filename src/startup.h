#pragma once

// Puts the process in the state the tool's logic and the servers it calls run in.
void PrepareProcess();

// 64-bit precision, round to nearest, invalid operation, zero divide and overflow unmasked.
constexpr unsigned short X87ControlWord = 0x1332;
