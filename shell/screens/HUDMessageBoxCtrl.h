// The HUD message box: a framed text that slides in from the top of the screen (over one second
// of real time), sizes its frame to the text and chimes. Queued texts follow one another in place;
// an immediate text replaces the one on display without advancing the queue, which shows its head
// again when the immediate text expires.
#pragma once

#include <cstdint>

#include "shell/gui/GUIGroupCtrl.h"
#include "shell/screens/HUDMessageQueue.h"

class CHUDMessageBoxCtrl : public CGUIGroupCtrl {
public:
    static constexpr uint32_t kTextChildId = 0xA0EE30D0u;
    static constexpr uint32_t kFrameChildId = 0xD20B60E9u;
    static constexpr int kChimeSound = 2964;

    // queued = 0 shows the text at once past the queue.
    void AddMessage(const char16_t* text, uint32_t timeMs, int32_t queued);
    void Show(const char16_t* text, uint32_t timeMs);
    void ShowCurrent();
    // Hidden and empty, the next text slides in (each stage start).
    void ResetMessages();

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    uint32_t GetHideTime() const { return m_hideTime; }
    uint32_t GetDisplayTime() const { return m_displayTime; }
    int32_t IsImmediate() const { return m_immediate; }
    int32_t SlidesIn() const { return m_slideIn; }
    const CHUDMessageQueue& GetQueue() const { return m_queue; }

private:
    void FitFrame();

    uint32_t m_hideTime = 0;
    CHUDMessageQueue m_queue;
    int32_t m_immediate = 0;
    uint32_t m_slideStart = 0;
    uint32_t m_displayTime = 0;
    int32_t m_slideIn = 1;
};
