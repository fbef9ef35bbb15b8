// The HUD compass: a needle that follows local player 0's heading and swings past it when the
// player stops turning, and quadrants that light up (red or yellow, fading over 3 seconds) on
// the side the player was last hit from, with a rumble of the game pad.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CHLO;

namespace compass_ctrl {
// The game time each quadrant was last hit from (0 for none).
extern uint32_t g_hitTimes[4];
}

class CCompassCtrl : public CGUIPictureCtrl {
public:
    static constexpr float kSwingAmplitude = 60.0f;
    static constexpr uint32_t kSwingMs = 1500;
    static constexpr uint32_t kHitShowMs = 3000;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // Every field, the hit times of the four quadrants included, back to 0.
    void ResetCompass();

    // The quadrant (0 front, 1 right, 2 behind, 3 left of the world's axes) of a heading.
    static int HitQuadrant(float heading);
    static uint32_t GetHitTime(int quadrant) {
        return quadrant >= 0 && quadrant < 4 ? compass_ctrl::g_hitTimes[quadrant] : 0;
    }
    float GetSwingOffset() const { return m_swingOffset; }
    float GetAmplitude() const { return m_amplitude; }

private:
    void TrackTurn(float heading, uint32_t now);
    void Swing(uint32_t now);
    void TakeHit(CHLO* unit, uint32_t now);
    // Draws the lit quadrants; false when none is lit.
    bool DrawHits(const CHLO* unit, float centreX, float centreY, float radius, float needle, uint32_t now);
    static void Rumble(int32_t state);

    float m_amplitude = 0.0f;
    float m_initialAmplitude = 0.0f;
    uint32_t m_swingStart = 0;
    int32_t m_turning = 0;
    int32_t m_turnDirection = 0;
    float m_lastHeading = 0.0f;
    float m_swingOffset = 0.0f;
    int32_t m_hitIndicator = 0;
};
