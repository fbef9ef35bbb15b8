// The game's pause switch, the outcome timer that pauses the game after a mission's end, the
// frame-step mode and the interactive music's intensity rule.
#pragma once

#include <cstdint>

// Mask bits of setGamePaused.
enum GamePauseMask : int32_t {
    PAUSE_KEEP_GAME_CLOCK = 1,
    PAUSE_KEEP_REAL_CLOCK = 2,
    PAUSE_LETTERBOX = 4,
};

constexpr uint32_t kOutcomeTimerNone = 0xFFFFFFFFu;

// Game-clock time at which the game pauses after a mission's end; kOutcomeTimerNone when none.
extern uint32_t g_outcomeTimer;
// While set, the world advances one frame per press of the space key.
extern int32_t g_frameStep;
// The script layer's sound mute: while 1 the music intensity is left alone.
extern int32_t g_scriptMusicMute;
// Set by a pause that found the letterbox opening or open, so the resume leaves it.
extern int32_t g_letterboxKept;

// Pausing stops the clocks the mask does not keep and pauses the sound; resuming undoes it. A
// call that does not change the state only stores the flag. Nothing without a game clock.
void setGamePaused(int32_t pause, int32_t mask);
int32_t isGamePaused();

// What the level, the chasers and the detection monitor make of the music: 1.0 calm, 2.5 chased
// or told by the level, 3.5 alarm, 4.5 alarm with a target.
float musicIntensityFor();
void updateMusicIntensity();
