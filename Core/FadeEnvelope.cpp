#include "Core/FadeEnvelope.h"

float EaseCurve(float x, float a, float b)
{
    float sum = a + b;
    if (x == 0.0f || x == 1.0f || sum == 0.0f) return x;
    if (sum > 1.0f) {
        float k = 1.0f / sum;
        a *= k;
        b *= k;
    }
    float r = 1.0f / (2.0f - a - b);
    // The phase tests also require a non-zero phase, so that an x outside [0, 1] cannot divide
    // by a phase of zero length; it then takes the constant-speed line instead.
    if (x < a && a > 0.0f) return x * x * (r / a);
    if (x < 1.0f - b || !(b > 0.0f)) return r * (2.0f * x - a);
    float y = 1.0f - x;
    return 1.0f - y * y * (r / b);
}

float CFadeEnvelope::GetValue(float t) const
{
    if (!(t >= 0.0f)) t = 0.0f;  // NaN included
    if (t > 1.0f) t = 1.0f;
    if (t < m_fadeInEnd) return EaseCurve(t / m_fadeInEnd, m_fadeInAcceleration, m_fadeInDeceleration);
    if (t <= m_fadeOutStart) return 1.0f;
    return EaseCurve((1.0f - t) / (1.0f - m_fadeOutStart), m_fadeOutAcceleration, m_fadeOutDeceleration);
}
