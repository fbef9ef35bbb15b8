// The pause menu: resume (Cancel or Start), save, load, options, restart, quit to the front end
// and quit the game. Save is disabled while saving is refused and load during a timed run. Cheat
// typing runs while it is up, and a banner slides across when cheat C changes.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CPauseScreen : public CGUIScreen {
public:
    static constexpr uint32_t kCheatBannerId = 0xCE1DEF1Eu;
    static constexpr uint32_t kQuitGameId = 0x26847D54u;
    static constexpr uint32_t kHiddenEntryId = 0x3CDBAB03u;
    static constexpr uint32_t kQuitToFrontEndIds[2] = {0x57479617u, 0xBDCDE6CFu};
    static constexpr uint32_t kRestartId = 0x827C834Cu;
    static constexpr uint32_t kLoadId = 0xDD92BF09u;
    static constexpr uint32_t kOptionsId = 0xE8836E05u;
    static constexpr uint32_t kSaveId = 0xF4492011u;
    static constexpr uint32_t kPCOptionsScreenId = 0xAEB3C1B5u;
    static constexpr int kPauseSound = 677;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;

private:
    void Close();

    CGUIBaseCtrl* m_cheatBanner = nullptr;
    int32_t m_lastCheatC = 0;
};

// Whether the game may be saved now: not when the mission's saves are used up (unless cheat A),
// not in a timed run, not while the player's unit is dead or surrendering, not once the mission
// has failed.
bool IsSavingRefused();
