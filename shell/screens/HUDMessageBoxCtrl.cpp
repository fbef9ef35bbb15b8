/*
 * AddMessage sends a text either through the ring or straight to Show, which sets the text, its
 * hide time and the frame height. DrawContent then does the rest: it slides the box, hides an
 * expired text and brings up the next one, so texts change only while the box is drawn. The slide
 * runs on the real clock, the display time on the game clock.
 */
#include "shell/screens/HUDMessageBoxCtrl.h"

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "shell/gui/GUIBorderCtrl.h"
#include "shell/gui/GUITextCtrl.h"

namespace hud_message_box {

uint32_t RealMilliseconds() { return g_pRealClock ? g_pRealClock->GetMilliseconds() : 0; }

}  // namespace hud_message_box

void CHUDMessageBoxCtrl::AddMessage(const char16_t* text, uint32_t timeMs, int32_t queued) {
    if (!text) return;
    if (timeMs == 0) timeMs = CHUDMessageQueue::AutomaticTime(text);
    if (!queued) {
        m_immediate = 1;
        Show(text, timeMs);
        return;
    }
    // A count of 1 means the ring was empty, so the new text is its head and shows now. With a
    // higher count it waits until DrawContent reaches it.
    if (m_queue.Add(text, timeMs) == 1) {
        m_slideIn = 1;
        ShowCurrent();
    }
    m_immediate = 0;
}

void CHUDMessageBoxCtrl::ShowCurrent() {
    if (m_queue.Count() > 0) Show(m_queue.Current().text, m_queue.Current().time);
}

void CHUDMessageBoxCtrl::Show(const char16_t* text, uint32_t timeMs) {
    if (auto* textChild = dynamic_cast<CGUITextCtrl*>(FindChild(kTextChildId))) textChild->SetText(text);
    if (m_slideIn == 1) m_slideStart = hud_message_box::RealMilliseconds();
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_VISIBLE));
    SendEvent(GUI_EVENT_SHOW);
    m_hideTime = GameMilliseconds() + timeMs;
    m_displayTime = timeMs;
    FitFrame();
    if (g_pSoundManager) g_pSoundManager->PlaySound2D(g_pSoundManager->interfaceBank, kChimeSound, 0);
}

void CHUDMessageBoxCtrl::FitFrame() {
    // A layout without the text child has nothing to measure; without the frame only the text is
    // sized.
    auto* textChild = dynamic_cast<CGUITextCtrl*>(FindChild(kTextChildId));
    if (!textChild) return;
    GUIRect measured;
    textChild->MeasureText(measured, textChild->GetX(), textChild->GetY(), textChild->GetWidth(),
                           textChild->GetHeight(), textChild->GetState());
    const float height = static_cast<float>(measured.bottom - measured.top);
    textChild->SetHeight(height);
    CGUIBaseCtrl* frame = FindChild(kFrameChildId);
    if (!frame) return;
    auto* border = dynamic_cast<CGUIBorderCtrl*>(frame);
    // A frame that is not a border control adds no margin. With text x 12, margin 8 and measured
    // height 40 the frame becomes 60 high.
    const float margin = border ? border->GetStateBottomMargin(GUI_STATE_NORMAL) : 0.0f;
    // The text's x (not its y) stands for the top margin, as the layouts are drawn.
    frame->SetHeight(textChild->GetX() + margin + height);
}

void CHUDMessageBoxCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    // The factor grows from 0 to 1 in a second: 250 ms after the start, y is multiplied by 0.25.
    float slide = static_cast<float>(hud_message_box::RealMilliseconds() - m_slideStart) * 0.001f;
    if (slide > 1.0f) slide = 1.0f;
    CGUIGroupCtrl::DrawContent(x, y * slide, width, height, state);
    // A box drawn again in the frame its last text left has nothing more to hide.
    if (!(GetFlags() & GUI_FLAG_VISIBLE) || GameMilliseconds() <= m_hideTime) return;
    SetFlags(static_cast<uint16_t>(GetFlags() & ~GUI_FLAG_VISIBLE));
    SendEvent(GUI_EVENT_HIDE);
    // After an immediate text the head stays in the ring, and ShowCurrent gives it its full time
    // again. A queued text is dropped first; if another follows, clearing m_slideIn makes that one
    // appear in place.
    if (!m_immediate) {
        m_queue.Advance();
        if (m_queue.Count() > 0) m_slideIn = 0;
    }
    m_immediate = 0;
    ShowCurrent();
}

void CHUDMessageBoxCtrl::ResetMessages() {
    SetFlags(static_cast<uint16_t>(GetFlags() & ~GUI_FLAG_VISIBLE));
    m_hideTime = 0;
    m_queue.Clear();
    m_slideIn = 1;
}
