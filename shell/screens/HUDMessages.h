// The HUD's message strip as the rest of the game reaches it: ShowHUDMessage puts a localised
// string on the strip while the HUD is the current screen. The latest calls are also kept, so the
// tests of its callers can see what was asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// Shows a localised string on the HUD's message strip for a time in milliseconds (0: from the
// text's length), only while the in-game HUD is the current screen.
void ShowHUDMessage(uint32_t stringId, float time);

struct HUDMessagesShown {
    struct Shown {
        uint32_t stringId;
        float time;
    };
    // The newest calls, oldest first; a long game drops the oldest rather than growing.
    static constexpr size_t kKept = 64;
    std::deque<Shown> shown;
};
extern HUDMessagesShown g_hudMessagesShown;
