/*
 * Runs the screen for a failed mission and holds the fade-in it shares with the mission-complete
 * screen. Being selected starts the picture and sound fades and decides whether the time-up
 * message shows, and Draw then raises m_fade. Retry, load and quit all reset the sound fade before
 * they restart the stage, ask for a load or ask for confirmation.
 */
#include "shell/screens/MissionFailedScreen.h"

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/GameDataTables.h"
#include "shell/GameLinks.h"
#include "shell/GamePause.h"
#include "shell/StageSequencer.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/ScreenCtrls.h"

namespace mission_failed_screen {

constexpr uint32_t kOutcomeDelayMs = 6000;
// The stage timer's state once a timed run's time has run out.
constexpr int32_t kTimerExpired = 0;

}  // namespace mission_failed_screen

// The caller owns fade and sets it to 0 to start. At 0.4 a second it takes 2.5 seconds to reach 1,
// so a frame of 0.05 seconds adds 0.02. Without a real clock it does not advance.
void DrawScreenFadingIn(CGUIScreen& screen, float& fade) {
    if (fade >= 1.0f) {
        // The qualified call skips the virtual Draw, which would lead back into this function
        // without end.
        screen.CGUIScreen::Draw();
        return;
    }
    fade += (g_pRealClock ? g_pRealClock->GetFrameTime() : 0.0f) * 0.4f;
    if (fade > 1.0f) fade = 1.0f;
    CRenderDevice* device = g_pRenderDevice;
    if (device) device->SetScreenAlpha(fade);
    screen.CGUIScreen::Draw();
    if (device) device->SetScreenAlpha(1.0f);
}

void CMissionFailedScreen::Draw() { DrawScreenFadingIn(*this, m_fade); }

int CMissionFailedScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    using namespace mission_failed_screen;
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        if (g_pScreenEffects) g_pScreenEffects->FadeOut(1000, 0, 0, 0);
        m_fade = 0.0f;
        GameLinks().ClearOutcomeViewFlags();
        g_outcomeTimer = GameMilliseconds() + kOutcomeDelayMs;
        // The rate is a sixth of the current volume, downwards: a volume of 0.6 gives -0.1.
        if (g_pSoundManager) g_pSoundManager->SetMasterFade(g_pSoundManager->GetMasterVolume(),
                                                            -g_pSoundManager->GetMasterVolume() / 6.0f, 1);
        const bool timeUp = g_stageSequencer.IsTimedRun() && g_stageSequencer.GetTimerState() == kTimerExpired;
        CGUIBaseCtrl* timeUpText = FindCtrl(kTimeUpTextId);
        if (timeUp) SetScreenCtrlString(timeUpText, kTimeUpString);
        SetScreenCtrlShown(timeUpText, timeUp);
        SetScreenCtrlShown(FindCtrl(kTimeUpPanelId), timeUp);
        HideScreenCtrl(FindCtrl(kQuitIds[0]));
        return 0;
    }
    if (eventId == GUI_EVENT_BACK_RETURN) {
        m_fade = 1.0f;
        return 0;
    }
    if (eventId != GUI_EVENT_ACTION || !IsEventFromCtrl(sender)) return 0;
    const uint32_t id = sender->GetId();
    // Tested before the sound is touched, so an action from some other control leaves the sound
    // fade running.
    if (id != kRetryId && id != kQuitIds[0] && id != kQuitIds[1] && id != kLoadId) return 0;
    if (g_pSoundManager) g_pSoundManager->SetMasterFade(1.0f, 0.0f, 5);
    if (id == kRetryId) {
        setGamePaused(0, 0);
        if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
        if (g_pSoundManager) {
            g_pSoundManager->StopMusic();
            g_pSoundManager->StopAllSounds();
        }
        g_stageSequencer.RestartStage(false);
    } else if (id == kLoadId) {
        requestLoadPrompt();
    } else {
        OpenConfirmScreen(CConfirmScreen::kQuitToFrontEnd);
    }
    return 1;
}
