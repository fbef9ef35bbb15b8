// The noises guards hear: a unit that runs, shoots or falls, a blast, or the AI posts a noise
// with a position, a reach and a duration; every frame the manager retires old noises and
// spreads the live ones, and each unit asks during its own update whether it hears one. The
// noises live in a small ring taken from the global heap when a level loads, where a louder kind
// is never pushed out by a quieter one. Before the ring exists every call does nothing.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;
class CLinearBuffer;

constexpr int32_t NOISE_LIVE = 99;
constexpr int32_t NOISE_FREE = 100;
// Blasts: stored even when every record is live with a louder kind.
constexpr int32_t NOISE_KIND_BLAST = 3;

struct NoiseEvent {
    FVEC3 position{};
    int32_t state = NOISE_FREE;
    uint32_t valueA = 0;       // the caller's first word, kept for the listeners
    uint32_t startTime = 0;    // game-clock milliseconds
    uint32_t duration = 0;     // milliseconds
    float radius = 0.0f;       // the noise's reach
    float spread = 0.0f;       // how far it has travelled: 0 when posted, growing to radius
    int32_t forced = 0;        // the caller's last word
    CHLO* source = nullptr;    // the game object that made the noise (opaque here)
    int32_t kind = 0;          // rank: a larger kind outranks a smaller one
};

struct NoiseEventRequest {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t valueA = 0;
    uint32_t duration = 0;
    float radius = 0.0f;
    CHLO* source = nullptr;
    int32_t kind = 0;
    int32_t forced = 0;
};

class CNoiseEventManager {
public:
    explicit CNoiseEventManager(uint32_t capacity) : m_capacity(capacity) {}
    CNoiseEventManager(const CNoiseEventManager&) = delete;
    CNoiseEventManager& operator=(const CNoiseEventManager&) = delete;

    // Takes the ring from the buffer (4-aligned) and clears it: 1 when the ring exists.
    int Create(CLinearBuffer* buffer);
    // Every record free (its forced word 0), the search back at 0.
    void Clear();
    // Forgets the ring (its memory goes back with the level's buffer).
    void Release()
    {
        m_events = nullptr;
        m_live = 0;
    }
    // 1 when the noise was stored; 0 when every record is live with a larger kind (unless the
    // noise is a blast), or before the ring exists.
    int AddEvent(const NoiseEventRequest& request);
    // Retires noises whose duration has passed and spreads the live ones (once per frame).
    void Update();
    // Hands the unit at most one noise: the first in ring order that is live, not its own, that
    // it accepts, and that reaches it (radius x its hearing factor beyond its distance).
    void NotifyListener(CHLO* unit);

    bool HasRing() const { return m_events != nullptr; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetNext() const { return m_next; }
    // The live records in the ring.
    uint32_t GetLiveCount() const { return m_live; }
    const NoiseEvent* GetEvent(uint32_t index) const {
        return m_events != nullptr && index < m_capacity ? &m_events[index] : nullptr;
    }

private:
    NoiseEvent* m_events = nullptr;
    uint32_t m_next = 0;
    uint32_t m_capacity = 0;
    // Kept with every change of a record's state: a listener's walk ends after the last live one,
    // and with none live it reads no record (the ring's records span many lines).
    uint32_t m_live = 0;
};

// The program's noise-event manager (made by the game initialiser); null before.
extern CNoiseEventManager* g_pNoiseEventManager;
