// The HUD icon of the action local player 0 can take now: its picture child shows the action's
// icon pulsing, and a reminder sound plays at most every 2 seconds.
#pragma once

#include <cstdint>

#include "shell/gui/GUIButtonCtrl.h"

class CHUDActionIconCtrl : public CGUIButtonCtrl {
public:
    static constexpr uint32_t kIconChildId = 0x7D344979u;
    static constexpr uint32_t kSoundIntervalMs = 2000;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // The icon of a context action; -1 for an action that shows none.
    static int32_t ActionIcon(int32_t action);
    // The reminder sound of a context action.
    static int ActionSound(int32_t action) { return action == 18 ? 1336 : 622; }

    uint32_t GetLastSoundTime() const { return m_lastSoundTime; }

private:
    uint32_t m_lastSoundTime = 0;
};
