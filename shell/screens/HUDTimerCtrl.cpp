/*
 * Runs the countdown disc and the tick that goes with it. Start records the game time and the
 * duration, and DrawContent works out what is left each time it draws. There is no separate
 * update, so a countdown that runs out is noticed when the control is drawn, or at once in Resume.
 * The tick state is a global, not a member of the control.
 */
#include "shell/screens/HUDTimerCtrl.h"

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "render/Primitives.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIScreen.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenCtrls.h"
#include "shell/screens/ScreenIds.h"

HUDTickState g_hudTick;

namespace hud_timer_ctrl {

CGUIBaseCtrl* TickMarker() {
    if (!g_pGUI) return nullptr;
    CGUIScreen* hud = g_pGUI->Screens().FindScreen(screen_id::kHUD);
    return hud ? hud->FindCtrl(kHUDTickMarkerId) : nullptr;
}

}  // namespace hud_timer_ctrl

void StartHUDTicking() {
    g_hudTick.ticking = 1;
    if (g_pSoundManager && g_pSoundManager->interfaceBank) {
        g_hudTick.emitter = g_pSoundManager->StartEmitter(g_pSoundManager->interfaceBank, kHUDTickSound, nullptr, 400.0f);
    }
    ShowScreenCtrl(hud_timer_ctrl::TickMarker());
}

void StopHUDTicking() {
    g_hudTick.ticking = 0;
    if (g_hudTick.emitter != 0 && g_pSoundManager) g_pSoundManager->ReleaseEmitter(&g_hudTick.emitter);
    // Zeroed here as well, so that no old emitter id is kept when there is no sound manager to
    // release it.
    g_hudTick.emitter = 0;
    HideScreenCtrl(hud_timer_ctrl::TickMarker());
}

void CHUDTimerCtrl::Start(uint32_t durationMs) {
    if (durationMs == 0) {
        m_start = m_duration = 0;
        StopHUDTicking();
        m_running = 0;
        return;
    }
    m_start = GameMilliseconds();
    m_duration = durationMs;
    StartHUDTicking();
    m_running = 1;
}

void CHUDTimerCtrl::Resume(uint32_t durationMs, uint32_t startMs) {
    Start(durationMs);
    if (durationMs == 0) return;
    // Start has just stamped the current time, so the given start has to be put in after it.
    m_start = startMs;
    // Compared in 64 bits, as the drawing does.
    if (uint64_t{startMs} + durationMs <= GameMilliseconds()) Start(0);
}

void CHUDTimerCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    CGUIPictureCtrl::DrawContent(x, y, width, height, state);
    const uint32_t now = GameMilliseconds();
    // Compared in 64 bits so that a start near the counter's end does not wrap.
    const uint64_t end = uint64_t{m_start} + m_duration;
    if (m_duration > 0 && now < end) {
        // With 2500 of 10000 ms left the angle is 90 degrees, which draws with 5 segments.
        const float angle = static_cast<float>(end - now) * 360.0f / static_cast<float>(m_duration);
        DrawPie2D(x + width * 0.5f, y + height * 0.5f, 0.0f, 0.0f, angle, width * 0.5f, DiscSegments(angle), kDiscColour);
        m_remainingAngle = angle;
    } else if (m_running) {
        // m_running lets this happen once per countdown; an idle timer that is drawn must not
        // silence a tick it did not start.
        StopHUDTicking();
        m_running = 0;
        m_start = m_duration = 0;
    }
}
