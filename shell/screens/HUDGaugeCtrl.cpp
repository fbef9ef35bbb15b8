#include "shell/screens/HUDGaugeCtrl.h"

#include "Core/Clock.h"

namespace hud_gauge {

uint32_t RealMilliseconds() { return g_pRealClock ? g_pRealClock->GetMilliseconds() : 0; }

}  // namespace hud_gauge

void CHUDGaugeCtrl::StartSlide() { m_slideStart = hud_gauge::RealMilliseconds(); }

void CHUDGaugeCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    float slide = static_cast<float>(hud_gauge::RealMilliseconds() - m_slideStart) * 0.001f;
    if (slide > 1.0f) slide = 1.0f;
    const float top = y * slide;
    // Children are placed relative to the group, which is drawn at the slid top.
    if (m_slideChildren[0]) m_slideChildren[0]->SetPosition(m_slideChildren[0]->GetX(), kFirstChildY);
    if (m_slideChildren[1]) m_slideChildren[1]->SetPosition(m_slideChildren[1]->GetX(), kSecondChildY);
    CGUIGroupCtrl::DrawContent(x, top, width, height, state);
}
