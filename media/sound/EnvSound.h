// One of the level's ambient sounds from the environment file: placed or everywhere, looping
// or repeating after a random delay, heard from inside its inner distance until the listener
// leaves its outer distance.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

constexpr int kEnvSoundMax = 50;

struct CEnvSound {
    uint8_t enabled = 0;
    uint8_t positional = 0;
    uint32_t sampleId = 0;
    FVEC3 position;
    float innerDistance = 0.0f;
    float outerDistance = 0.0f;
    float volume = 1.0f;
    float currentVolume = 1.0f;
    float fadeRate = 0.0f;  // volume per second; positive fades out
    int32_t minDelay = 0;   // milliseconds
    int32_t maxDelay = 0;   // 0: loops continuously
    uint32_t nextStart = 0; // game milliseconds; 0 = not scheduled
    uint8_t inRange = 0;
};
