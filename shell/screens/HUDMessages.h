// The HUD's message strip as the rest of the game reaches it: ShowHUDMessage puts a localised
// string on the strip while the HUD is the current screen. Each call is also recorded for the
// tests of its callers.
#pragma once

#include <cstdint>
#include <vector>

// Shows a localised string on the HUD's message strip for a time in milliseconds (0: from the
// text's length), only while the in-game HUD is the current screen.
void ShowHUDMessage(uint32_t stringId, float time);

struct HUDMessagesStandIn {
    struct Shown {
        uint32_t stringId;
        float time;
    };
    std::vector<Shown> shown;
};
extern HUDMessagesStandIn g_hudMessagesStandIn;
