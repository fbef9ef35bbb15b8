// Stand-in for the in-game screen's message strip (ShowHUDMessage) until the in-game HUD screen
// lands: it records the string ids and display times it is asked to show.
#pragma once

#include <cstdint>
#include <vector>

// Shows a localised string on the HUD's message strip for a time (0: from the text's length),
// only while the in-game HUD is the current screen.
void ShowHUDMessage(uint32_t stringId, float time);

struct HUDMessagesStandIn {
    struct Shown {
        uint32_t stringId;
        float time;
    };
    std::vector<Shown> shown;
};
extern HUDMessagesStandIn g_hudMessagesStandIn;
