#include "world/FogController.h"

#include <algorithm>
#include <cmath>

#include "Core/Matrix.h"
#include "platform/gfx/GfxTypes.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"

namespace fogcontroller {

// Position, colour and one texture coordinate pair, as the weather draws its drops.
constexpr uint32_t kWorldFvf = 0x142;
// The diffuse colour and alpha modulate a white untextured stage.
constexpr int kHazeShaderMode = 3;

float Unit(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

uint32_t Byte(float value) { return static_cast<uint32_t>(Unit(value) * 255.0f + 0.5f); }

}  // namespace fogcontroller

void CFogController::Clear() {
    for (FogLayerValues& layer : m_layers) layer = FogLayerValues{};
}

bool CFogController::IsOn(const FogLayerValues& layer) {
    return layer.first[1] > layer.first[0] && layer.first[2] > 0.0f;
}

uint32_t CFogController::BuildSheets(const FogLayerValues& layer, const FVEC3& centre, float reach,
                                     SpriteVertex3D* out) {
    using namespace fogcontroller;
    if (!IsOn(layer) || !(reach > 0.0f)) return 0;
    // Each sheet hides the share that, over all the sheets a view crosses, makes the density.
    const float sheetAlpha = 1.0f - std::pow(1.0f - Unit(layer.first[2]), 1.0f / kSheets);
    const uint32_t colour = std::max<uint32_t>(Byte(sheetAlpha), 1u) << 24 | Byte(layer.second[0]) << 16 |
                            Byte(layer.second[1]) << 8 | Byte(layer.second[2]);
    const float bottom = layer.first[0];
    const float step = (layer.first[1] - bottom) / kSheets;
    const float x0 = centre.x - reach, x1 = centre.x + reach;
    const float z0 = centre.z - reach, z1 = centre.z + reach;
    uint32_t n = 0;
    for (int32_t sheet = 0; sheet < kSheets; ++sheet) {
        const float y = bottom + step * (static_cast<float>(sheet) + 0.5f);
        const SpriteVertex3D a{x0, y, z0, colour, 0.0f, 0.0f};
        const SpriteVertex3D b{x1, y, z0, colour, 1.0f, 0.0f};
        const SpriteVertex3D c{x1, y, z1, colour, 1.0f, 1.0f};
        const SpriteVertex3D d{x0, y, z1, colour, 0.0f, 1.0f};
        for (const SpriteVertex3D& v : {a, b, c, a, c, d}) out[n++] = v;
    }
    return n;
}

int32_t CFogController::Render(CRenderDevice& device, const CRenderCamera& camera) const {
    using namespace fogcontroller;
    SpriteVertex3D vertices[kLayerVertices];
    int32_t drawn = 0;
    for (const FogLayerValues& layer : m_layers) {
        if (!IsOn(layer)) continue;
        if (drawn == 0) {
            _MATRIX identity;
            identity.Identity();
            device.SetWorldMatrix(identity);
        }
        const uint32_t count = BuildSheets(layer, camera.position, camera.GetFarDistance(), vertices);
        const uint32_t lighting = device.SetLighting(0);
        const uint32_t depthWrites = device.SetZWriteEnable(0);
        const uint32_t cull = device.SetCullMode(plat::CULL_NONE);
        const int mode = device.SetShaderMode(kHazeShaderMode);
        const int blend = device.SetAlphaBlend(1);
        // The distance fog would paint a sheet whose corners lie at the far distance in its own
        // colour from end to end: the layer's haze takes its place over the sheet.
        const int fog = device.GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
        device.SetFogEnable(0);
        device.SetTexture(0, nullptr);
        device.SetVertexShader(kWorldFvf);
        device.DrawTrianglesUP(count / 3, vertices, sizeof(SpriteVertex3D));
        device.SetFogEnable(fog);
        device.SetAlphaBlend(blend);
        device.SetShaderMode(mode);
        device.SetCullMode(cull);
        device.SetZWriteEnable(static_cast<int>(depthWrites));
        device.SetLighting(static_cast<int>(lighting));
        ++drawn;
    }
    return drawn;
}
