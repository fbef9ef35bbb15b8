// Fades a colour owned by someone else towards a target over a time.
#pragma once

#include "render/Colour.h"

class CColourFader {
public:
    // With seconds <= 0 the colour takes the target at once and the fader is left as it was.
    void Start(const CColour& target, CColour* colour, float seconds);
    // 1 when idle, else 0.
    int Update(float elapsedSeconds);
    bool IsIdle() const { return m_colour == nullptr; }

private:
    CColour* m_colour = nullptr;
    CColour m_target;
    CColour m_perSecond;
    float m_timeLeft = 0.0f;
};
