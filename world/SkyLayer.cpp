// The sky's drawing: the cloud domes (grid, strip, scrolling, colours by height) and the sky pass
// with the sun sprite, drawn before the world on the fixed-function path.
#include "world/Sky.h"

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/Matrix.h"
#include "Core/MatrixMaths.h"
#include "Core/MatrixStack.h"
#include "render/Lights.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/TexturePage.h"
#include "render/VertexShader.h"
#include "render/VertexShaderManager.h"
#include "world/Environment.h"
#include "world/WorldLinks.h"
#include "world/WorldRenderPass.h"

#include <cmath>

namespace skylayer {

// Scales the 0 to 1 height curve in BuildDome to a quarter turn of the sine.
constexpr float kHalfPi = 1.57079633f;
// Goes to SetVertexShader for the fixed-function draw, so it has to describe the layout of
// SpriteVertex3D, whose size is that draw's stride.
constexpr uint32_t kWorldFvf = 0x142;
// The sky pass's own near distance, and the dome's far and fog as shares of its size.
constexpr float kDomeNear = 8.0f;
// The far distance and the fog end are the same share, so the fog range ends exactly at the far
// plane: a dome of size 800 has its far plane at 480 and fog from 240 to 480.
constexpr float kDomeFar = 0.6f;
constexpr float kDomeFogStart = 0.3f;
constexpr float kDomeFogEnd = 0.6f;
constexpr float kDomeFogDensity = 0.5f;
// Texture flag that puts the sun behind a layer.
constexpr uint32_t kTextureSunBehind = 0x1;
constexpr float kSunDistance = 10000.0f;
// The sun and moon add their light to the sky through their alpha (the additive sprite mode).
constexpr int kSunShaderMode = 12;
// The effect bit that lets the sky draw through its vertex shader.
constexpr uint32_t kSkyShaderEffect = 0x20;

}  // namespace skylayer

// Lays n by n points over a square eight radii wide and lifts each by its distance from the
// centre. The points are stored row by row, the order that BuildIndices and Scroll count on, and
// BuildIndices must be given the same n. With radius 100 and n 5 the square is 800 wide, the step
// 200, and x runs from -400 to 400.
void CSkyLayer::BuildDome(int n) {
    gridSize = n;
    vertices.assign(static_cast<size_t>(n) * static_cast<size_t>(n), SpriteVertex3D{});
    domeSize = 8.0f * radius;
    const float half = domeSize * 0.5f;
    const float step = n > 1 ? domeSize / static_cast<float>(n - 1) : 0.0f;
    // Dividing by n, not n - 1, ends the last column one step short of repeat: with repeat 4 and n
    // 5, u runs from 0 to 3.2. Scroll works out the same step, so the two must change together.
    const float texel = n > 0 ? repeat / static_cast<float>(n) : 0.0f;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            const float x = -half + step * static_cast<float>(column);
            const float z = -half + step * static_cast<float>(row);
            // k is 0 at the centre and 1 at half the width. The corners, at about 1.41, are held
            // at 1, so everything outside the circle stays level with the rim.
            float k = half > 0.0f ? std::sqrt(x * x + z * z) / half : 0.0f;
            k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
            // The centre stands at the full height and curvature sets the drop of the rim: 1
            // brings it down to 0, 0.5 leaves it at about 0.71 of the height.
            const float y = std::sin((1.0f - k * curvature) * skylayer::kHalfPi) * height;
            vertices[static_cast<size_t>(row * n + column)] =
                SpriteVertex3D{x, y, z, 0xFFFFFFFFu, texel * static_cast<float>(column), texel * static_cast<float>(row)};
        }
    }
}

// Makes one triangle strip of the whole grid, pairing each point with its neighbour in the next
// row. Indices are 16-bit, so n can be at most 256. An n of 3 gives 6 + 2 + 6 = 14 indices; an n
// below 2 gives none, and Render then draws nothing.
void CSkyLayer::BuildIndices(int n) {
    indices.clear();
    for (int row = 0; row + 1 < n; ++row) {
        if (row > 0) {
            // Two repeated indices join the rows without a visible triangle.
            indices.push_back(static_cast<uint16_t>((row + 1) * n - 1));
            indices.push_back(static_cast<uint16_t>(row * n));
        }
        for (int column = 0; column < n; ++column) {
            indices.push_back(static_cast<uint16_t>(row * n + column));
            indices.push_back(static_cast<uint16_t>((row + 1) * n + column));
        }
    }
}

void CSkyLayer::Scroll(float seconds, int moveVertices) {
    scrollOffset = Vec3Add(scrollOffset, Vec3Scale(scrollVelocity, seconds));
    // Wrapping keeps the offset small, so the floats stay precise however long the clouds move.
    // fmod keeps the sign, so the offset lies between -repeat and repeat; the wrap is seamless on
    // a tiling texture when repeat is a whole number. A repeat of 0 is left out because fmod by 0
    // gives NaN.
    if (repeat > 0.0f) {
        scrollOffset.x = std::fmod(scrollOffset.x, repeat);
        scrollOffset.y = std::fmod(scrollOffset.y, repeat);
        scrollOffset.z = std::fmod(scrollOffset.z, repeat);
    }
    if (moveVertices == 0) return;
    const float texel = gridSize > 0 ? repeat / static_cast<float>(gridSize) : 0.0f;
    for (int row = 0; row < gridSize; ++row) {
        for (int column = 0; column < gridSize; ++column) {
            SpriteVertex3D& v = vertices[static_cast<size_t>(row * gridSize + column)];
            // Written afresh from the grid position, not added to the old value, so rounding
            // errors don't pile up in the vertices.
            v.u = texel * static_cast<float>(column) + scrollOffset.x;
            v.v = texel * static_cast<float>(row) + scrollOffset.z;
        }
    }
}

// Leaves the dome's world matrix, projection and fog on the device; CSky::Render puts the
// projection and fog back after the last step.
void CSkyLayer::Render(CRenderDevice& device, const CRenderCamera& camera, const FVEC3& viewer, uint32_t fogColour,
                       float seconds, const CVertexShader* shader, const CColour* horizonAndTop) {
    if (texture == nullptr || vertices.empty() || indices.size() < 3) return;
    _MATRIX world;
    world.Identity();
    // The dome travels with the viewer, who therefore never gets nearer to its edge. With
    // SKYLAYER_KEEPHEIGHT it stays at height 0 while the viewer climbs.
    world.SetTranslation(FVEC3{viewer.x, (flags & SKYLAYER_KEEPHEIGHT) != 0 ? 0.0f : viewer.y, viewer.z});
    device.SetWorldMatrix(world);
    // The shader gets the offset in c6, so the vertices need rewriting only without one.
    Scroll(seconds, shader == nullptr ? 1 : 0);
    // A copy, so the caller's camera keeps its own near and far distances. The projection has to
    // be applied before the shader branch reads it back from the device.
    CRenderCamera dome = camera;
    const float fogStart = skylayer::kDomeFogStart * domeSize;
    const float fogEnd = skylayer::kDomeFogEnd * domeSize;
    dome.SetProjection(camera.GetFov(), skylayer::kDomeNear, skylayer::kDomeFar * domeSize);
    dome.ApplyProjectionMatrix();
    device.SetFog(fogColour, fogStart, fogEnd, skylayer::kDomeFogDensity);
    texture->Select(0);
    if (shader != nullptr && horizonAndTop != nullptr) {
        // c0 (0, 1, 0.5, 0.25); c1-c4 the transposed world x view x projection; c5 the fog range;
        // c6 the scroll offset; c7 1 / the dome's height; c8 and c9 the horizon and top colours.
        CTempMatrix worldView, transform;
        MatrixMultiply(*worldView, device.GetWorldMatrix(), device.GetViewMatrix());
        MatrixMultiply(*transform, *worldView, device.GetProjectionMatrix());
        // After the transpose each of the four registers holds one column of the product, ready
        // for one dot product per output coordinate.
        transform->Transpose();
        float value[4];
        shader->Set();
        SetShaderVector(value, 0.0f, 1.0f, 0.5f, 0.25f);
        shader->SetConstant(0, value, 1);
        shader->SetConstant(1, &transform->_11, 4);
        SetShaderVector(value, fogStart, fogEnd, fogEnd > fogStart ? 1.0f / (fogEnd - fogStart) : 0.0f, 0.0f);
        shader->SetConstant(5, value, 1);
        SetShaderVector(value, scrollOffset.x, scrollOffset.z, 0.0f, 0.0f);
        shader->SetConstant(6, value, 1);
        SetShaderVector(value, height != 0.0f ? 1.0f / height : 0.0f, 0.0f, 0.0f, 0.0f);
        shader->SetConstant(7, value, 1);
        for (int k = 0; k < 2; ++k) {
            const CColour& c = horizonAndTop[k];
            SetShaderVector(value, c.red, c.green, c.blue, c.alpha);
            shader->SetConstant(8 + static_cast<uint32_t>(k), value, 1);
        }
        // A strip of N indices holds N - 2 triangles; the size check at the top keeps this
        // unsigned subtraction from wrapping round.
        device.DrawIndexedStripUP(static_cast<uint32_t>(indices.size() - 2), static_cast<uint32_t>(vertices.size()),
                                  vertices.data(), indices.data(), sizeof(SpriteVertex3D));
        shader->Unset();
        return;
    }
    device.SetVertexShader(skylayer::kWorldFvf);
    device.DrawIndexedStripUP(static_cast<uint32_t>(indices.size() - 2), static_cast<uint32_t>(vertices.size()),
                              vertices.data(), indices.data(), sizeof(SpriteVertex3D));
}

// Null sends CSkyLayer::Render down the fixed-function path: without the effect bit, without a
// manager that holds the sky's entry, or when the shader has no handle.
const CVertexShader* CSky::SkyShader() const {
    const CRenderDevice* device = WorldRenderDevice();
    if (device == nullptr || (device->GetEffectMask() & skylayer::kSkyShaderEffect) == 0) return nullptr;
    if (g_pVertexShaderManager == nullptr || g_pVertexShaderManager->GetCount() <= CVertexShaderManager::SHADER_SKY)
        return nullptr;
    const CVertexShader* shader = g_pVertexShaderManager->GetShader(CVertexShaderManager::SHADER_SKY);
    return shader != nullptr && shader->GetHandle() != 0 ? shader : nullptr;
}

// Only the pointer is stored, and DrawSunSprite uses it on each sky pass, so the sheet has to stay
// alive. A negative sprite number leaves the sun or moon undrawn.
void CSky::SetSunSprite(CSpriteRender* sheet, int daySprite, int nightSprite) {
    m_sunSheet = sheet;
    m_daySprite = daySprite;
    m_nightSprite = nightSprite;
}

// Colours the vertices for the fixed-function path; on the shader path UpdateLights fills
// m_domeColours instead. The stored time avoids a walk over every vertex while the clock stands
// still.
void CSky::UpdateDomeColours() {
    if (m_shaderPath != 0 || m_domeTime == m_timeOfDay) return;
    m_domeTime = m_timeOfDay;
    const CColour low = KeyColour(4, m_timeOfDay);
    const CColour middle = KeyColour(5, m_timeOfDay);
    const CColour top = KeyColour(6, m_timeOfDay);
    const float size = 2.0f * m_layers[1].radius;
    if (size <= 0.0f) return;
    for (CSkyLayer& layer : m_layers) {
        for (SpriteVertex3D& v : layer.vertices) {
            // h falls as the vertex rises. With a size of 200, a height of 96.875 gives h 0 (top
            // colour), -3.125 gives 0.5 (middle) and -103.125 gives 1 (low).
            const float h = 1.0f - (v.y + 0.515625f * size) / size;
            CColour c;
            if (h < 0.5f) {
                top.Lerp(c, middle, 2.0f * h);
            } else {
                middle.Lerp(c, low, 2.0f * (h - 0.5f));
            }
            v.colour = c.ToARGB();
        }
    }
}

// Fills the order with layer numbers 0 and 1, 2 for the sun and -1 for an empty step. Both layers
// on with only the first flagged gives 1, 2, 0; both flagged gives 2, 1, 0; an unflagged first
// layer gives 0, 2, -1 and hides the second.
void CSky::DrawOrder(int (&order)[3]) const {
    const CSkyLayer& first = m_layers[0];
    const CSkyLayer& second = m_layers[1];
    const bool firstOn = (first.flags & SKYLAYER_OFF) == 0 && first.texture != nullptr;
    const bool secondOn = (second.flags & SKYLAYER_OFF) == 0 && second.texture != nullptr;
    const auto sunBehind = [](const CSkyLayer& layer) {
        return layer.texture != nullptr && (layer.texture->flags & skylayer::kTextureSunBehind) != 0;
    };
    int n = 0;
    bool sunDrawn = false;
    if (secondOn && (!firstOn || sunBehind(first))) {
        if (sunBehind(second)) {
            order[n++] = 2;
            sunDrawn = true;
        }
        order[n++] = 1;
    }
    if (firstOn) {
        if (!sunDrawn && sunBehind(first)) {
            order[n++] = 2;
            sunDrawn = true;
        }
        order[n++] = 0;
    }
    if (!sunDrawn && n < 3) order[n++] = 2;
    while (n < 3) order[n++] = -1;
}

void CSky::Render(const FVEC3& viewer, int /*argument*/) {
    CRenderDevice* device = WorldRenderDevice();
    CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (device == nullptr || camera == nullptr) return;
    UpdateDomeColours();
    // The domes have their own near and far planes, so their depths can't be compared with the
    // world's; without depth writes, the world simply draws over them.
    const uint32_t zWrite = device->SetZWriteEnable(0);
    const uint32_t lighting = device->SetLighting(0);
    // The domes are seen from below, whichever way their strips wind.
    const uint32_t cull = device->SetCullMode(plat::CULL_NONE);
    device->SetBilinearFiltering(1);
    device->SetFogEnable(1);
    // Scrolling happens inside the layer's Render, so a layer left out of the order stands still.
    const float seconds = GameFrameTime();
    int order[3];
    DrawOrder(order);
    for (int step : order) {
        if (step == 2) {
            DrawSunSprite(viewer);
        } else if (step >= 0) {
            // The shader's two colours: the lowest group's (horizon) and the top group's.
            const CColour horizonAndTop[2] = {m_domeColours[0], m_domeColours[2]};
            m_layers[step].Render(*device, *camera, viewer, m_fogColour, seconds,
                                  m_shaderPath != 0 ? SkyShader() : nullptr, horizonAndTop);
        }
    }
    // Each dome replaced the projection and the fog, so the world's own must go back before
    // anything else is drawn.
    camera->ApplyProjectionMatrix();
    device->SetFog(m_fogColour, m_fogNear, m_fogFar, 1.0f);
    device->SetZWriteEnable(zWrite != 0 ? 1 : 0);
    device->SetLighting(lighting != 0 ? 1 : 0);
    device->SetCullMode(cull);
}

void CSky::DrawSunSprite(const FVEC3& viewer) {
    const int sprite = IsNight() ? m_nightSprite : m_daySprite;
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (m_sunSheet == nullptr || sprite < 0 || lights == nullptr) return;
    FVEC3 direction;
    AnglesToDirection(lights->GetDirectionAngles(lights->GetSunSlot()), direction);
    // The light's direction points away from the sun, so the sprite goes the opposite way from the
    // viewer.
    const FVEC3 at = Vec3Sub(viewer, Vec3Scale(direction, skylayer::kSunDistance));
    const float half = SunSpriteSize(direction.y) * 0.5f;
    uint32_t colour = SunSpriteColour(direction.y);
    const int viewport = g_pEnvironment != nullptr ? g_pEnvironment->GetCurrentViewport() : 0;
    if (WorldLinks().IsNightVision(viewport)) colour = IsNight() ? 0x997FFF7Fu : 0x99FFFFFFu;
    // The billboard's scale is in percent of the sprite's own width.
    const float width = m_sunSheet->GetSpriteWidth(sprite);
    CRenderDevice* device = WorldRenderDevice();
    const int blend = device != nullptr ? device->SetAlphaBlend(1) : 0;
    const int mode = m_sunSheet->SetShaderMode(skylayer::kSunShaderMode);
    m_sunSheet->SetColour(colour);
    // A size of 2500 on a sprite 250 wide gives 1000 percent; a sprite without width falls back to
    // 100.
    m_sunSheet->DrawBillboard(sprite, at, width > 0.0f ? 2.0f * half / width * 100.0f : 100.0f);
    m_sunSheet->SetShaderMode(mode);
    if (device != nullptr) device->SetAlphaBlend(blend);
}
