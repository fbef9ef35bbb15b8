/*
 * Turns wheel contacts on dusty ground into particle puffs, spaced out by a countdown. Raise first
 * turns away contacts whose instance was not drawn lately or whose ground is not dusty, and these
 * use up no waiting time. The others run the countdown down, and when it passes 0 a new random
 * wait is drawn before the particle is tried.
 */
#include "dynamics/VehicleDust.h"

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"

const _SURFACEPROP* CVehicleDust::GroundSurface(const plat::PhysContact& contact) {
    const auto* entry = static_cast<const CDynamicsManager::OwnerEntry*>(contact.elementData);
    return entry != nullptr ? entry->surface : nullptr;
}

bool CVehicleDust::Raise(const CEnvInstance* drawn, const plat::PhysContact& contact, bool fastEnough) {
    if (m_generation != CDynamicsManager::WorldGeneration()) {
        m_generation = CDynamicsManager::WorldGeneration();
        m_countdown = m_style.firstWait;
    }
    const _SURFACEPROP* surface = GroundSurface(contact);
    if (drawn == nullptr || drawn->FramesSinceRendered() >= 2 || surface == nullptr ||
        (surface->flags & kDustSurfaceFlag) == 0) {
        return false;
    }
    // Taken off at each accepted contact, not once a frame, so two wheels on dusty ground use up
    // the wait twice as fast.
    m_countdown -= GameFrameTime();
    if (m_countdown >= 0.0f) {
        return false;
    }
    // Drawn before the speed test, so a slow vehicle spends the turn without a puff.
    m_countdown = RandFloatRange(m_style.waitLow, m_style.waitHigh);
    if (!fastEnough || g_pParticleManager == nullptr) {
        return false;
    }
    CParticle* dust = g_pParticleManager->AddParticle(Vec3Scale(GameVec(contact.position), 100.0f), kParticleKind);
    if (dust == nullptr) {
        return false;
    }
    dust->direction = FVEC3{0.0f, RandFloatRange(0.0f, contact.penetration * m_style.riseScale), 0.0f};
    dust->speed = 1.0f;
    dust->SetSize(m_style.size);
    dust->SetEndSize(m_style.endSizeLow == m_style.endSizeHigh ? m_style.endSizeLow
                                                               : RandFloatRange(m_style.endSizeLow, m_style.endSizeHigh));
    dust->flags |= kParticleFlags;
    dust->SetLifetime(kLifetimeMs);
    dust->SetPackedColour(surface->words[0]);  // the surface's colour
    return true;
}
