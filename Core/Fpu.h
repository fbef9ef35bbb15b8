// Floating-point control around loading code. Loaders that convert model or environment data
// run with the state the program started with: word = FpuGetControlWord();
// FpuRestoreControlWord(); load; FpuSetControlWord(word).
//
// The word keeps the x87 layout for its rounding-control field (bits 8-9: 0 nearest, 0x100
// down, 0x200 up, 0x300 toward zero), which is what the loaders depend on; on x86-64 the SSE
// unit does the arithmetic and keeps every exception masked, so the other bits read as 0.
#pragma once

#include <cstdint>

constexpr uint32_t FPU_RC_MASK = 0x300;
constexpr uint32_t FPU_RC_NEAR = 0x000;
constexpr uint32_t FPU_RC_DOWN = 0x100;
constexpr uint32_t FPU_RC_UP = 0x200;
constexpr uint32_t FPU_RC_CHOP = 0x300;

// Remembers the whole floating-point environment; the engine root calls it once at start-up.
void FpuSaveControlWord();
uint32_t FpuGetControlWord();
void FpuSetControlWord(uint32_t word);
// Returns to the environment saved by FpuSaveControlWord.
void FpuRestoreControlWord();
