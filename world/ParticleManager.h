// The least of the world's particle pool that the renderer needs: particles handed out from a
// fixed ring, initialised from a template per kind, with the pool's global size factor. The
// world environment's own particle system replaces the rest (update, drawing, saving).
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "world/Particle.h"

class CParticleManager {
public:
    static constexpr int kKindCount = 64;

    explicit CParticleManager(int capacity);
    ~CParticleManager();
    CParticleManager(const CParticleManager&) = delete;
    CParticleManager& operator=(const CParticleManager&) = delete;

    // A particle of the kind at the position, or null when the ring is full; once it was full
    // no more particles are handed out until the next frame.
    CParticle* AddParticle(const FVEC3& position, int kind, int extra);
    // Starts a new frame: the ring may be full again only if every particle is still alive,
    // which this stand-in does not track, so the ring is simply emptied.
    void NewFrame();

    // The template's count value of a kind (0 for an unknown kind).
    int32_t TemplateCount(int kind) const;
    void SetTemplateCount(int kind, int32_t count);

    float GlobalSizeFactor() const { return m_globalSizeFactor; }
    void SetGlobalSizeFactor(float factor) { m_globalSizeFactor = factor; }
    int Used() const { return m_used; }
    CParticle* Particle(int index) { return index >= 0 && index < m_used ? &m_particles[index] : nullptr; }

private:
    CParticle* m_particles = nullptr;
    int m_capacity = 0;
    int m_used = 0;
    bool m_fullThisFrame = false;
    float m_globalSizeFactor = 1.0f;
    int32_t m_templateCount[kKindCount] = {};
};

// The world's particle pool; null when there is none.
extern CParticleManager* g_pParticleManager;
