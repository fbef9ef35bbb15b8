/*
 * Sets up and runs the screen at the end of a successful mission. Being selected leads to Enter,
 * which either moves straight on to the next stage or restarts the fade and prepares the controls.
 * Draw then raises m_fade frame by frame, and the buttons leave through the stage sequencer, the
 * save prompt or the quit confirmation. Whether the run is timed is asked of g_stageSequencer each
 * time it matters, and decides what is selected and where continue leads.
 */
#include "shell/screens/MissionCompleteScreen.h"

#include <cstdio>

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "player/SaveLoadPrompt.h"
#include "render/ScreenEffects.h"
#include "shell/GameDataTables.h"
#include "shell/GamePause.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/MissionFailedScreen.h"
#include "shell/screens/ScreenCtrls.h"

// A null text gives the clock alone, and a short buffer cuts the end off but is still terminated.
// Minutes are not wrapped into hours: 125 seconds gives " 02:05" and 6000 gives " 100:00".
void CMissionCompleteScreen::FormatTimeUsed(const char16_t* text, uint32_t seconds, char16_t* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
    char clock[32];
    std::snprintf(clock, sizeof clock, " %02u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
    for (const char* c = clock; *c && n + 1 < size; ++c) out[n++] = static_cast<char16_t>(*c);
    out[n] = 0;
}

void CMissionCompleteScreen::Enter() {
    if (g_pScreenEffects) g_pScreenEffects->ClearNoise();
    const bool timed = g_stageSequencer.IsTimedRun();
    // A timed run stays on this screen even with the flag set, because the time used has to be
    // shown.
    if (g_stageSequencer.HasFlag(SF_RESULTS) && !timed) {
        // This stage shows no mission-complete screen: straight on to the next stage.
        setGamePaused(0, 0);
        if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
        g_softwarePointer = 0;
        g_pointerShown = 0;
        g_stageSequencer.NextStage();
        return;
    }
    if (g_pScreenEffects) g_pScreenEffects->FadeOut(1000, 0, 0, 0);
    m_fade = 0.0f;
    if (g_pMission) SetScreenCtrlString(FindCtrl(kMissionNameId), g_pMission->titleId);
    // An absolute time on the game clock, not a duration.
    g_outcomeTimer = GameMilliseconds() + CMission::kOutcomeDelayMs;
    CGUIBaseCtrl* timeText = FindCtrl(kTimeTextId);
    CGUIBaseCtrl* panel = FindCtrl(kPanelId);
    if (timed) {
        char16_t line[128];
        FormatTimeUsed(ScreenString(kTimeString), g_stageSequencer.GetTimeUsed(), line, sizeof line / sizeof line[0]);
        SetScreenCtrlText(timeText, line);
    }
    SetScreenCtrlShown(timeText, timed);
    SetScreenCtrlShown(panel, timed);
    SetDefault(nullptr);
    CGUIBaseCtrl* save = FindCtrl(kSaveId);
    CGUIBaseCtrl* next = FindCtrl(kContinueId);
    // Both branches set the disabled states, since the same controls serve timed and untimed runs.
    if (timed) {
        SelectCtrlById(kQuitId);
        SetScreenCtrlDisabled(save, true);
        SetScreenCtrlDisabled(next, true);
    } else {
        SetScreenCtrlDisabled(save, false);
        SetScreenCtrlDisabled(next, false);
        SelectCtrl(save);
    }
    const bool lastLevel = g_stageSequencer.HasFlag(SF_LASTLEVEL) && !timed;
    for (uint32_t id : kLastLevelIds) SetScreenCtrlShown(FindCtrl(id), lastLevel);
    // Has to follow the timed setup above, which has just hidden this panel: lastLevel implies an
    // untimed run.
    if (lastLevel) ShowScreenCtrl(panel);
}

void CMissionCompleteScreen::Draw() { DrawScreenFadingIn(*this, m_fade); }

int CMissionCompleteScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        Enter();
        return 0;
    }
    // Coming back from a screen opened over this one does not repeat Enter. Only the selection is
    // chosen again, and the fade jumps to its end.
    if (eventId == GUI_EVENT_BACK_RETURN) {
        if (g_stageSequencer.IsTimedRun()) {
            SelectCtrlById(kQuitId);
        } else if (g_saveLoadPrompt.savedFlag) {
            SelectCtrlById(kContinueId);
            SetScreenCtrlDisabled(FindCtrl(kSaveId), true);
        } else {
            SelectCtrlById(kSaveId);
        }
        m_fade = 1.0f;
        return 0;
    }
    if (eventId != GUI_EVENT_ACTION || !IsEventFromCtrl(sender)) return 0;
    switch (sender->GetId()) {
    case kContinueId:
        setGamePaused(0, 0);
        if (g_pSoundManager) g_pSoundManager->StopMusic();
        if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
        if (g_stageSequencer.IsTimedRun()) {
            g_stageSequencer.GoToFrontEnd();
        } else {
            g_stageSequencer.NextStage();
        }
        return 1;
    case kSaveId:
        // An action from the disabled button counts as handled, but opens no prompt.
        if (IsScreenCtrlDisabled(FindCtrl(kSaveId))) return 1;
        requestSavePrompt();
        return 1;
    case kQuitId: OpenConfirmScreen(CConfirmScreen::kQuitToFrontEnd); return 1;
    default: return 0;
    }
}
