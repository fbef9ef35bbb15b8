// Stand-in for the environment's fog controller until it is built: its layers, six values each
// (three, then three more). It has no layers unless a test gives it some, so a level's layer is
// ignored; nothing reads the values yet.
#pragma once

#include <cstdint>

struct FogLayerValues {
    float first[3] = {};
    float second[3] = {};
};

// The number of layers (0 unless a test sets it; at most kFogLayersMost).
constexpr int32_t kFogLayersMost = 8;
int32_t FogLayerCount();
void SetFogLayerCount(int32_t count);
// The layer at an index below the count, or null.
FogLayerValues* GetFogLayer(int32_t layer);
