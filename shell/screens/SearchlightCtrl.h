// A searchlight beam of the front-end screens: the searchlight image sweeping a figure of eight
// over the control (drawn whole, clipped only to the picture). Every searchlight shares one sweep, so
// all beams move in step.
#pragma once

#include <cstdint>

#include "Core/VectorUtil.h"
#include "shell/gui/GUICustomCtrl.h"

class CTexturePage;

namespace searchlight_ctrl {
// The beams' sweep angle, and whether it was advanced this frame.
extern float g_sweep;
extern bool g_advanced;
}

class CSearchlightCtrl : public CGUICustomCtrl {
public:
    static constexpr uint32_t kColour = 0xC8C8C8C8u;
    static constexpr float kDegreesPerSecond = 60.0f;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // The image the GUI set-up loads ("SearchlightProjected.bmp"); null draws nothing.
    static void SetImage(CTexturePage* image);
    static float GetSweepAngle() { return searchlight_ctrl::g_sweep; }
    static void ResetSweep() {
        searchlight_ctrl::g_sweep = 0.0f;
        searchlight_ctrl::g_advanced = false;
    }
    // Moves the shared sweep on by the real clock's frame time, once a frame however many
    // searchlights are drawn.
    static void AdvanceSweep();
    // The beam's centre at a sweep angle: the upper loop over the first turn, the lower over the
    // second.
    static FVEC2 BeamCentre(float angle, float x, float y, float width, float height);
};
