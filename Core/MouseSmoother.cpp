/*
 * Keeps only the latest mouse sample and returns its movement divided by the frame's length.
 */
#include "Core/MouseSmoother.h"

CMouseSmoother g_MouseSmoother;

void CMouseSmoother::Reset()
{
    m_count = 0;
    m_current = 0;
    m_samples[0] = Sample{0.0f, 0.0f, 2.0f};
}

void CMouseSmoother::AddSample(float dx, float dy, float frameTime)
{
    m_samples[m_current] = Sample{dx, dy, frameTime * m_rate};
    if (m_count < kCapacity) ++m_count;
}

void CMouseSmoother::GetSmoothed(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    const Sample& sample = m_samples[m_current];
    if (!(sample.weight > 0.0f)) return;
    // At 1/60 s the weight is 0.5, so a dx of 3 gives 2 * 3 / 0.5 = 12.
    x = m_scale * sample.dx / sample.weight;
    y = m_scale * sample.dy / sample.weight;
}
