#include "shell/screens/SearchlightCtrl.h"

#include <algorithm>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "render/Primitives.h"
#include "render/RenderDevice.h"
#include "render/TexturePage.h"

namespace searchlight_ctrl {

float g_sweep = 0.0f;
CTexturePage* g_image = nullptr;
// The real-clock time of the last advance: later searchlights of the same frame do not move the
// sweep again.
uint32_t g_lastAdvance = 0;
bool g_advanced = false;

}  // namespace searchlight_ctrl

void CSearchlightCtrl::SetImage(CTexturePage* image) { searchlight_ctrl::g_image = image; }
void CSearchlightCtrl::AdvanceSweep() {
    const uint32_t now = g_pRealClock ? g_pRealClock->GetMilliseconds() : 0;
    if (searchlight_ctrl::g_advanced && now == searchlight_ctrl::g_lastAdvance) return;
    searchlight_ctrl::g_advanced = true;
    searchlight_ctrl::g_lastAdvance = now;
    const float frameTime = g_pRealClock ? g_pRealClock->GetFrameTime() : 0.0f;
    float& a = searchlight_ctrl::g_sweep;
    a += frameTime * kDegreesPerSecond;
    if (a >= 720.0f) a -= 720.0f;
}

FVEC2 CSearchlightCtrl::BeamCentre(float angle, float x, float y, float width, float height) {
    const float radians = angle * kDegreesToRadians;
    FVEC2 centre;
    centre.x = x + 0.5f * width + FastSin(radians) * 0.5f * width;
    if (angle <= 360.0f) {
        centre.y = y + 0.25f * height + FastCos(radians) * 0.25f * height;
    } else {
        centre.y = y + 0.75f * height - FastCos(radians) * 0.25f * height;
    }
    return centre;
}

void CSearchlightCtrl::DrawContent(float x, float y, float width, float height, int32_t /*state*/) {
    AdvanceSweep();
    CTexturePage* image = searchlight_ctrl::g_image;
    CRenderDevice* device = ReadyRenderDevice();
    if (!image || !device) return;
    const FVEC2 centre = BeamCentre(searchlight_ctrl::g_sweep, x, y, width, height);
    const float left = centre.x - static_cast<float>(image->width) * 0.5f;
    const float top = centre.y - static_cast<float>(image->height) * 0.5f;
    // The control's rectangle gives the beam's path; the spot is clipped to the picture only. Cut
    // at the control's edges, which lie inside the picture (between two searchlights, and round a
    // layout centred in a larger window), the soft spot showed a straight edge across it.
    const float clipLeft = std::max(left, 0.0f);
    const float clipTop = std::max(top, 0.0f);
    const float clipRight = std::min(left + static_cast<float>(image->width), static_cast<float>(device->GetWidth()));
    const float clipBottom = std::min(top + static_cast<float>(image->height), static_cast<float>(device->GetHeight()));
    if (clipRight <= clipLeft || clipBottom <= clipTop) return;
    const int mode = device->SetShaderMode(12);
    device->SetAddressU(1);
    device->SetAddressV(1);
    FVEC2 offset{clipLeft - left, clipTop - top};
    DrawTextureWindow2D(clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop, kColour, image, nullptr, 0.0f,
                        &offset, 1.0f, 1.0f);
    device->SetAddressU(0);
    device->SetAddressV(0);
    device->SetShaderMode(mode);
}
