// The HUD's order menu for the companion (the unit that follows the player): follow me, wait
// here, and walk or run. Leaving the menu gives the highlighted order: the player and the
// companion say their lines and the companion's behaviour changes.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

// Game-clock time at which the spoken order ends (the in-game screen waits for it before the
// companion may be called again); 0 before any order.
extern uint32_t g_ordersSpeechEndTime;

class CCommandListCtrl : public CGUIListCtrl {
public:
    static constexpr uint32_t kIconChildId = 0xEDC89D8Cu;
    static constexpr int32_t kOrderCount = 3;
    static constexpr int32_t kFollowOrder = 0;
    static constexpr int32_t kWaitOrder = 1;
    static constexpr int32_t kPaceOrder = 2;
    static constexpr uint32_t kSpeechTimeMs = 10000;
    static constexpr int kSelectedSound = 1534;
    static constexpr int kMoveSound = 1748;

    CCommandListCtrl();

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;

    int32_t GetSpeechQueue() const { return m_speechQueue; }
    // The queue of the player's call to a companion out of reach (the HUD takes it).
    void SetSpeechQueue(int32_t queue) { m_speechQueue = queue; }

private:
    // Gives the order of the row to the companion.
    void GiveOrder(int32_t row);

    int32_t m_speechQueue = 0xFFFF;
};
