#include "Core/Clock.h"

#include "platform/os/Os.h"

CClock* g_pGameClock = nullptr;
CClock* g_pRealClock = nullptr;

CClock::CClock(CTimeSource* source) : m_source(source ? source : &SystemTimeSource())
{
    m_frequency = m_source->Frequency();
    // The clocks divide by the frequency at every step; a source without one gets the
    // platform's fixed rate rather than a division by zero.
    if (m_frequency <= 0) m_frequency = plat::kPerformanceFrequency;
    m_running = 1;
    Reset();
}

void CClock::Reset()
{
    m_start = m_source->ReadCounter();
    m_lastCounter = 0;
    m_lastElapsed = 0;
    m_accumulatedTicks = 0;
    m_totalMs = 0;
    m_frameCounter = 0;
    m_frameTicks = m_frequency / 60;
    m_frameTime = 1.0f / 60.0f;
    m_timeScale = 1.0f;
    m_savedFrameTicks = m_frameTicks;
    m_savedFrameTime = m_frameTime;
}

void CClock::Tick(uint32_t /*minimumFrameMs*/)
{
    int64_t now = m_source->ReadCounter();
    if (now <= m_lastCounter) {
        ++m_frameCounter;
        return;
    }
    Advance(now);
}

void CClock::Advance(int64_t counter)
{
    m_lastCounter = counter;
    int64_t elapsed = counter - m_start;
    int64_t rawTicks = elapsed - m_lastElapsed;

    if (m_running) {
        double scaled = static_cast<double>(rawTicks) * m_timeScale;
        // A frame never counts more than half a second. Time never runs backwards either: a
        // counter behind the last step or a negative or NaN scale adds nothing.
        double cap = static_cast<double>(m_frequency / 2);
        if (!(scaled > 0.0)) scaled = 0.0;
        if (scaled > cap) scaled = cap;
        m_frameTicks = static_cast<int64_t>(scaled);
        m_accumulatedTicks += m_frameTicks;
    } else {
        m_frameTicks = 0;
    }

    m_frameMs = static_cast<float>(TicksToMilliseconds(m_frameTicks));
    m_totalMs = static_cast<uint32_t>(TicksToMilliseconds(m_accumulatedTicks));
    m_lastElapsed = elapsed;
    m_frameTime = static_cast<float>(m_frameTicks) / static_cast<float>(m_frequency);
    ++m_frameCounter;
}

void CClock::Wait(uint32_t milliseconds)
{
    // A stepped counter moves only between frames: there is nothing to wait for.
    if (m_source->IsStepped()) return;
    int64_t until = m_source->ReadCounter() + static_cast<int64_t>(milliseconds) * m_frequency / 1000;
    while (m_source->ReadCounter() < until) m_source->Yield();
}

void CClock::SetRunning(int running)
{
    if (!running) {
        m_savedFrameTime = m_frameTime;
        m_savedFrameTicks = m_frameTicks;
        m_running = 0;
    } else {
        m_frameTime = m_savedFrameTime;
        m_frameTicks = m_savedFrameTicks;
        m_running = 1;
    }
}

void CClock::SetAccumulatedTicks(int64_t ticks)
{
    m_accumulatedTicks = ticks;
    m_totalMs = static_cast<uint32_t>(TicksToMilliseconds(m_accumulatedTicks));
}

int64_t CClock::TicksToMilliseconds(int64_t ticks) const
{
    // ticks x 1000 / frequency without forming ticks x 1000, which a long-running clock (or a
    // clock time read from a save) would carry past 64 bits; the result is the same.
    return ticks / m_frequency * 1000 + ticks % m_frequency * 1000 / m_frequency;
}

uint32_t CClock::GetPhase(uint32_t period, uint32_t range) const
{
    if (period == 0) return 0;
    return range * (m_totalMs % period) / period;
}
