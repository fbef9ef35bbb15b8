/*
 * Switches the clocks, the sound and the letterbox together between paused and running, and picks
 * the music's intensity from the state of play. The pause flag is a single value, not a count, so
 * one resume ends any number of repeated pauses. Pause and resume each go by the mask of their own
 * call, while the letterbox choice is carried between them in a global.
 */
#include "shell/GamePause.h"

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "render/ScreenEffects.h"
#include "world/Environment.h"
#include "ai/DetectionMonitor.h"
#include "objects/PlayerObject.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "shell/GameLinks.h"

uint32_t g_outcomeTimer = kOutcomeTimerNone;
int32_t g_frameStep = 0;
int32_t g_scriptMusicMute = 0;
int32_t g_letterboxKept = 0;

namespace {

int32_t s_gamePaused = 0;

void stopClock(CClock* clock) {
    if (clock && clock->IsRunning()) clock->SetRunning(0);
}

void startClock(CClock* clock) {
    // A clock that the pause left running is passed over here, as is a missing real clock.
    if (clock && !clock->IsRunning()) clock->SetRunning(1);
}

}  // namespace

void setGamePaused(int32_t pause, int32_t mask) {
    if (!g_pGameClock) return;
    if (pause == 1 && s_gamePaused == 0) {
        if (!(mask & PAUSE_KEEP_GAME_CLOCK)) stopClock(g_pGameClock);
        if (!(mask & PAUSE_KEEP_REAL_CLOCK)) stopClock(g_pRealClock);
        g_letterboxKept = 0;
        if ((mask & PAUSE_LETTERBOX) && g_pScreenEffects) {
            // The toggle only flips the letterbox, so its state is read first; flipping one
            // already open would close it.
            const int state = g_pScreenEffects->GetLetterboxState();
            if (state == CScreenEffects::LETTERBOX_CLOSED || state == CScreenEffects::LETTERBOX_CLOSING) {
                g_pScreenEffects->ToggleLetterbox();
            } else {
                g_letterboxKept = 1;
            }
        }
        if (g_pSoundManager) g_pSoundManager->Pause(1);
        s_gamePaused = 1;
    } else if (pause == 0 && s_gamePaused == 1) {
        if (!g_letterboxKept && g_pScreenEffects) {
            const int state = g_pScreenEffects->GetLetterboxState();
            if (state == CScreenEffects::LETTERBOX_OPENING || state == CScreenEffects::LETTERBOX_OPEN) {
                g_pScreenEffects->ToggleLetterbox();
            }
        }
        if (g_pSoundManager) g_pSoundManager->Pause(0);
        if (!(mask & PAUSE_KEEP_GAME_CLOCK)) startClock(g_pGameClock);
        if (!(mask & PAUSE_KEEP_REAL_CLOCK)) startClock(g_pRealClock);
        s_gamePaused = 0;
    } else {
        s_gamePaused = pause;
    }
}

int32_t isGamePaused() { return s_gamePaused; }

float musicIntensityFor() {
    // This environment flag outranks even an alarm.
    if (g_pEnvironment && (g_pEnvironment->GetFlags() & 1)) return 1.0f;
    float intensity = 1.0f;
    const int32_t player = PlayerUnitId();
    if (g_pLevelTable && player >= 0) {
        // The level's own say: a non-zero third word means the player is hunted; the fourth word
        // tells it that his uniform is below the monitor's disguise threshold.
        const int32_t undisguised = DetectionUndisguised(GameLinks().GetHLO(player));
        // The level and the chasers set the same value and do not add up: both together still give
        // 2.5.
        if (AskLevelSighting(player, -1, undisguised, false) != 0) intensity = 2.5f;
        if (CountPlayerChasers() > 0) intensity = 2.5f;
    }
    // Tested last so that an alarm replaces the chase value: chased during an alarm with a target
    // gives 4.5, not 2.5.
    if (DetectionAlarmUp()) intensity = DetectionAlarmHasTarget() ? 4.5f : 3.5f;
    return intensity;
}

void updateMusicIntensity() {
    if (g_scriptMusicMute == 1) return;
    const float intensity = musicIntensityFor();
    if (g_pSoundManager && g_pSoundManager->GetMusicIntensity().Get() != intensity) {
        g_pSoundManager->GetMusicIntensity().Set(intensity);
    }
}
