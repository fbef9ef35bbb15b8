/*
 * Draws small shapes from vertices built on the stack and sent straight to the device, and
 * collects debug text in one global buffer. Each draw first asks for a ready device and returns
 * without drawing if there is none. Scoped guards then change lighting, and for pies also fog and
 * shader mode, and put them back when the function returns. Screen shapes carry already
 * transformed vertices, while lines go through the current matrices.
 */
#include "render/Primitives.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/TexturePage.h"

namespace primitives {
// Starts zeroed, so the first AppendDebugText measures an empty string.
char g_debugText[kDebugTextSize] = {};
}

namespace {

using primitives::g_debugText;

// Lighting off for the draw, the previous value back afterwards.
class LightingOff {
public:
    // SetLighting hands back the old value as it switches lighting off, so one call both saves and
    // changes the state.
    explicit LightingOff(CRenderDevice* device) : m_device(device), m_previous(device->SetLighting(0)) {}
    ~LightingOff() { m_device->SetLighting(m_previous == 1 ? 1 : 0); }
    LightingOff(const LightingOff&) = delete;
    LightingOff& operator=(const LightingOff&) = delete;

private:
    CRenderDevice* m_device;
    uint32_t m_previous;
};

// Turns fog off and selects a shader mode for one scope, then restores both in the reverse order.
class FogAndMode {
public:
    FogAndMode(CRenderDevice* device, int mode) : m_device(device)
    {
        // Fog has to be read before the next line disables it, or the destructor would always
        // restore it as off.
        m_fog = device->GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
        device->SetFogEnable(0);
        m_mode = device->SetShaderMode(mode);
    }
    ~FogAndMode()
    {
        m_device->SetShaderMode(m_mode);
        m_device->SetFogEnable(m_fog);
    }
    FogAndMode(const FogAndMode&) = delete;
    FogAndMode& operator=(const FogAndMode&) = delete;

private:
    CRenderDevice* m_device;
    int m_fog;
    int m_mode;
};

}  // namespace

void DrawLine3D(const FVEC3& start, const FVEC3& end, uint32_t startColour, uint32_t endColour, int identity)
{
    CRenderDevice* device = ReadyRenderDevice();
    if (!device) return;
    LightingOff lighting(device);
    // With identity set, the points are taken as world coordinates. The reset world matrix is not
    // put back afterwards, so later draws must set their own. Without it, the points pass through
    // whatever world matrix is in force.
    if (identity) {
        if (CRenderCamera* camera = CRenderCamera::GetCurrent()) {
            camera->ResetWorldMatrix();
            camera->ApplyWorldMatrix();
        }
    }
    LineVertex3D line[2] = {{start.x, start.y, start.z, startColour, 0.0f, 0.0f},
                            {end.x, end.y, end.z, endColour, 0.0f, 0.0f}};
    device->ClearTexture(0);
    // The vertex format has to agree with the field order of LineVertex3D, since the device reads
    // the raw bytes by it.
    device->SetVertexShader(0x142);
    device->DrawLinesUP(1, line, sizeof(LineVertex3D));
}

int BuildPie2D(float centreX, float centreY, float centreZ, float startAngle, float endAngle, float radius,
               int segments, uint32_t colour, ScreenVertex2D* out)
{
    // Refused before anything is written, because out is only required to hold kMaxPieSegments + 2
    // vertices.
    if (segments <= 0 || segments > kMaxPieSegments) return 0;
    out[0] = {centreX, centreY, centreZ, 1.0f, colour, 0.0f, 0.0f};
    const float step = (endAngle - startAngle) / static_cast<float>(segments);
    for (int i = 0; i <= segments; ++i) {
        // The last rim point lands on the end angle exactly, whatever the rounding of the steps.
        const float angle = i == segments ? endAngle : startAngle + step * static_cast<float>(i);
        // The 270 degree turn puts angle 0 at the top of the screen, where y grows downwards:
        // angle 0 gives cos 0 and sin -1, so the point lies at centreY - radius. Angle 90 becomes
        // 360 and lies to the right, so growing angles run clockwise.
        const float polar = (angle + 270.0f) * kRenderDegreesToRadians;
        out[i + 1] = {centreX + radius * std::cos(polar), centreY + radius * std::sin(polar), centreZ, 1.0f, colour,
                      0.0f, 0.0f};
    }
    return segments + 2;
}

void DrawPie2D(float centreX, float centreY, float centreZ, float startAngle, float endAngle, float radius,
               int segments, uint32_t colour)
{
    CRenderDevice* device = ReadyRenderDevice();
    if (!device) return;
    ScreenVertex2D fan[kMaxPieSegments + 2];
    const int count = BuildPie2D(centreX, centreY, centreZ, startAngle, endAngle, radius, segments, colour, fan);
    if (count == 0) return;
    LightingOff lighting(device);
    FogAndMode states(device, 2);
    device->ClearTexture(0);
    device->SetVertexShader(CRenderDevice::kScreenFvf);
    // A fan has two more vertices than triangles: 4 segments give 6 vertices and 4 triangles.
    device->DrawFanUP(static_cast<uint32_t>(count - 2), fan, sizeof(ScreenVertex2D));
}

void DrawTextureWindow2D(float x, float y, float width, float height, uint32_t colour, const CTexturePage* page,
                         FVEC2* pivot, float angle, FVEC2* offset, float uScale, float vScale)
{
    CRenderDevice* device = ReadyRenderDevice();
    // Written as a negated comparison so that a scale that is not a number is refused along with
    // zero and negative ones. On this return pivot and offset keep the caller's values.
    if (!device || !(uScale > 0.0f) || !(vScale > 0.0f)) return;
    // A missing page or a zero size counts as 1, which keeps the divisions below defined.
    const float textureWidth = (page && page->width) ? static_cast<float>(page->width) : 1.0f;
    const float textureHeight = (page && page->height) ? static_cast<float>(page->height) : 1.0f;
    // The window in texture pixels, turned about the pivot and moved by the offset; both are
    // handed back in texture space (fractions of the texture).
    FVEC2 centre = pivot ? FVEC2{pivot->x / uScale, pivot->y / vScale} : FVEC2{};
    const FVEC2 shift = offset ? FVEC2{offset->x / uScale, offset->y / vScale} : FVEC2{};
    const FVEC2 corners[4] = {{0.0f, 0.0f}, {width / uScale, 0.0f}, {width / uScale, height / vScale},
                              {0.0f, height / vScale}};
    FVEC2 turned[4];
    // Only the texture corners are turned; the rectangle on screen stays upright.
    Rotate2DPointsAbout(corners, turned, &centre, angle, 4);
    ScreenVertex2D quad[4];
    const float xs[4] = {x, x + width, x + width, x};
    const float ys[4] = {y, y, y + height, y + height};
    for (int i = 0; i < 4; ++i) {
        // For example, width 64 at uScale 2 spans 32 texture pixels, so on a page 128 wide the
        // unrotated, unshifted right edge gets u = 0.25.
        quad[i] = {xs[i], ys[i], 0.0f, 1.0f, colour, (turned[i].x + shift.x) / textureWidth,
                   (turned[i].y + shift.y) / textureHeight};
    }
    if (pivot) *pivot = FVEC2{centre.x / textureWidth, centre.y / textureHeight};
    // The caller's pixel value is overwritten: an offset of 32 at uScale 2 on a page 128 wide
    // comes back as 0.125. It must be set in pixels again before the next call.
    if (offset) *offset = FVEC2{shift.x / textureWidth, shift.y / textureHeight};
    LightingOff lighting(device);
    const int fog = device->GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
    device->SelectPage(0, page);
    device->SetVertexShader(CRenderDevice::kScreenFvf);
    device->DrawFanUP(2, quad, sizeof(ScreenVertex2D));
    device->SetFogEnable(fog);
}

void AppendDebugText(const char* format, ...)
{
    char text[kDebugTextSize];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const size_t have = std::strlen(g_debugText);
    const size_t add = std::strlen(text);
    // Text is added whole or not at all, up to 1022 characters in total: with 1000 present, 22
    // more fit and 23 are dropped.
    if (have + add > kDebugTextSize - 2) return;
    // The extra byte copies the terminator, which the next strlen relies on.
    std::memcpy(g_debugText + have, text, add + 1);
}

// Ending the string at its first byte is enough, since appending finds its place with strlen.
void ClearDebugText() { g_debugText[0] = 0; }
