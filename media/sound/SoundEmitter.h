// A looping sound that a game object keeps (a vehicle's engine): started, moved, re-pitched and
// released by its owner through a handle, heard while within its audible distance.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CWaveDataSource;

constexpr int kSoundEmitterMax = 30;
constexpr uint8_t kEmitterInUse = 0x1;
constexpr uint8_t kEmitterReleaseRequested = 0x2;

// Handles are the slot plus one in the low 16 bits and the slot's generation above, so that a
// handle kept after its emitter was released and the slot reused is known as stale. 0 is none.
using SoundEmitterHandle = uint32_t;

struct CSoundEmitter {
    uint8_t hasPosition = 0;
    CWaveDataSource* source = nullptr;
    int voice = -1;
    FVEC3 position;
    float pitch = 1.0f;
    float range = 0.0f;
    float audibleDistance = 0.0f;
    uint8_t flags = 0;
    uint16_t generation = 0;
};
