// The title menu: quit, options, new game, load, and (once the campaign has been completed) level
// select and the timed run. It also starts the idle sequence after a minute without input.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CTitleScreen : public CGUIScreen {
public:
    static constexpr uint32_t kQuitId = 0x194A20FFu;
    static constexpr uint32_t kOptionsId = 0x1B3E1801u;
    static constexpr uint32_t kNewGameId = 0x2FE288CCu;
    static constexpr uint32_t kLoadId = 0x3B197CD6u;
    static constexpr uint32_t kLevelSelectId = 0x70A19841u;
    static constexpr uint32_t kTimedRunId = 0xBA80F1C0u;
    static constexpr uint32_t kPCOptionsScreenId = 0xAEB3C1B5u;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;

private:
    void ShowCampaignEntries();

    CGUIBaseCtrl* m_timedRun = nullptr;
    CGUIBaseCtrl* m_levelSelect = nullptr;
};
