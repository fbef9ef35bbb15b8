// The level's anti-aircraft guns: positions from the ".env" tracer section, each firing bursts of
// tracer rounds into the sky with a slowly wandering aim. This file reads the guns and draws
// their start state; firing builds on these records.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CAATracer {
public:
    // Reads the gun's position and draws its start state. Always 1.
    int Init(const char** cursor);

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
