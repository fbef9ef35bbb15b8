// One slot of the world's particle ring. Callers get a particle from
// CParticleManager::AddParticle already set up from its kind's row and adjust it through the
// setters or by writing its flags and vectors directly.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
struct _PARTICLEKIND;

class CParticle {
public:
    enum : uint32_t {
        FLAG_LOCKED = 0x1,
        FLAG_BALLISTIC = 0x2,
        FLAG_TIMED = 0x4,
        FLAG_ANIMATED = 0x8,
        FLAG_LOOPING = 0x10,
        FLAG_MOVING = 0x20,
        FLAG_TURNING = 0x40,
        FLAG_KEEP_STATE = 0x80,
        FLAG_RANDOM_ANGLE = 0x100,
        FLAG_SPINNING = 0x200,
        FLAG_FIXED_MATRIX = 0x400,
        FLAG_LIT = 0x800,
        FLAG_COLOUR_SET = 0x2000,
        FLAG_SIZED = 0x4000,
        FLAG_FADING = 0x8000,
        FLAG_DECELERATING = 0x10000,
        FLAG_GROWING = 0x20000,
        FLAG_WANDERING = 0x40000,
        FLAG_NIGHT_GLOW = 0x100000,
        FLAG_FLAME_CHILD = 0x200000,
        FLAG_DISTANCE_FADE = 0x400000,
        FLAG_NIGHT_ONLY = 0x800000,
        FLAG_SLOW_ANIMATION = 0x1000000,
        FLAG_ALT_BLEND = 0x2000000,
        FLAG_ORIENTED = 0x4000000,
        FLAG_DRAWN = 0x8000000,
        DRAW_KIND_SHIFT = 28,
        DRAW_KIND_MASK = 0x30000000,
        STATE_SHIFT = 30,
        STATE_MASK = 0xC0000000,
        STATE_LIVE = 0,
        STATE_FREE = 1,
        STATE_DYING = 2,
        // What survives a slot being freed or set up again.
        KEPT_ON_FREE = DRAW_KIND_MASK | FLAG_DRAWN,
        ROW_FLAGS_MASK = 0x07FFFFFF,
    };

    uint32_t State() const { return flags >> STATE_SHIFT; }
    void SetState(uint32_t state) { flags = (flags & ~STATE_MASK) | (state << STATE_SHIFT); }
    uint32_t DrawKind() const { return (flags & DRAW_KIND_MASK) >> DRAW_KIND_SHIFT; }
    bool IsLive() const { return State() == STATE_LIVE; }

    // Sizes are multiplied by the ring's size factor; a size other than 100 marks a scaled model.
    void SetSize(float v);
    void SetEndSize(float v);
    // Lifetime in ms (timed when above 0); SetLifetime also restarts the age.
    void SetLifetime(uint32_t ms);
    void SetDuration(uint32_t ms);
    void ComputeGrowthRate();
    void SetColour(float red, float green, float blue, float alpha);
    // Returns the alpha byte.
    uint32_t SetPackedColour(uint32_t argb);
    void Kill() { SetState(STATE_DYING); }
    // Free lowers the ring's live count; Clear leaves it alone.
    void Free();
    void Clear();
    void InitFromKind(const _PARTICLEKIND& row);

    // Sprite state; a model particle uses the matrix instead.
    float angle = 0.0f;
    float spin = 0.0f;
    float frame = 0.0f;
    int32_t animationRate = 0;
    int32_t frameCount = 0;
    _MATRIX matrix;

    FVEC3 position;
    FVEC3 previousPosition;
    FVEC3 direction;
    FVEC3 orientation;
    FVEC3 orientationRate;
    float speed = 1.0f;
    float deceleration = 1.0f;
    float size = 0.0f;
    float endSize = 0.0f;
    float growthRate = 0.0f;
    float spareFloat = 0.0f;
    float fadeFactor = 0.0f;
    float alpha = 0.0f;
    uint32_t birthTime = 0;
    uint32_t lifetime = 0;
    uint32_t spareWord = 0;
    uint32_t colour = 0;
    uint8_t kind = 0;
    uint8_t emitterIndex = 255;
    uint32_t flags = static_cast<uint32_t>(STATE_FREE) << STATE_SHIFT;
    CEnvObject* model = nullptr;
    CEnvInstance* lightInstance = nullptr;
    uint32_t spareLink = 0;
};
