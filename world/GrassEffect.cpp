/*
 * Makes grass sway: each callback writes a bend from the current phase, then moves the phase on by
 * the frame time for the next draw.
 */
#include "world/GrassEffect.h"

#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "world/EnvInstance.h"

namespace grasseffect {

constexpr float kSwayPi = 3.14159265f;
constexpr float kSwayTwoPi = 2.0f * kSwayPi;

}  // namespace grasseffect

float SwayBend(float phaseDegrees, float amplitude) {
    // The sine of a sine makes the bend uneven over a cycle: at 30 degrees a is pi/2 and the bend
    // is amplitude x 0.1, while at 90 degrees a is pi and the bend is back at 0.
    float a = grasseffect::kSwayPi * FastSin(phaseDegrees * grasseffect::kSwayTwoPi / 360.0f);
    if (a >= grasseffect::kSwayTwoPi) a -= grasseffect::kSwayTwoPi;
    if (a < 0.0f) a += grasseffect::kSwayTwoPi;
    return FastSin(a) * amplitude * 0.1f;
}

float AdvanceSwayPhase(float phaseDegrees, float rate, float seconds) {
    float phase = phaseDegrees + seconds * rate;
    if (phase >= 360.0f) phase -= 360.0f;
    return phase;
}

void StepGrassSway(GrassSway& sway, float seconds) {
    sway.output = Vec3Scale(sway.axis, SwayBend(sway.phase, sway.amplitude));
    sway.phase = AdvanceSwayPhase(sway.phase, sway.rate, seconds);
}

void GrassEffectCallback(_RENDERINFO* info, CEnvInstance* /*instance*/) {
    if (info == nullptr || info->effectParameters == nullptr) return;
    StepGrassSway(*static_cast<GrassSway*>(info->effectParameters), GameFrameTime());
}
