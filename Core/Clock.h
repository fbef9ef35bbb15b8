// The frame clocks. The game clock scales, pauses and caps its steps, and all game logic reads
// its time; the real clock follows wall time for loading screens, interface fades and waits.
// All arithmetic is in 64-bit counter ticks; the float and millisecond readings are derived once
// per step.
#pragma once

#include <cstdint>

#include "Core/TimeSource.h"

// The counter now (the platform's performance counter).

// A time in milliseconds held as a float (from a script, a movie or a level file) as the whole
// milliseconds of a game-clock word: the fraction dropped, 0 below 1 ms or for no number, and
// the word's largest value for anything longer, so a very long effect stays long.
inline uint32_t WholeMilliseconds(float ms)
{
    constexpr float kFirstTooLong = 4294967296.0f;  // 2^32
    if (!(ms > 0.0f)) return 0;
    return ms < kFirstTooLong ? static_cast<uint32_t>(ms) : 0xFFFFFFFFu;
}

class CClock {
public:
    // Runs on the given source, or on the platform counter when it is null. The source must
    // outlive the clock.
    explicit CClock(CTimeSource* source = nullptr);

    // Back to zero time, a 1/60 s frame and a time scale of 1.
    void Reset();
    // The per-frame step: advances to the counter now, or only counts the frame when the counter
    // has not moved. The minimum frame time is accepted for the callers' sake but never holds a
    // frame back: the game expects every tick to reach the current counter.
    void Tick(uint32_t minimumFrameMs = 0);
    // One step to the given counter value.
    void Advance(int64_t counter);
    // A fixed step of the given length from the last step (the fixed-step development mode).
    void AdvanceMs(uint32_t milliseconds) {
        // From the counter of the last step; right after a reset that is the start itself (the
        // last counter is 0 then, which would step to a point long before the start).
        Advance(m_start + m_lastElapsed + static_cast<int64_t>(milliseconds) * m_frequency / 1000);
    }
    // Busy-waits (yielding between readings) until the counter has moved on by the time.
    void Wait(uint32_t milliseconds);

    // 0 stops the clock (steps add no time and report a frame time of 0); 1 restarts it with
    // the frame readings from before the stop.
    void SetRunning(int running);
    void SetTimeScale(float scale) { m_timeScale = scale; }
    float GetTimeScale() const { return m_timeScale; }

    // This frame's scaled length in seconds.
    float GetFrameTime() const { return m_frameTime; }
    // This frame's scaled length in whole milliseconds.
    float GetFrameMs() const { return m_frameMs; }
    // Scaled time since the reset, in milliseconds (wraps at 2^32): the game's "now".
    uint32_t GetMilliseconds() const { return m_totalMs; }
    int IsRunning() const { return m_running; }
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    int64_t GetFrequency() const { return m_frequency; }
    int64_t GetFrameTicks() const { return m_frameTicks; }

    // The sum of all scaled steps since the reset: the value a save file keeps. Restoring it
    // also brings the millisecond reading up to date.
    int64_t GetAccumulatedTicks() const { return m_accumulatedTicks; }
    void SetAccumulatedTicks(int64_t ticks);

    // range x (milliseconds mod period) / period in unsigned 32-bit arithmetic; 0 for a period of 0.
    uint32_t GetPhase(uint32_t period, uint32_t range) const;
    // A fraction in [0, 1) that repeats every period milliseconds.
    float GetCycle(uint32_t period) const { return static_cast<float>(GetPhase(period, 1000)) * 0.001f; }

private:
    int64_t TicksToMilliseconds(int64_t ticks) const;

    CTimeSource* m_source;
    float m_frameMs = 0.0f;
    uint32_t m_totalMs = 0;
    int m_running = 1;
    int64_t m_frequency = 0;
    int64_t m_start = 0;
    int64_t m_lastElapsed = 0;
    int64_t m_accumulatedTicks = 0;
    int64_t m_frameTicks = 0;
    float m_timeScale = 1.0f;
    float m_frameTime = 0.0f;
    uint32_t m_frameCounter = 0;
    float m_savedFrameTime = 0.0f;
    int64_t m_savedFrameTicks = 0;
    int64_t m_lastCounter = 0;
};

// The engine root creates both clocks at start-up and frees them at shut-down; null before.
extern CClock* g_pGameClock;
extern CClock* g_pRealClock;

// The game clock's frame time and milliseconds, 0 while there is no game clock.
inline float GameFrameTime() { return g_pGameClock ? g_pGameClock->GetFrameTime() : 0.0f; }
inline uint32_t GameMilliseconds() { return g_pGameClock ? g_pGameClock->GetMilliseconds() : 0; }
