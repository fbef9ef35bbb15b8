/*
 * Keeps a fixed array of layers and a count clamped to 0 through 8; lowering the count hides
 * layers without clearing their values.
 */
#include "world/FogControllerStandIn.h"

#include <algorithm>

namespace fogcontrollerstandin {
FogLayerValues g_layers[kFogLayersMost];
int32_t g_count = 0;
}  // namespace fogcontrollerstandin

int32_t FogLayerCount() { return fogcontrollerstandin::g_count; }

void SetFogLayerCount(int32_t count) { fogcontrollerstandin::g_count = std::clamp(count, 0, kFogLayersMost); }

FogLayerValues* GetFogLayer(int32_t layer) {
    return layer >= 0 && layer < fogcontrollerstandin::g_count ? &fogcontrollerstandin::g_layers[layer] : nullptr;
}
