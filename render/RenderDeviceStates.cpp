// The render device's cached state setters, the texture-stage setters, fog, the transform
// matrices and the 2-D screen transform.
#include <cstring>

#include "Core/MatrixMaths.h"
#include "render/RenderDevice.h"
#include "render/TexturePage.h"

namespace {

// Copies the elements as one block of memory, so both types must hold their floats without gaps
// and in the same order, beginning with _11.
plat::Matrix ToPlatform(const _MATRIX& matrix) {
    plat::Matrix out;
    std::memcpy(out.m, &matrix._11, sizeof out.m);
    return out;
}

}  // namespace

// Does nothing without a device. The matrix setters store their own copy first, so the kept
// products work either way.
void CRenderDevice::SendMatrix(uint32_t state, const _MATRIX& matrix) {
    if (device) device->SetTransform(state, ToPlatform(matrix));
}

// Not cached, unlike SetState: each call goes to the device. Code that wants to avoid repeated
// calls has to compare for itself, as the filter setters do with their kept flags.
void CRenderDevice::Tss(uint32_t stage, uint32_t type, uint32_t value) {
    if (device) device->SetTextureStageState(stage, type, value);
}

// ---- Cached render states -------------------------------------------------------------------

uint32_t CRenderDevice::SetState(uint32_t state, uint32_t value) {
    // Read before the update, so the caller gets the old value and can restore it later.
    const uint32_t previous = stateCache.Get(state);
    // The cache is updated even when there is no device. A value set in that time counts as known
    // and would not be sent later, until SetInitialStates resets the cache.
    if (stateCache.Update(state, value) && device) device->SetRenderState(state, value);
    return previous;
}

// Returns the previous value of the render state, not the flag this method takes; SetState is the
// one to restore it with. The same holds for the other setters here that return SetState's result.
uint32_t CRenderDevice::SetFillMode(int solid) {
    return SetState(plat::RS_FILLMODE, solid ? plat::FILL_SOLID : plat::FILL_WIREFRAME);
}

uint32_t CRenderDevice::SetCullMode(uint32_t mode) { return SetState(plat::RS_CULLMODE, mode); }
uint32_t CRenderDevice::SetShadeMode(uint32_t mode) { return SetState(plat::RS_SHADEMODE, mode); }
uint32_t CRenderDevice::SetLighting(int on) { return SetState(plat::RS_LIGHTING, on ? 1u : 0u); }
uint32_t CRenderDevice::SetSpecularEnable(int on) { return SetState(plat::RS_SPECULARENABLE, on ? 1u : 0u); }
uint32_t CRenderDevice::SetZEnable(int on) { return SetState(plat::RS_ZENABLE, on ? 1u : 0u); }
uint32_t CRenderDevice::SetZWriteEnable(int on) { return SetState(plat::RS_ZWRITEENABLE, on ? 1u : 0u); }

void CRenderDevice::SetZBias(uint32_t bias) {
    // The caller's wish is kept apart from the state, so that the device can be given another bias
    // for a while without losing it.
    requestedZBias = bias;
    SetState(plat::RS_ZBIAS, bias);
}

void CRenderDevice::SetFogEnable(int on) {
    // Remembered for SetShaderMode, which restores fog from it after a projected-light pass has
    // switched the state off directly.
    requestedFog = on ? 1 : 0;
    SetState(plat::RS_FOGENABLE, on ? 1u : 0u);
}

uint32_t CRenderDevice::SetStencilEnable(int on) { return SetState(plat::RS_STENCILENABLE, on ? 1u : 0u); }
uint32_t CRenderDevice::SetClipping(int on) { return SetState(plat::RS_CLIPPING, on ? 1u : 0u); }
uint32_t CRenderDevice::SetAmbient(uint32_t colour) { return SetState(plat::RS_AMBIENT, colour); }
void CRenderDevice::SetTextureFactor(uint32_t colour) { SetState(plat::RS_TEXTUREFACTOR, colour); }

// Blending and the alpha test are switched together, so a different setting of the test has to be
// made after this call. What comes back is the earlier request as 0 or 1, which can be passed
// straight in again. alphaTestOn is not touched: it follows SetAlphaTest alone.
int CRenderDevice::SetAlphaBlend(int on) {
    const int previous = requestedBlend;
    requestedBlend = on ? 1 : 0;
    SetState(plat::RS_ALPHABLENDENABLE, on ? 1u : 0u);
    SetState(plat::RS_ALPHATESTENABLE, on ? 1u : 0u);
    return previous;
}

void CRenderDevice::SetAlphaTest(int on, uint32_t reference) {
    // Without the compare function nothing is changed, not even to switch the test off.
    if (!(caps.alphaCmpCaps & plat::PCMPCAPS_GREATEREQUAL)) return;
    SetState(plat::RS_ALPHAREF, reference);
    SetState(plat::RS_ALPHATESTENABLE, on ? 1u : 0u);
    SetState(plat::RS_ALPHAFUNC, plat::CMP_GREATEREQUAL);
    alphaTestOn = on ? 1 : 0;
}

// ---- Texture stages -------------------------------------------------------------------------

void CRenderDevice::SetStageAddressU(uint32_t stage, int mode) {
    // 0 wraps and 1 clamps; with another number the stage keeps its present mode.
    if (mode == 0) Tss(stage, plat::TSS_ADDRESSU, plat::TADDRESS_WRAP);
    else if (mode == 1) Tss(stage, plat::TSS_ADDRESSU, plat::TADDRESS_CLAMP);
}

void CRenderDevice::SetStageAddressV(uint32_t stage, int mode) {
    if (mode == 0) Tss(stage, plat::TSS_ADDRESSV, plat::TADDRESS_WRAP);
    else if (mode == 1) Tss(stage, plat::TSS_ADDRESSV, plat::TADDRESS_CLAMP);
}

// Covers the first two stages only. Stages beyond them are set one by one, as
// AddProjectedLightStage does.
void CRenderDevice::SetAddressU(int mode) {
    SetStageAddressU(0, mode);
    SetStageAddressU(1, mode);
}

void CRenderDevice::SetAddressV(int mode) {
    SetStageAddressV(0, mode);
    SetStageAddressV(1, mode);
}

int CRenderDevice::SetMipFiltering(int on) {
    const int previous = mipFiltering;
    // Reduced to 0 or 1 so that two different non-zero arguments do not count as a change.
    on = on ? 1 : 0;
    if (on != mipFiltering) {
        mipFiltering = on;
        // LINEAR blends between neighbouring mip levels; NONE samples the largest level only.
        const uint32_t filter = on ? plat::TEXF_LINEAR : plat::TEXF_NONE;
        Tss(0, plat::TSS_MIPFILTER, filter);
        Tss(1, plat::TSS_MIPFILTER, filter);
    }
    return previous;
}

int CRenderDevice::SetBilinearFiltering(int on) {
    const int previous = bilinearFiltering;
    on = on ? 1 : 0;
    // The flag decides whether anything is sent, so it has to match the device. After a reset it
    // no longer does, which is why SetInitialStates clears it before calling.
    if (on != bilinearFiltering) {
        bilinearFiltering = on;
        const uint32_t filter = on ? plat::TEXF_LINEAR : plat::TEXF_POINT;
        Tss(0, plat::TSS_MINFILTER, filter);
        Tss(0, plat::TSS_MAGFILTER, filter);
        Tss(1, plat::TSS_MINFILTER, filter);
        Tss(1, plat::TSS_MAGFILTER, filter);
    }
    return previous;
}

void CRenderDevice::SetTexture(uint32_t stage, plat::GfxTexture* texture) {
    // Guards the eight entries of stageTextures and skips a texture that is already bound.
    if (stage >= 8 || stageTextures[stage] == texture) return;
    stageTextures[stage] = texture;
    if (device) device->SetTexture(stage, texture);
}

// Binds the default texture and not null, so a stage that samples still has something to read.
void CRenderDevice::ClearTexture(uint32_t stage) { SetTexture(stage, defaultTexture); }

void CRenderDevice::SetTexturePalette(uint32_t palette) {
    if (device) device->SetCurrentTexturePalette(palette);
}

// Accepts a null page, which selects the default texture. AddProjectedLightStage and
// BeginProjectedLightPass pass their page through to here.
void CRenderDevice::SelectPage(uint32_t stage, const CTexturePage* page) {
    if (!page) {
        ClearTexture(stage);
        return;
    }
    // A negative index means the page has no palette. The palette is a setting of the device and
    // not of a stage, so it is sent even when the texture itself is already bound.
    if (page->palette >= 0) SetTexturePalette(static_cast<uint32_t>(page->palette));
    SetTexture(stage, page->texture);
}

// ---- Clear colour and fog -------------------------------------------------------------------

uint32_t CRenderDevice::SetClearColour(uint32_t colour) {
    const uint32_t previous = clearColour;
    // Only remembered here; the device is not told.
    clearColour = colour;
    return previous;
}

namespace {

// The fog ratio and scale the vertex shaders read; a degenerate range gives 0 rather than a
// division by zero.
void FogFactors(float start, float end, float& ratio, float& scale) {
    // With start 20 and end 100 the ratio is 0.2 and the scale 1 / 0.8 = 1.25. The linear fog
    // factor at distance d is then (1 - d / end) * scale: at 60, 0.4 * 1.25 = 0.5. Equal start and
    // end give a ratio of 1 and a scale of 0.
    ratio = end != 0.0f ? start / end : 0.0f;
    scale = ratio != 1.0f ? 1.0f / (1.0f - ratio) : 0.0f;
}

}  // namespace

void CRenderDevice::SetFog(uint32_t colour, float start, float end, float density) {
    fogColour = colour;
    fogStart = start;
    fogEnd = end;
    fogDensity = density;
    // Table fog wins when both kinds are available, and the other mode is set to NONE so that fog
    // is not computed twice. With neither, only the fields and the shader factors are updated.
    const bool table = (activeCaps & RCAPS_TABLEFOG) != 0;
    if (table || (activeCaps & RCAPS_VERTEXFOG)) {
        SetState(plat::RS_FOGVERTEXMODE, table ? plat::FOG_NONE : plat::FOG_LINEAR);
        SetState(plat::RS_FOGTABLEMODE, table ? plat::FOG_LINEAR : plat::FOG_NONE);
        SetState(plat::RS_RANGEFOGENABLE, 0);
        SetState(plat::RS_FOGCOLOR, colour);
        // Render states are 32-bit integers, so a float travels as its bit pattern: 1.0f goes as
        // 0x3F800000. A plain conversion would send the number 1.
        SetState(plat::RS_FOGSTART, plat::FloatBits(start));
        SetState(plat::RS_FOGEND, plat::FloatBits(end));
        SetState(plat::RS_FOGDENSITY, plat::FloatBits(density));
    }
    FogFactors(fogStart, fogEnd, fogRatio, fogScale);
}

void CRenderDevice::SetFogStart(float start) {
    fogStart = start;
    SetState(plat::RS_FOGSTART, plat::FloatBits(start));
    // The factors depend on both ends of the range, so a change of either recomputes them.
    FogFactors(fogStart, fogEnd, fogRatio, fogScale);
}

void CRenderDevice::SetFogEnd(float end) {
    fogEnd = end;
    SetState(plat::RS_FOGEND, plat::FloatBits(end));
    FogFactors(fogStart, fogEnd, fogRatio, fogScale);
}

void CRenderDevice::GetFog(uint32_t& colour, float& start, float& end, float& density) const {
    colour = fogColour;
    start = fogStart;
    end = fogEnd;
    density = fogDensity;
}

// ---- Matrices -------------------------------------------------------------------------------

void CRenderDevice::SetWorldMatrix(const _MATRIX& matrix) {
    *world = matrix;
    SendMatrix(plat::TS_WORLD, matrix);
    // Both products contain the world matrix. They are only marked stale here and multiplied when
    // next asked for, so several changes in a row cost one multiplication each for the two
    // products.
    worldViewValid = false;
    worldViewProjectionValid = false;
}

void CRenderDevice::SetViewMatrix(const _MATRIX& matrix) {
    *view = matrix;
    SendMatrix(plat::TS_VIEW, matrix);
    worldViewValid = false;
    worldViewProjectionValid = false;
}

void CRenderDevice::SetProjectionMatrix(const _MATRIX& matrix) {
    *projection = matrix;
    SendMatrix(plat::TS_PROJECTION, matrix);
    // The world-view product does not contain the projection and stays valid.
    worldViewProjectionValid = false;
}

// Multiplies in the order world, view, projection, as row vectors need, and only where a setter
// has marked a product stale. The reference is to the kept matrix, whose contents change when a
// later call rebuilds it, so copy it if it must last.
const _MATRIX& CRenderDevice::GetWorldViewProjection() {
    if (!worldViewValid) {
        MatrixMultiply(*worldView, *world, *view);
        worldViewValid = true;
        // The full product was built from the old world-view matrix, so it is stale as well.
        worldViewProjectionValid = false;
    }
    if (!worldViewProjectionValid) {
        MatrixMultiply(*worldViewProjection, *worldView, *projection);
        worldViewProjectionValid = true;
    }
    return *worldViewProjection;
}

void CRenderDevice::SetVertexShader(uint32_t handle) {
    // Kept because ApplyScreenTransform compares it with kScreenFvf to tell whether the vertices
    // are in the screen format.
    currentVertexShader = handle;
    if (device) device->SetVertexShader(handle);
}

// ---- 2-D screen transform -------------------------------------------------------------------

void CRenderDevice::RebuildScreenMatrix() {
    // Scale about the screen centre: move the centre to the origin, scale, move back.
    _MATRIX& m = *screenTransform;
    m.Identity();
    m._11 = screenScale;
    m._22 = screenScale;
    m._33 = screenScale;
    // Keeps the centre fixed. With a centre of 320 and a scale of 2 this is 320 - 640 = -320, so x
    // = 320 stays at 2 * 320 - 320 = 320 and x = 400 moves to 480.
    m._41 = screenCentre.x - screenCentre.x * screenScale;
    m._42 = screenCentre.y - screenCentre.y * screenScale;
    m._43 = screenCentre.z - screenCentre.z * screenScale;
}

void CRenderDevice::SetScreenScale(float scale) {
    screenScale = scale;
    // A scale of exactly 1 clears only its own bit, and with no bits left ApplyScreenTransform
    // returns at once. The matrix is still rebuilt, which brings it back to identity.
    if (scale == 1.0f) screenFlags &= ~SCREEN_SCALE;
    else screenFlags |= SCREEN_SCALE;
    RebuildScreenMatrix();
}

void CRenderDevice::SetScreenAlpha(float alpha) {
    screenAlpha = alpha;
    if (alpha == 1.0f) screenFlags &= ~SCREEN_ALPHA;
    else screenFlags |= SCREEN_ALPHA;
}

// Changes the caller's vertices in place, so it has to run once for each filled buffer: a second
// run would scale and tint them again. It does nothing unless the transform is enabled, the screen
// format is current and at least one flag is set.
void CRenderDevice::ApplyScreenTransform(void* vertices, uint32_t count) {
    if (!screenTransformEnabled || currentVertexShader != kScreenFvf || screenFlags == 0 || !vertices) return;
    const _MATRIX& m = *screenTransform;
    uint8_t* vertex = static_cast<uint8_t*>(vertices);
    // A screen vertex is 28 bytes long, with the position in its first 12 and the colour at byte
    // 16; the other bytes are left alone. A change of the format has to change these numbers too.
    for (uint32_t i = 0; i < count; ++i, vertex += 28) {
        if (screenFlags & 0x03) {
            float p[3];
            // Copying in and out avoids any demand on the alignment of the caller's memory. All
            // three results are computed before p is overwritten, because each needs the old x, y
            // and z.
            std::memcpy(p, vertex, sizeof p);
            const float x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
            const float y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
            const float z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
            p[0] = x;
            p[1] = y;
            p[2] = z;
            std::memcpy(vertex, p, sizeof p);
        }
        if (screenFlags & SCREEN_COLOUR_WORK) {
            uint32_t colour;
            std::memcpy(&colour, vertex + 16, sizeof colour);
            // The colour is packed with alpha in the top byte, then red, green and blue. Each
            // channel becomes a fraction from 0 to 1 before its multiplier is applied.
            const float a = static_cast<float>(colour >> 24) / 255.0f * screenAlpha;
            const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f * screenRed;
            const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f * screenGreen;
            const float b = static_cast<float>(colour & 0xFF) / 255.0f * screenBlue;
            auto pack = [](float channel) {
                // Fractions are cut off, not rounded: 255 with a multiplier of 0.5 gives 127.5 and
                // is stored as 127. Negative results become 0.
                const float value = channel * 255.0f;
                // Multipliers above 1 must not carry into the next channel.
                return value <= 0.0f ? 0u : value >= 255.0f ? 255u : static_cast<uint32_t>(value);
            };
            colour = pack(a) << 24 | pack(r) << 16 | pack(g) << 8 | pack(b);
            std::memcpy(vertex + 16, &colour, sizeof colour);
        }
    }
}
