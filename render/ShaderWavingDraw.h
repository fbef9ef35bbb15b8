// The waving draws of a mesh part: grass and foliage of a render effect with a sway record are
// bent by a vertex shader (vsPerterb, or the fading vsPerterbFade and vsPerterbFade_d for
// effects of kind 24) that also lights them with the first directional light.
#pragma once

#include "Core/Matrix.h"
#include "Core/Vector.h"

class CRenderDevice;
class CTexturePage;
class CVertexBuffer;
struct RenderEffect;

// The sway record a render effect's waving pointer names (made for "REFX_PERTERB_GRASS" and
// advanced every frame by the grass effect): the output vector is the current bend, sent as
// vertex constant c8; the matrix turns the camera's forward vector into the instance's space.
struct SwayRecord {
    float phase = 0.0f;      // degrees
    float rate = 0.0f;       // degrees a second
    float amplitude = 0.0f;
    FVEC3 axis;
    FVEC3 output;
    const _MATRIX* inverseWorld = nullptr;
};

// Draws the part with its sway (the effect's waving pointer names a SwayRecord). Without the
// shader it needs, the part is drawn as it stands.
void DrawWaving(CVertexBuffer& buffer, CTexturePage* overrideTexture, const RenderEffect& effect);
void DrawWavingFade(CVertexBuffer& buffer, CTexturePage* overrideTexture, const RenderEffect& effect);

// Installs the dot3 set-up on the device and the waving draw of the mesh parts; and removes both.
void InstallShaderDraws(CRenderDevice& device);
void RemoveShaderDraws(CRenderDevice& device);
