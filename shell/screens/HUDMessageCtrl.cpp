#include "shell/screens/HUDMessageCtrl.h"

#include "Core/Clock.h"

void CHUDMessageCtrl::AddMessage(uint32_t timeMs, const char16_t* text) {
    if (!text) return;
    if (m_queue.Add(text, timeMs) == 1) ShowNext();
}

void CHUDMessageCtrl::ShowNext() {
    if (m_queue.Count() == 0) return;
    const HUDMessageEntry& entry = m_queue.Current();
    SetText(entry.text);
    m_hideTime = entry.time + GameMilliseconds();
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_VISIBLE));
    SendEvent(GUI_EVENT_SHOW);
}

void CHUDMessageCtrl::ResetMessages() {
    SetFlags(static_cast<uint16_t>(GetFlags() & ~GUI_FLAG_VISIBLE));
    m_hideTime = 0;
    m_queue.Clear();
}

void CHUDMessageCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    CGUITextCtrl::DrawContent(x, y, width, height, state);
    // Only a text on display expires: a strip drawn while empty (or a second time in a frame after
    // its last text left) has nothing to take from the queue.
    if (m_queue.Count() == 0 || GameMilliseconds() <= m_hideTime) return;
    SetFlags(static_cast<uint16_t>(GetFlags() & ~GUI_FLAG_VISIBLE));
    SendEvent(GUI_EVENT_HIDE);
    m_queue.Advance();
    ShowNext();
}
