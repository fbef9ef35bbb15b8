/*
 * Draws swaying mesh parts through vertex shaders, as the waving hook that InstallShaderDraws sets
 * and RemoveShaderDraws clears. DrawWaving is the entry and hands fading effects to
 * DrawWavingFade; both fall back to a still draw when their shader cannot be used. Each sets the
 * shared states, then the transform, light and c13 constants, draws the part and cleans up. The
 * value BeginAlphaTest returns has to reach EndWavingDraw, or depth writes stay off after foliage
 * from the order table.
 */
#include "render/ShaderWavingDraw.h"

#include <cstring>

#include "Core/MatrixMaths.h"
#include "Core/MatrixStack.h"
#include "render/Colour.h"
#include "render/Lights.h"
#include "render/Material.h"
#include "render/MeshOrder.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/RenderEffect.h"
#include "render/ShaderDot3Setup.h"
#include "render/VertexBuffer.h"
#include "render/VertexShader.h"
#include "render/VertexShaderManager.h"

namespace {

constexpr uint32_t kFadeEffect = 24;

// The shader at the index when it exists with a device handle.
CVertexShader* UsableShader(int index) {
    // A manager that holds fewer shaders than the enumeration names is treated like a missing
    // shader, so callers need only the null check.
    if (!g_pVertexShaderManager || index >= g_pVertexShaderManager->GetCount()) return nullptr;
    CVertexShader* shader = g_pVertexShaderManager->GetShader(index);
    return shader && shader->GetHandle() != 0 ? shader : nullptr;
}

// The lights of the buffer's own context come before the device's. The result can still be null,
// which the callers handle by using white as the ambient colour.
CLights* LightsOf(const CVertexBuffer& buffer, CRenderDevice& device) {
    return buffer.context && buffer.context->lights ? buffer.context->lights : device.GetLights();
}

// The object's list order decides, not brightness: a brighter directional light further down is
// not considered. Null tells the callers to light by ambient colour.
const LightRecord* FirstDirectionalLight(const CLights* lights) {
    if (!lights) return nullptr;
    const uint8_t* ids = lights->GetObjectLights();
    for (int i = 0; i < lights->GetObjectLightCount(); ++i) {
        const LightRecord* record = lights->GetLight(ids[i]);
        if (record && record->light.type == plat::LIGHT_DIRECTIONAL) return record;
    }
    return nullptr;
}

// Without the shader the part is drawn without its sway.
void DrawUnwaved(CVertexBuffer& buffer, CTexturePage* overrideTexture, const RenderEffect& effect) {
    RenderEffect still = effect;
    // The sway is cleared in a copy, so DrawNow receives an effect without it while the caller's
    // effect keeps its record for the next draw.
    still.waving = nullptr;
    buffer.DrawNow(overrideTexture, &still);
}

// The states both waving draws share, up to the bound shader and its sway constant.
void BeginWavingDraw(CRenderDevice& device, CVertexBuffer& buffer, CTexturePage* page, int shaderMode,
                     const CVertexShader& shader, const SwayRecord& sway) {
    device.SetFogEnable(1);
    device.SetSpecularEnable(0);
    device.SetMipFiltering(1);
    device.SetBilinearFiltering(1);
    device.SetShaderMode(shaderMode);
    // Both the material reference and the material inside it may be null; the device then keeps
    // the material it already has.
    if (buffer.material && buffer.material->material) device.SetMaterial(*buffer.material->material);
    device.SelectPage(0, page);
    // 1 clamps and 0 wraps. EndWavingDraw puts both axes of stage 0 back to 0, so the clamp does
    // not leak into later draws.
    device.SetStageAddressU(0, buffer.clampU ? 1 : 0);
    device.SetStageAddressV(0, buffer.clampV ? 1 : 0);
    device.SetVertexShader(CRenderDevice::kMeshFvf);
    device.SetIndexBuffer(buffer.indexBuffer);
    device.SetStream0(buffer.vertexBuffer, CVertexBuffer::kVertexBytes);
    shader.Set();
    float value[4];
    SetShaderVector(value, sway.output.x, sway.output.y, sway.output.z, 0.0f);
    shader.SetConstant(8, value, 1);
}

// c0 and the transposed world x view x projection in c2 to c5.
void SetTransformConstants(CRenderDevice& device, const CVertexShader& shader) {
    CTempMatrix worldView, worldViewProjection;
    // The order matters: world first, then view, then projection, as the row-vector convention of
    // these matrices needs.
    MatrixMultiply(*worldView, device.GetWorldMatrix(), device.GetViewMatrix());
    MatrixMultiply(*worldViewProjection, *worldView, device.GetProjectionMatrix());
    worldViewProjection->Transpose();
    float value[4];
    SetShaderVector(value, 0.0f, 1.0f, 0.5f, 0.25f);
    shader.SetConstant(0, value, 1);
    // The matrix starts at c2 here but at c1 in the dot3 set-up, so the two kinds of shader cannot
    // share this upload.
    shader.SetConstant(2, &worldViewProjection->_11, 4);
}

// c9 to c11: towards the directional light in object space, its diffuse and ambient colours.
// Without such a light the draw is lit by the scene's ambient colour alone.
void SetLightConstants(const CVertexShader& shader, const LightRecord* light, const _MATRIX& inverseWorld,
                       const CLights* lights) {
    float value[3][4];
    if (light) {
        FVEC3 direction;
        inverseWorld.TransformNormal(FVEC3{light->light.direction.x, light->light.direction.y,
                                           light->light.direction.z},
                                     direction);
        // Normalising after the transform removes any scale the inverse world matrix brought in.
        // The sign is then turned because the light's direction points away from it.
        direction = Vec3Scale(Vec3Normalize(direction), -1.0f);
        SetShaderVector(value[0], direction.x, direction.y, direction.z, 0.0f);
        const plat::ColorValue& d = light->light.diffuse;
        const plat::ColorValue& a = light->light.ambient;
        SetShaderVector(value[1], d.r, d.g, d.b, d.a);
        SetShaderVector(value[2], a.r, a.g, a.b, a.a);
    } else {
        // Zero direction and zero diffuse cancel the directional part, which leaves c11 as the
        // only light. A scene ambient of 0.3 grey gives c11 the same 0.3 grey; with no light list
        // at all it is full white.
        const CColour ambient = lights ? lights->GetSceneAmbient() : CColour(1.0f, 1.0f, 1.0f, 1.0f);
        SetShaderVector(value[0], 0.0f, 0.0f, 0.0f, 0.0f);
        SetShaderVector(value[1], 0.0f, 0.0f, 0.0f, 0.0f);
        SetShaderVector(value[2], ambient.red, ambient.green, ambient.blue, ambient.alpha);
    }
    shader.SetConstant(9, value, 3);
}

// Alpha-tested foliage drawn from the order table keeps the depth buffer as it is.
int BeginAlphaTest(CRenderDevice& device, const CVertexBuffer& buffer) {
    if ((buffer.flags & CVertexBuffer::FLAG_ALPHA_TESTED) && MeshOrderTableRendering(buffer.context)) {
        device.SetAlphaTest(1, 1);
        return static_cast<int>(device.SetZWriteEnable(0));
    }
    device.SetAlphaTest(1, 16);
    return -1;
}

// A strip of n indices holds n - 2 triangles and a list holds n / 3, so 10 strip indices give 8
// and 9 list indices give 3. Fewer than three draw nothing, and that test keeps n - 2 from
// reaching zero or below.
void DrawPart(CRenderDevice& device, const CVertexBuffer& buffer) {
    if (buffer.isStrip) {
        if (buffer.stripIndexCount >= 3) device.DrawIndexedStrip(buffer.stripIndexCount - 2, buffer.vertexCount);
    } else if (buffer.listIndexCount >= 3) {
        device.DrawIndexedTriangles(buffer.listIndexCount / 3, buffer.vertexCount);
    }
}

// Stage 0 addressing returns to wrapping whatever it was before, while depth writes are touched
// only if BeginAlphaTest changed them.
void EndWavingDraw(CRenderDevice& device, const CVertexShader& shader, int previousZWrite) {
    shader.Unset();
    device.SetStageAddressU(0, 0);
    device.SetStageAddressV(0, 0);
    if (previousZWrite >= 0) device.SetZWriteEnable(previousZWrite);
}

}  // namespace

void DrawWaving(CVertexBuffer& buffer, CTexturePage* overrideTexture, const RenderEffect& effect) {
    CRenderDevice* device = buffer.context ? buffer.context->device : nullptr;
    CTexturePage* page = overrideTexture ? overrideTexture : buffer.texture;
    if (!device || !page || !effect.waving) return;
    // Fading effects leave before the plain shader is looked up, because they use shaders of their
    // own and must not fall back merely because the plain one is absent.
    if (effect.kind == kFadeEffect) {
        DrawWavingFade(buffer, overrideTexture, effect);
        return;
    }
    const CVertexShader* shader = UsableShader(CVertexShaderManager::SHADER_PERTERB);
    if (!shader) {
        DrawUnwaved(buffer, overrideTexture, effect);
        return;
    }
    // The waving pointer carries no type, so nothing here can detect an effect that names
    // something other than a SwayRecord.
    const SwayRecord& sway = *static_cast<const SwayRecord*>(effect.waving);
    const int previousZWrite = BeginAlphaTest(*device, buffer);
    BeginWavingDraw(*device, buffer, page, 1, *shader, sway);
    SetTransformConstants(*device, *shader);
    CTempMatrix inverse;
    if (!MatrixInverse(*inverse, nullptr, device->GetWorldMatrix())) inverse->Identity();
    CLights* lights = LightsOf(buffer, *device);
    SetLightConstants(*shader, FirstDirectionalLight(lights), *inverse, lights);

    // c13: towards the viewer in the instance's space.
    const CRenderCamera* camera =
        buffer.context && buffer.context->camera ? buffer.context->camera : CRenderCamera::GetCurrent();
    FVEC3 viewer;
    if (camera) {
        // A record without its own matrix uses the inverse of the current world matrix. The
        // camera's forward vector gives one direction for the whole part, not one per vertex.
        const _MATRIX& turn = sway.inverseWorld ? *sway.inverseWorld : *inverse;
        turn.TransformNormal(Vec3Scale(camera->forward, -1.0f), viewer);
    }
    float value[4];
    SetShaderVector(value, viewer.x, viewer.y, viewer.z, 0.0f);
    shader->SetConstant(13, value, 1);

    DrawPart(*device, buffer);
    EndWavingDraw(*device, *shader, previousZWrite);
}

void DrawWavingFade(CVertexBuffer& buffer, CTexturePage* overrideTexture, const RenderEffect& effect) {
    CRenderDevice* device = buffer.context ? buffer.context->device : nullptr;
    CTexturePage* page = overrideTexture ? overrideTexture : buffer.texture;
    if (!device || !page || !effect.waving) return;
    CLights* lights = LightsOf(buffer, *device);
    // With device lighting off a directional light is ignored, which selects the shader without a
    // light and the ambient path below.
    const LightRecord* light = device->GetLighting() ? FirstDirectionalLight(lights) : nullptr;
    const CVertexShader* shader = UsableShader(light ? CVertexShaderManager::SHADER_PERTERB_FADE_D
                                                     : CVertexShaderManager::SHADER_PERTERB_FADE);
    if (!shader) {
        DrawUnwaved(buffer, overrideTexture, effect);
        return;
    }
    CColour fade(effect.colour);
    if (!light) {
        const CColour ambient = lights ? lights->GetSceneAmbient() : CColour(1.0f, 1.0f, 1.0f, 1.0f);
        // The unlit shader gets no light constants, so the ambient colour is folded into the fade
        // colour: fade red 0.8 under ambient red 0.5 is sent as 0.4. Alpha is scaled in the same
        // way.
        fade = CColour(fade.red * ambient.red, fade.green * ambient.green, fade.blue * ambient.blue,
                       fade.alpha * ambient.alpha);
    }
    const SwayRecord& sway = *static_cast<const SwayRecord*>(effect.waving);
    BeginWavingDraw(*device, buffer, page, 3, *shader, sway);
    SetTransformConstants(*device, *shader);
    // Only the lit shader has c9 to c11 filled; without a light they still hold what an earlier
    // draw left there.
    if (light) {
        CTempMatrix inverse;
        if (!MatrixInverse(*inverse, nullptr, device->GetWorldMatrix())) inverse->Identity();
        SetLightConstants(*shader, light, *inverse, lights);
    }
    float value[4];
    SetShaderVector(value, fade.red, fade.green, fade.blue, fade.alpha);
    // c13 carries the fade colour here, but the viewer direction in DrawWaving.
    shader->SetConstant(13, value, 1);

    const int previousZWrite = BeginAlphaTest(*device, buffer);
    DrawPart(*device, buffer);
    EndWavingDraw(*device, *shader, previousZWrite);
}

// The dot3 hook belongs to the device, while the waving hook is set without naming one.
// RemoveShaderDraws therefore withdraws the waving draw whichever device it is given.
void InstallShaderDraws(CRenderDevice& device) {
    device.SetDot3Setup(SetupDot3Draw);
    SetWavingDraw(DrawWaving);
}

void RemoveShaderDraws(CRenderDevice& device) {
    device.SetDot3Setup(nullptr);
    SetWavingDraw(nullptr);
}
