// The grass effect's render callback: the render-effects file installs it on swaying instances,
// and every draw it bends the grass by the instance's sway record. The shrubs' sway motions
// share its two steps.
#pragma once

#include "Core/Matrix.h"
#include "Core/Vector.h"

struct _RENDERINFO;
class CEnvInstance;

// The sway record a grass instance carries as its render info's effect parameters.
struct GrassSway {
    float phase = 0.0f;      // degrees
    float rate = 0.0f;       // degrees per second
    float amplitude = 0.0f;
    FVEC3 axis;              // the world direction (0.5, 0, 0.5) in the instance's space
    FVEC3 output;
    const _MATRIX* inverse = nullptr;  // the instance's inverse world matrix
};

// The bend of a sway at the phase (degrees): a = pi sin(phase) brought into 0..2 pi, then
// sin(a) x amplitude x 0.1, the factor the axis is scaled by.
float SwayBend(float phaseDegrees, float amplitude);
// The phase moved on by seconds x rate, less 360 once when it reaches 360.
float AdvanceSwayPhase(float phaseDegrees, float rate, float seconds);

// Writes the bend into the record's output, then advances its phase by the game clock.
void GrassEffectCallback(_RENDERINFO* info, CEnvInstance* instance);
// The same on a record, with the seconds given.
void StepGrassSway(GrassSway& sway, float seconds);
