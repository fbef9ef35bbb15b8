// The difficulty choice: easy, normal or hard. Reached from New game (a campaign then starts
// from its first row) or from level select and the timed run (the level list follows).
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CDifficultyScreen : public CGUIScreen {
public:
    static constexpr uint32_t kLevelIds[3] = {0xC2A4F0ACu, 0xE7503BB6u, 0xEE57B73Du};

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    void SetStartCampaign(int32_t on) { m_startCampaign = on; }
    int32_t GetStartCampaign() const { return m_startCampaign; }

private:
    int32_t m_startCampaign = 0;
};
