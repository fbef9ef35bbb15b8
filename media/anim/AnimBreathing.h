// The breathing record of an animated instance: a phase in degrees that advances while the
// instance's skin is drawn; the owning unit's callback turns it into chest motion.
#pragma once

#include <cstdint>

class CEnvObject;

using AnimBreathingCallback = void (*)(uint32_t user, float phase);

struct CAnimBreathing {
    // Advances the phase by the frame time at the rate, wraps it once at 180 + rest, and calls
    // the callback.
    void Step(float frameTime);

    CEnvObject* node = nullptr;  // "BIP01 RIBCAGE CONNECTOR", or null
    float phase = 0.0f;          // degrees
    float rate = 100.0f;         // degrees per second
    float rest = 10.0f;          // degrees
    AnimBreathingCallback callback = nullptr;
    uint32_t user = 0;
};
