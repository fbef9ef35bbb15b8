/*
 * Builds a matrix from a key, or from a blend of two keys, by scaling the rotation's rows and then
 * setting the translation.
 */
#include "Core/PRSKey.h"

#include "Core/Quaternion.h"

namespace {

// diag(scale) x rotation: each of the first three rows of the rotation scaled by its factor.
void ScaledRotation(const FVEC3& scale, const FQUAT& rotation, _MATRIX& out)
{
    out.FromQuaternion(rotation);
    out._11 *= scale.x; out._12 *= scale.x; out._13 *= scale.x;
    out._21 *= scale.y; out._22 *= scale.y; out._23 *= scale.y;
    out._31 *= scale.z; out._32 *= scale.z; out._33 *= scale.z;
}

}  // namespace

void MatrixFromPRS(const PRSKey& key, _MATRIX& out)
{
    ScaledRotation(key.scale, key.rotation, out);
    out.SetTranslation(key.position);
}

void PRSInterpolate(const PRSKey& a, const PRSKey& b, float t, _MATRIX& out, PRSKey* outKey)
{
    FQUAT rotation;
    QuaternionSlerp(a.rotation, b.rotation, t, rotation);
    FVEC3 position = Vec3Lerp(a.position, b.position, t);
    // Even at t = 1 the scale is a's, so b's scale shows only once b is passed as the first key.
    FVEC3 scale = a.scale;
    ScaledRotation(scale, rotation, out);
    out.SetTranslation(position);
    // The blended values are held in locals, so outKey may point to a or b.
    if (outKey) {
        outKey->position = position;
        outKey->scale = scale;
        outKey->rotation = rotation;
    }
}
