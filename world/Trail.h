// One ribbon of the trail pool: a ring of the last positions of a moving point, drawn fading
// from its tail to its head. Owners get one from CTrailManager::AddTrail, feed it points while it
// flies and end it; the manager fades an ended trail and frees it.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CTrail {
public:
    enum : uint8_t {
        STATE_MASK = 0x3,
        STATE_NONE = 0,
        STATE_LIVE = 1,
        STATE_ENDING = 2,
        STATE_FREE = 3,
        FLAG_EVERY_OTHER_FRAME = 0x4,
        FLAG_LONG = 0x8,
        FLAG_RANDOM_LENGTH = 0x10,
        FLAG_BRIGHT = 0x20,
        FLAG_LIT = 0x40,
        FLAG_DRAW_BIT1 = 0x80,
    };
    static constexpr int kMaxPoints = 64;
    static constexpr float kBoundsStart = 4294967296.0f;

    uint8_t State() const { return flags & STATE_MASK; }
    void SetState(uint8_t state) { flags = static_cast<uint8_t>((flags & ~STATE_MASK) | (state & STATE_MASK)); }
    bool IsFree() const { return State() == STATE_FREE; }

    // Appends a point; the oldest is overwritten once the ring is full. No second point in the
    // millisecond of the start, and none on odd frames with FLAG_EVERY_OTHER_FRAME.
    void AddPoint(const FVEC3& point);
    // Starts the fade (nothing when already ending).
    void End();
    // Whether the fade has passed the newest point (head + count - 1).
    bool IsFadedOut() const { return static_cast<int>(fadeIndex) >= static_cast<int>(head) + count - 1; }

    uint8_t flags = STATE_FREE;
    FVEC3 points[kMaxPoints];
    uint8_t count = 0;
    uint8_t length = 0;
    // Running indices: the ring slot of running index i is i modulo the length. The head is kept
    // below the length, so head + count stays below 128 and the fade always reaches it.
    uint8_t fadeIndex = 0;
    uint8_t head = 0;
    uint32_t nextFadeTime = 0;
    float bounds[6] = {};
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
    float width = 0.0f;
    uint32_t creationTime = 0;
};
