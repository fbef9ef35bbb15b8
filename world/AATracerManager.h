// The level's anti-aircraft guns: positions from the ".env" tracer section, each firing bursts of
// tracer rounds into the sky with a slowly wandering aim. The rounds are ordinary projectiles
// with trails; they hit nothing and fade after two seconds. The guns are not saved.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CAATracer {
public:
    static constexpr float kAimLimit = 50000.0f;
    static constexpr float kDriftLimit = 40000.0f;
    static constexpr float kDriftStep = 20000.0f;
    static constexpr float kRoundSpeed = 3000.0f;
    static constexpr uint32_t kRoundLifeMs = 2000;
    static constexpr float kRoundTrailWidth = 25.0f;
    static constexpr float kBurstSpacing = 0.4f;

    // Reads the gun's position and draws its start state. Always 1.
    int Init(const char** cursor);
    // One frame of dt seconds: the aim wanders, and a round goes up once the countdown has
    // passed below 0 (a full projectile pool skips the round, not the burst).
    void Update(float dt);

    float countdown = 0.0f;
    int32_t shotsLeft = 0;
    FVEC3 position;
    FVEC3 aimOffset;
    FVEC3 aimDrift;
};

class CAATracerManager {
public:
    CAATracerManager() = default;
    ~CAATracerManager();
    CAATracerManager(const CAATracerManager&) = delete;
    CAATracerManager& operator=(const CAATracerManager&) = delete;

    // Reads the section (keyword, count, positions); reads nothing at or past end. 1.
    int Read(const char** cursor, const char* end, int32_t version);
    void Purge();
    // Every gun in order with the game clock's frame time; the frame renderer calls it after
    // the viewports while the game clock runs.
    void Update();

    int32_t GetCount() const { return m_count; }
    const CAATracer* GetTracer(int32_t index) const
    {
        return index >= 0 && index < m_count ? &m_tracers[index] : nullptr;
    }

private:
    CAATracer* m_tracers = nullptr;
    int32_t m_count = 0;
};

// Made by the game-system initialiser; null before and after.
extern CAATracerManager* g_pAATracerManager;
