// The gate every physics kind's ground dust passes: a surface that throws dust, an object drawn in
// this or the last render pass, and a countdown shared by all objects of the kind that has run
// out. Each kind resets its countdown and makes its own particle.
#pragma once

class CEnvInstance;
struct _SURFACEPROP;

// The surface flag of surfaces that throw dust.
constexpr unsigned kDustSurfaceFlag = 0x40;

// Whether the instance was drawn lately enough for its dust to count: without that the gate
// below never opens nor lowers its countdown, so a caller may skip what it would look up first.
bool DustCountdownMayRun(const CEnvInstance* drawn);
// Lowers the countdown by the frame time when the surface throws dust and the instance was drawn
// lately; true when it has then run out (below 0).
bool DustCountdownRunOut(float& countdown, const CEnvInstance* drawn, const _SURFACEPROP* surface);
