/*
 * Steps a caller's colour in place at a fixed rate per channel until time runs out. Only its
 * address is kept, so the colour must outlive the fade.
 */
#include "render/ColourFader.h"

void CColourFader::Start(const CColour& target, CColour* colour, float seconds)
{
    if (colour == nullptr) return;
    if (seconds <= 0.0f) {
        *colour = target;
        return;
    }
    m_colour = colour;
    m_target = target;
    m_timeLeft = seconds;
    // From 0.2 to 1.0 over 2 seconds gives 0.4 per second.
    m_perSecond.red = (target.red - colour->red) / seconds;
    m_perSecond.green = (target.green - colour->green) / seconds;
    m_perSecond.blue = (target.blue - colour->blue) / seconds;
    m_perSecond.alpha = (target.alpha - colour->alpha) / seconds;
}

int CColourFader::Update(float elapsedSeconds)
{
    if (m_colour == nullptr) return 1;
    m_timeLeft -= elapsedSeconds;
    if (m_timeLeft <= 0.0f) {
        *m_colour = m_target;
        // The finishing call still returns 0; the next one returns 1.
        m_colour = nullptr;
    } else {
        m_colour->red += m_perSecond.red * elapsedSeconds;
        m_colour->green += m_perSecond.green * elapsedSeconds;
        m_colour->blue += m_perSecond.blue * elapsedSeconds;
        m_colour->alpha += m_perSecond.alpha * elapsedSeconds;
    }
    return 0;
}
