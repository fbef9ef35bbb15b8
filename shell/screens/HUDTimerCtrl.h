// The HUD countdown: a red disc that empties over the timer's duration of game time, with a
// looping tick and the tick's marker control shown while it runs. Script functions and the
// in-game screen start and stop it.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CHUDTimerCtrl : public CGUIPictureCtrl {
public:
    static constexpr uint32_t kDiscColour = 0x66FF0000u;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // Starts a countdown of the duration; 0 stops it.
    void Start(uint32_t durationMs);
    // Goes on with a countdown started at the given game time (a loaded one); one whose time has
    // run out, or a duration of 0, stops it.
    void Resume(uint32_t durationMs, uint32_t startMs);

    uint32_t GetStartTime() const { return m_start; }
    uint32_t GetDuration() const { return m_duration; }
    float GetRemainingAngle() const { return m_remainingAngle; }
    int32_t IsRunning() const { return m_running; }
    // The disc's segments for the angle left: one and one more for every 20 degrees.
    static int DiscSegments(float angle) { return 1 + static_cast<int>(angle / 20.0f); }

private:
    uint32_t m_start = 0;
    uint32_t m_duration = 0;
    float m_remainingAngle = 0.0f;
    int32_t m_running = 0;
};

// The in-game screen's tick: a looping interface sound and the visibility of its marker control.
struct HUDTickState {
    int32_t ticking = 0;
    uint32_t emitter = 0;   // 0 when no looping sound slot was free
};
extern HUDTickState g_hudTick;
constexpr uint32_t kHUDTickMarkerId = 0xD0D139B7u;
constexpr int kHUDTickSound = 2499;
void StartHUDTicking();
void StopHUDTicking();
