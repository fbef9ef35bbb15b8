// One surface-property record: what every polygon of the world names by its surface number.
#pragma once

#include <cstdint>

#include "render/SurfaceDebris.h"

struct _SURFACEPROP {
    enum : uint32_t {
        FLAG_DEBRIS = 0x400,       // the record describes debris
        FLAG_USED_BY_TREE = 0x8000, // a loaded world tree has a polygon of this surface
    };
    static constexpr int kSoundBankSize = 36;

    uint32_t words[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t flags = 0;
    int32_t intValue = 1;
    float floatValue = 0.5f;
    uint32_t derivedFlags = 0;
    CSurfaceDebris debris;
    char soundBank[kSoundBankSize] = {};
    void* soundBankHandle = nullptr;
    int32_t values[10] = {};
};
