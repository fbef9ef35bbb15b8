// Position, rotation and scale keys of the animations, and the matrices built from them.
#pragma once

#include "Core/Matrix.h"

struct PRSKey {
    FVEC3 position;
    FVEC3 scale{1.0f, 1.0f, 1.0f};
    FQUAT rotation;
};

// out = scale x FromQuaternion(rotation), translated to the key's position.
void MatrixFromPRS(const PRSKey& key, _MATRIX& out);
// The rotations slerped, positions interpolated linearly, the scale of key a (not interpolated).
// The optional key receives the interpolated position, a's scale and the rotation.
void PRSInterpolate(const PRSKey& a, const PRSKey& b, float t, _MATRIX& out, PRSKey* outKey);
