/*
 * Sets up the device, draws one strip or fan and restores two settings. The alpha test, matrices,
 * texture and vertex format stay as set here, so later drawing must set its own.
 */
#include "render/DebugDraw.h"

#include "Core/Matrix.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"

void DrawDebugShape(CRenderDevice& device, const CRenderCamera& camera, DebugShape shape, uint32_t primitives,
                    void* vertices, uint32_t stride)
{
    const int mode = device.SetShaderMode(2);
    device.SetAlphaTest(0, 0);
    _MATRIX identity;
    identity.Identity();
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(*camera.GetViewMatrix());
    const uint32_t lighting = device.SetLighting(0);
    device.ClearTexture(0);
    device.SetVertexShader(kDebugShapeVertexFormat);
    if (shape == DebugShape::Fan) {
        device.DrawFanUP(primitives, vertices, stride);
    } else {
        device.DrawStripUP(primitives, vertices, stride);
    }
    device.SetShaderMode(mode);
    // A saved lighting value other than 1 is restored as 0.
    device.SetLighting(lighting == 1 ? 1 : 0);
}
