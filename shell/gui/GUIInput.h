// One of the eighteen GUI input sources. The game's poll function says whether the input is
// held; a held input fires at once and then every 250 ms of real time.
#pragma once

#include <cstdint>

#include "shell/gui/GUIHooks.h"

class CGUIInput {
public:
    static constexpr uint32_t kRepeatMs = 250;

    explicit CGUIInput(int32_t index) : m_index(index) {}

    // 1 when the input fires this frame. Without a poll function nothing fires.
    int Poll();
    void SetPollFunction(GUIInputPollFunction function) { m_poll = function; }
    int32_t GetIndex() const { return m_index; }
    uint32_t GetLastFireTime() const { return m_lastFire; }

private:
    int32_t m_index;
    uint32_t m_lastFire = 0;
    bool m_held = false;
    GUIInputPollFunction m_poll = nullptr;
};
