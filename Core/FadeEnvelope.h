// Maps a normalised time t in [0, 1] to a weight that rises with an eased start and end, holds
// at 1 and falls back with its own easing. Key animations carry one each; their files store the
// six values in the order of the getters below.
#pragma once

// The ease-in/ease-out profile of a motion that accelerates for the fraction a of the time,
// runs at constant speed, and decelerates for the fraction b, scaled to cover 1 in the time 1.
// Fractions that add up to more than 1 are scaled down to fill the range.
float EaseCurve(float x, float a, float b);

class CFadeEnvelope {
public:
    CFadeEnvelope() = default;

    void SetFadeInEnd(float value) { m_fadeInEnd = value; }
    void SetFadeOutStart(float value) { m_fadeOutStart = value; }
    void SetFadeInEase(float acceleration, float deceleration)
    {
        m_fadeInAcceleration = acceleration;
        m_fadeInDeceleration = deceleration;
    }
    void SetFadeOutEase(float acceleration, float deceleration)
    {
        m_fadeOutAcceleration = acceleration;
        m_fadeOutDeceleration = deceleration;
    }

    float GetFadeInEnd() const { return m_fadeInEnd; }
    float GetFadeOutStart() const { return m_fadeOutStart; }
    float GetFadeInAcceleration() const { return m_fadeInAcceleration; }
    float GetFadeInDeceleration() const { return m_fadeInDeceleration; }
    float GetFadeOutAcceleration() const { return m_fadeOutAcceleration; }
    float GetFadeOutDeceleration() const { return m_fadeOutDeceleration; }

    // The weight at t (clamped into [0, 1]).
    float GetValue(float t) const;

private:
    float m_fadeInEnd = 0.4f;
    float m_fadeOutStart = 0.6f;
    float m_fadeInAcceleration = 0.3f;
    float m_fadeInDeceleration = 0.3f;
    float m_fadeOutAcceleration = 0.3f;
    float m_fadeOutDeceleration = 0.3f;
};
