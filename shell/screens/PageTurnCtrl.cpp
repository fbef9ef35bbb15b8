/*
 * StartTurn resets the position and Update advances it by real frame time until the limit clears
 * m_moving.
 */
#include "shell/screens/PageTurnCtrl.h"

#include "Core/Clock.h"
#include "render/ScreenEffects.h"

void CPageTurnCtrl::StartTurn(int32_t direction) {
    m_speed = kSpeed;
    m_moving = 1;
    m_direction = direction;
    m_position = 0.0f;
}

void CPageTurnCtrl::Update() {
    if (!m_moving) return;
    const float frameTime = g_pRealClock ? g_pRealClock->GetFrameTime() : 0.0f;
    m_position += frameTime * m_speed;
    // With 20 frames the limit is 18, reached after 0.6 seconds; with 0 frames the first Update
    // ends the turn.
    const float limit = 0.9f * static_cast<float>(m_modelFrames);
    if (m_position >= limit) {
        m_position = limit;
        m_moving = 0;
    }
    if (m_position < 0.0f) {
        m_position = 0.0f;
        m_moving = 0;
    }
}

void CPageTurnCtrl::DrawContent(float x, float y, float width, float height, int32_t /*state*/) {
    CScreenEffects::DrawQuad(x, y, width, height, 0, 255, 0, 255, 0, 0);
}
