// The per-pixel (dot3 bump) lighting of a mesh draw in shader mode 28: from the current object
// light selection it picks the brightest light for the pixel shader, chooses the
// light-combination vertex shader for the kinds of the lights, and fills the constant
// registers both shaders read. The render device runs it from PrepareDraw.
#pragma once

#include <cstdint>

class CLights;
class CRenderDevice;

// The lights of one draw as the set-up orders them.
struct Dot3Lights {
    int count = 0;                                       // lights listed (0: nothing to set up)
    uint8_t byPosition[5] = {255, 255, 255, 255, 255};   // the brightest first, then slot 4 down
    uint8_t byGroup[5] = {255, 255, 255, 255, 255};      // register groups: the brightest, then
                                                         // directional, spot and point lights
    char letters[6] = {};                                // the shader's letters, by group
    float fade = 1.0f;  // how far the bumps show: 1 with one light, 0 when two are equally bright
};

// Ranks the lights of a selection (five ids and weights; the strongest in slot 4, empty slots,
// 255, at the low end) by diffuse brightness times weight. Returns the number of lights listed.
int ChooseDot3Lights(const uint8_t* ids, const float* weights, const CLights& lights, Dot3Lights& out);

// The set-up itself (CRenderDevice::SetDot3Setup). Without the shaders it needs, a created
// handle for them or the gloss normalisation page, it binds nothing and the draw goes ahead with
// the fixed stages.
void SetupDot3Draw(CRenderDevice& device);
