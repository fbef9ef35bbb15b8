#include "Core/CrtRandom.h"

namespace {

// Constant-initialised, so a rand() drawn from another file's static set-up already sees seed 1.
constinit CCrtRandom g_crtRandom;

}  // namespace

void CrtSrand(uint32_t seed) { g_crtRandom.Seed(seed); }

int CrtRand() { return g_crtRandom.Next(); }
