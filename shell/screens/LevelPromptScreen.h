// A level's timed yes/no prompt: a gauge runs down while the player answers. Action answers yes,
// Cancel no; the level hears the answer as its event 69.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

#include "shell/gui/GUIScreen.h"

class CLevelPromptScreen : public CGUIScreen {
public:
    static constexpr uint32_t kGaugeId = 0x1A705CD7u;
    static constexpr uint32_t kGaugeTextIds[2] = {0x78B3CE00u, 0x53E370F5u};
    static constexpr int kAnswerEvent = EvScreenOpened::code;
    // The local player's ACTION control.
    static constexpr int32_t kActionControl = 1;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;
    int AcceptsPointer() const override { return 0; }

private:
    void Answer(int32_t yes);
};
