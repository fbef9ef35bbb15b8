// A level's single-choice screen: its one choice tells the level (event 19); a description shows
// while the choice is selected.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

#include "shell/gui/GUIScreen.h"

class CLevelChoiceScreen : public CGUIScreen {
public:
    static constexpr uint32_t kDescriptionId = 0x44E40C01u;
    static constexpr uint32_t kChoiceId = 0xFF175834u;
    static constexpr int kChoiceEvent = EvCompleteLevel::code;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

private:
    CGUIBaseCtrl* m_description = nullptr;
};
