/*
 * Smooths the frame rate from the tick difference between successive Update calls. The constructor
 * fixes the tick unit, Init sets the starting rate, and Update then blends in each measured frame.
 */
#include "Core/FrameRateTimer.h"

CFrameRateTimer* g_pFrameRateTimer = nullptr;

namespace {

// A source that keeps reading 0 is taken at its word after this many tries rather than hanging.
constexpr int kZeroReadingRetries = 1000;

}  // namespace

CFrameRateTimer::CFrameRateTimer(CTimeSource* source) : m_source(source ? source : &SystemTimeSource())
{
    m_frequency = m_source->Frequency();
    if (m_frequency <= 0) {
        m_useMilliseconds = true;
        m_frequency = 1000;
    }
    m_frequencyFloat = static_cast<float>(m_frequency);
    m_lastCounter = ReadCounter();
}

int64_t CFrameRateTimer::ReadCounter()
{
    int64_t now = 0;
    for (int attempt = 0; attempt < kZeroReadingRetries && now == 0; ++attempt) {
        now = m_useMilliseconds ? static_cast<int64_t>(m_source->ReadMilliseconds()) : m_source->ReadCounter();
    }
    return now;
}

void CFrameRateTimer::Init(float framesPerSecond)
{
    // Written as a negated test so that NaN is rejected too.
    if (!(framesPerSecond > 0.0f)) return;
    m_framesPerSecond = framesPerSecond;
    m_secondsPerFrame = 1.0f / framesPerSecond;
    // The rate is cut to a whole number, at least 1 to avoid dividing by zero: 1000 ticks a second
    // at 30 frames give 33.
    uint64_t wholeRate = static_cast<uint64_t>(framesPerSecond);
    if (wholeRate == 0) wholeRate = 1;
    m_ticks = static_cast<int64_t>(static_cast<uint64_t>(m_frequency) / wholeRate);
    m_lastCounter = ReadCounter();
}

void CFrameRateTimer::Update()
{
    int64_t now = ReadCounter();
    // No time has passed, and going on would divide by zero.
    if (now == m_lastCounter) return;
    int64_t ticks = now - m_lastCounter;
    // The millisecond counter wraps at 2^32; the difference is still right modulo that.
    if (m_useMilliseconds) ticks = static_cast<uint32_t>(ticks);
    m_ticks = ticks;
    m_lastCounter = now;
    // At 1000 ticks a second, a 50-tick frame after a rate of 30 gives 0.25 * 20 + 0.75 * 30 =
    // 27.5.
    m_framesPerSecond = 0.25f * (m_frequencyFloat / static_cast<float>(ticks)) + 0.75f * m_framesPerSecond;
    if (!(m_framesPerSecond >= 1.0f)) m_framesPerSecond = 1.0f;
    m_secondsPerFrame = 1.0f / m_framesPerSecond;
}
