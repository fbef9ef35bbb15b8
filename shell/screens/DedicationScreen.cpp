/*
 * Steps through a row of texts on the game clock, cross-fading from one to the next. Update moves
 * to the next text when its time is up or a skip is waiting, while Draw advances the fade and
 * clears m_fading at its end. Update depends on that: until Draw has finished a fade, no skip is
 * taken and the next stage is not started.
 */
#include "shell/screens/DedicationScreen.h"

#include "Core/Clock.h"
#include "render/ScreenEffects.h"
#include "shell/GamePause.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/ScreenCtrls.h"

namespace dedication_screen {

uint32_t TextLengthOf(const char16_t* text) {
    // A null text counts as length 0, which leaves only the fixed part of the time.
    uint32_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

}  // namespace dedication_screen

uint32_t CDedicationScreen::EndTimeFor(uint32_t nowMs, int32_t index) {
    if (index < 0 || index >= kTextCount) return nowMs;
    // A text of 100 characters ends at nowMs + 9000, and Update moves on 2000 ms before that, once
    // 7000 ms have passed.
    return nowMs + 4000u + 50u * dedication_screen::TextLengthOf(ScreenString(kTextStrings[index]));
}

int CDedicationScreen::OnEvent(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        m_text = FindCtrl(kTextId);
        m_previous = 0;
        m_current = 0;
        m_fade = 0.0f;
        m_fading = 1;
        m_skip = 0;
        m_endTime = EndTimeFor(GameMilliseconds(), 0);
        return 1;
    }
    if (eventId == GUI_EVENT_ACTION && !m_fading) {
        m_skip = 1;
        return 1;
    }
    return 0;
}

void CDedicationScreen::Update() {
    const uint32_t now = GameMilliseconds();
    // Signed: an end time under 2000 ms must not wrap round.
    if (static_cast<int64_t>(now) > static_cast<int64_t>(m_endTime) - 2000 || (m_skip && !m_fading)) {
        m_skip = 0;
        if (m_current < kTextCount) {
            m_previous = m_current;
            // Stepping from 5 to 6 leaves no new text, but the fade still starts so that the last
            // text can fade out.
            ++m_current;
            m_fade = 0.0f;
            m_fading = 1;
            if (m_current < kTextCount) m_endTime = EndTimeFor(now, m_current);
        }
    }
    if (!m_fading && m_current >= kTextCount) {
        setGamePaused(0, 0);
        g_stageSequencer.NextStage();
        if (g_pScreenEffects) g_pScreenEffects->FadeIn(5000, 0, 0, 0);
        // Once only: the next stage takes over.
        m_current = kTextCount + 1;
    }
}

void CDedicationScreen::DrawText(CGUITextCtrl* text, int32_t index, int alpha) {
    SetScreenCtrlString(text, kTextStrings[index]);
    for (int32_t state = 0; state < kGUIStateCount; ++state) {
        if (text->IsStatePresent(state)) text->SetStateColour((static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu, state);
    }
    text->Draw();
}

void CDedicationScreen::Draw() {
    int a = 255;
    int b = 255;
    if (m_fading && m_fade < kFadeMs) {
        m_fade += GameFrameTime() * 1000.0f;
        if (m_fade > kFadeMs) m_fade = kFadeMs;
        // 0.0005 is 1 / 2000, so 1000 ms into the fade a is 127 and b is 128.
        a = static_cast<int>(m_fade * 0.0005f * 255.0f);
        b = 255 - a;
    }
    // Tested again after the step above, as this frame may have completed the fade.
    const bool fadeRuns = m_fading && m_fade < kFadeMs;
    if (!fadeRuns) {
        m_fading = 0;
        m_fade = 0.0f;
        a = b = 255;
    }
    auto* text = dynamic_cast<CGUITextCtrl*>(m_text);
    if (!text) return;
    // While the first text fades in m_current is 0, so no earlier text is drawn beneath it.
    if (m_current > 0 && m_previous < kTextCount && fadeRuns) DrawText(text, m_previous, b);
    if (m_current < kTextCount) DrawText(text, m_current, a);
}
