/*
 * Saves and restores the floating-point environment through <cfenv> and translates its rounding
 * mode to and from the x87 bit field. Saving must come before restoring for the program's own
 * state to return.
 */
#include "Core/Fpu.h"

#include <cfenv>

namespace {

std::fenv_t g_savedEnvironment;
bool g_saved = false;

}  // namespace

void FpuSaveControlWord()
{
    g_saved = std::fegetenv(&g_savedEnvironment) == 0;
}

uint32_t FpuGetControlWord()
{
    switch (std::fegetround()) {
    case FE_DOWNWARD: return FPU_RC_DOWN;
    case FE_UPWARD: return FPU_RC_UP;
    case FE_TOWARDZERO: return FPU_RC_CHOP;
    default: return FPU_RC_NEAR;
    }
}

void FpuSetControlWord(uint32_t word)
{
    // Bits outside the mask are ignored, so 0x27F selects rounding up just as 0x200 does.
    switch (word & FPU_RC_MASK) {
    case FPU_RC_DOWN: std::fesetround(FE_DOWNWARD); break;
    case FPU_RC_UP: std::fesetround(FE_UPWARD); break;
    case FPU_RC_CHOP: std::fesetround(FE_TOWARDZERO); break;
    default: std::fesetround(FE_TONEAREST); break;
    }
}

void FpuRestoreControlWord()
{
    // Without a saved state the start-up default (round to nearest) is what loaders expect.
    if (g_saved) {
        std::fesetenv(&g_savedEnvironment);
    } else {
        std::fesetenv(FE_DFL_ENV);
    }
}
