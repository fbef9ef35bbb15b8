/*
 * Handles the pause menu's life from selection to Close. Selecting the screen sets which entries
 * can be used, remembers cheat flag C and pauses the music; actions then open a confirm screen, a
 * prompt or the options. Close undoes the pause and returns to the HUD. Update runs separately
 * from these events and moves the cheat banner on the real clock.
 */
#include "shell/screens/PauseScreen.h"

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HUDUnitReads.h"
#include "objects/PlayerObject.h"
#include "player/SaveLoadPrompt.h"
#include "render/ScreenEffects.h"
#include "shell/Cheat.h"
#include "shell/GameDataTables.h"
#include "shell/GamePause.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenCtrls.h"

namespace pause_screen {

// Local player 0's unit has no life left or has given itself up; false without a unit, and
// without a health reading the life does not count.
bool PlayerUnitDownOrSurrendering() {
    LocalPlayerUnitState player;
    if (!LocalPlayerUnit(0, &player)) return false;
    HLOUnitHealth health;
    // The negated test also counts a health that is not a number as down.
    if (HLOUnitGetHealth(player.unit, &health) && !(health.health > 0.0f)) return true;
    return CHLOGrunt::IsSurrendering(player.unit) != 0;
}

}  // namespace pause_screen

bool IsSavingRefused() {
    if (g_stageSequencer.IsTimedRun()) return true;
    if (pause_screen::PlayerUnitDownOrSurrendering()) return true;
    // Without a mission there is no save count or outcome to refuse on, so only the two checks
    // above apply.
    if (!g_pMission) return false;
    if (g_pMission->GetSavesLeft() <= 0 && !g_cheatFlagA) return true;
    return g_pMission->GetOutcome() == MO_FAILED;
}

int CPauseScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        m_cheatBanner = FindCtrl(kCheatBannerId);
        // Taking the flag's present value means that only a change made while the menu is up
        // brings out the banner.
        m_lastCheatC = g_cheatFlagC;
        HideScreenCtrl(m_cheatBanner);
        ShowScreenCtrl(FindCtrl(kQuitGameId));
        HideScreenCtrl(FindCtrl(kHiddenEntryId));
        CGUIBaseCtrl* save = FindCtrl(kSaveId);
        if (IsSavingRefused()) {
            // The selection moves to Options before Save is disabled, so that it does not rest on
            // a disabled entry. Load is treated the same way below.
            if (save && GetSelected() == save) SelectCtrlById(kOptionsId);
            SetScreenCtrlDisabled(save, true);
        } else if (save && GetSelected() != save) {
            SetScreenCtrlDisabled(save, false);
        }
        CGUIBaseCtrl* load = FindCtrl(kLoadId);
        if (g_stageSequencer.IsTimedRun()) {
            if (load && GetSelected() == load) SelectCtrlById(kOptionsId);
            SetScreenCtrlDisabled(load, true);
        } else if (load && GetSelected() != load) {
            SetScreenCtrlDisabled(load, false);
        }
        if (g_pSoundManager) g_pSoundManager->PauseMusic(1);
        return 1;
    }
    // Cancel and Start close the menu only while the pause latch is set; otherwise they fall
    // through and return 0.
    if ((eventId == GUI_EVENT_CANCEL || eventId == GUI_EVENT_START) && g_guiPauseLatch) {
        // A running save or load prompt owns Cancel.
        if (g_saveLoadPrompt.state != 0) return 0;
        Close();
        return 1;
    }
    if (eventId != GUI_EVENT_ACTION) return 0;
    const uint32_t id = EventCtrlId(sender);
    switch (id) {
    case kQuitGameId: OpenConfirmScreen(CConfirmScreen::kQuitGame); return 1;
    case kRestartId: OpenConfirmScreen(CConfirmScreen::kRestartLevel); return 1;
    case kLoadId:
        // A disabled entry still uses up the action, but no prompt is requested. Save does the
        // same.
        if (IsScreenCtrlDisabled(FindCtrl(kLoadId))) return 1;
        requestLoadPrompt();
        return 1;
    case kSaveId:
        if (IsScreenCtrlDisabled(FindCtrl(kSaveId))) return 1;
        requestSavePrompt();
        return 1;
    case kOptionsId:
        if (g_pGUI) g_pGUI->SetCurrentScreenById(kPCOptionsScreenId);
        return 1;
    default: break;
    }
    if (id != 0 && (id == kQuitToFrontEndIds[0] || id == kQuitToFrontEndIds[1])) {
        OpenConfirmScreen(CConfirmScreen::kQuitToFrontEnd);
        return 1;
    }
    return 0;
}

void CPauseScreen::Close() {
    g_guiPauseLatch = 0;
    setGamePaused(0, 0);
    if (g_pGUI) g_pGUI->SetCurrentScreen(g_gameScreens.hud);
    if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
    // Matches the PauseMusic(1) made when the screen was selected; without it the music would stay
    // paused in play.
    if (g_pSoundManager) g_pSoundManager->PauseMusic(0);
}

void CPauseScreen::Update() {
    // Cheats may be typed while the game is paused.
    checkSequenceCheats();
    if (g_cheatFlagC != m_lastCheatC) {
        m_lastCheatC = g_cheatFlagC;
        if (m_cheatBanner) {
            // Starting at minus its own width puts the banner just past the left edge. Another
            // change during the slide starts it over.
            m_cheatBanner->SetPosition(-m_cheatBanner->GetWidth(), m_cheatBanner->GetY());
            ShowScreenCtrl(m_cheatBanner);
        }
    }
    if (m_cheatBanner && m_cheatBanner->IsDisplayed()) {
        // The banner moves 100 units a second: one 200 wide on a 640 wide screen travels 840
        // units, about 8.4 seconds, before it is hidden. Without a clock the step is 0 and it
        // stays put.
        const float step = g_pRealClock ? g_pRealClock->GetFrameTime() * 100.0f : 0.0f;
        m_cheatBanner->Move(step, 0.0f);
        if (g_pGUI && m_cheatBanner->GetX() > static_cast<float>(g_pGUI->GetRenderWidth())) HideScreenCtrl(m_cheatBanner);
    }
    CGUIScreen::Update();
}
