// The HUD message strip: one line of text at a time from its queue, each shown for its time on
// the game clock (so a text stays while the game is paused). Its drawing runs the timing.
#pragma once

#include <cstdint>

#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/HUDMessageQueue.h"

class CHUDMessageCtrl : public CGUITextCtrl {
public:
    // Queues a text (time 0: the automatic time); the first text of an empty queue shows at once.
    void AddMessage(uint32_t timeMs, const char16_t* text);
    // Puts the text at the head of the queue on the strip.
    void ShowNext();
    // Hidden and empty (each stage start).
    void ResetMessages();

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    uint32_t GetHideTime() const { return m_hideTime; }
    const CHUDMessageQueue& GetQueue() const { return m_queue; }

private:
    uint32_t m_hideTime = 0;
    CHUDMessageQueue m_queue;
};
