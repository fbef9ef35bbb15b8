// Stand-in for the grass effect's render callback until the world-rendering issue: the
// render-effects file installs it on swaying instances; it leaves the sway output at zero.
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

void GrassEffectCallback(_RENDERINFO* info, CEnvInstance* instance);
