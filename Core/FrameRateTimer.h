// Measures the achieved frame rate with exponential smoothing (a quarter of each new frame).
#pragma once

#include <cstdint>

#include "Core/TimeSource.h"

class CFrameRateTimer {
public:
    // Runs on the given source, or on the platform counter when it is null. Without a counter
    // it counts in milliseconds.
    explicit CFrameRateTimer(CTimeSource* source = nullptr);

    // Starts from the expected rate (the engine root passes 30). A rate of 0 or less is ignored.
    void Init(float framesPerSecond);
    // Once per frame.
    void Update();
    // The counter now; a reading of 0 is taken again.
    int64_t ReadCounter();

    float GetFramesPerSecond() const { return m_framesPerSecond; }
    float GetSecondsPerFrame() const { return m_secondsPerFrame; }
    // Ticks per frame after Init, the last frame's length after each update.
    int64_t GetTicks() const { return m_ticks; }

private:
    CTimeSource* m_source;
    float m_frequencyFloat = 0.0f;
    float m_framesPerSecond = 0.0f;
    float m_secondsPerFrame = 0.0f;
    int64_t m_lastCounter = 0;
    int64_t m_ticks = 0;
    int64_t m_frequency = 0;
    bool m_useMilliseconds = false;
};

extern CFrameRateTimer* g_pFrameRateTimer;
