/*
 * Gives blasts their sound and runs two particle effects from timer records. An effect keeps its
 * whole state in its record: the point goes into the parameter words as raw float bits, and the
 * callback unpacks it when it runs. The trail callback also writes the moved point back, which is
 * how the trail advances from call to call. loadImpactSoundBanks has to run before a blast without
 * a bank of its own can be heard.
 */
#include "ai/ImpactEffects.h"

#include <cmath>
#include <cstring>

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "media/sound/Sound.h"
#include "shell/TimerPool.h"
#include "world/BlastManager.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"

ImpactSoundBanks g_impactSoundBanks;

namespace impacteffects {

constexpr float kBlastSoundRange = 3000.0f;
constexpr int kBlastSoundPriority = 7;
constexpr uint32_t kExplosionKind = 4;
constexpr uint32_t kSmokeKind = 6;
constexpr float kTrailSpeed = 2000.0f;
constexpr uint32_t kTrailLife = 1000;
constexpr int kTrailLifeSpread = 500;
constexpr uint32_t kTrailFlags = TF_EXPIRING | TF_PROTECTED | TF_NOTSAVED;

// The words hold float bit patterns, not converted numbers: 1.0f is stored as 0x3F800000. Copying
// the bytes keeps the value exact and avoids reading an integer through a float pointer.
FVEC3 PointOf(const TimerRecord* item)
{
    FVEC3 p;
    std::memcpy(&p.x, &item->parameters[0], 4);
    std::memcpy(&p.y, &item->parameters[1], 4);
    std::memcpy(&p.z, &item->parameters[2], 4);
    return p;
}

// The inverse of PointOf; the two must keep the same word order.
void SetPoint(uint32_t* words, const FVEC3& p)
{
    std::memcpy(&words[0], &p.x, 4);
    std::memcpy(&words[1], &p.y, 4);
    std::memcpy(&words[2], &p.z, 4);
}

}  // namespace impacteffects

void loadImpactSoundBanks(ImpactSoundBanks* banks)
{
    if (banks == nullptr) return;
    // Without a sound manager the banks become null instead of keeping pointers from an earlier
    // level.
    banks->explosion = g_pSoundManager != nullptr ? g_pSoundManager->LoadSoundBank("Explosion.sbk", 1) : nullptr;
    // Registered even when there is no sound manager, which playBlastSound therefore tests for
    // itself.
    if (g_pBlastManager != nullptr) g_pBlastManager->SetSoundCallback(&playBlastSound);
    banks->fist = g_pSoundManager != nullptr ? g_pSoundManager->LoadSoundBank("fist.sbk", 1) : nullptr;
    banks->impact = g_pSoundManager != nullptr ? g_pSoundManager->LoadSoundBank("Impact.sbk", 1) : nullptr;
}

void playBlastSound(const FVEC3& position, void* bank)
{
    // A bank passed in wins over the shared explosion bank. The cast is unchecked, so callers must
    // pass a CSoundBank or null.
    CSoundBank* chosen = bank != nullptr ? static_cast<CSoundBank*>(bank) : g_impactSoundBanks.explosion;
    if (chosen == nullptr || g_pSoundManager == nullptr) return;
    g_pSoundManager->PlaySound3D(chosen, kBlastSoundEvent, &position, impacteffects::kBlastSoundRange, 0,
                                 impacteffects::kBlastSoundPriority);
}

void scheduleDelayedParticle(const FVEC3& position, float spread)
{
    using namespace impacteffects;
    if (g_pTimerManager == nullptr) return;
    TimerRequest request;
    request.callback = &emitExplosionTrailParticle;
    SetPoint(request.parameters, position);
    // The spread travels as float bits in the first extra word, where emitExplosionTrailParticle
    // reads it.
    std::memcpy(&request.extra[0], &spread, 4);
    request.delay = 0;
    request.interval = 0;
    request.duration = kTrailLife + static_cast<uint32_t>(RandIntBelow(kTrailLifeSpread));
    // Not saved: a trail is gone in a second and a half.
    request.flags = kTrailFlags;
    g_pTimerManager->AddTimer(request);
}

void emitExplosionTrailParticle(TimerRecord* item)
{
    using namespace impacteffects;
    if (item == nullptr) return;
    FVEC3 q = PointOf(item);
    float s = 0.0f;
    std::memcpy(&s, &item->extra[0], 4);
    // The scatter goes on a copy; q stays on the straight line, so the random offsets do not add
    // up from call to call.
    FVEC3 at = q;
    at.x += RandFloatRange(-s, s);
    at.y += RandFloatRange(-s, s);
    at.z += RandFloatRange(-s, s);
    const FVEC3 trail{0.0f, 0.0f, -1.0f};
    if (g_pParticleManager != nullptr) {
        if (CParticle* particle = g_pParticleManager->AddParticle(at, kExplosionKind)) {
            particle->direction = trail;
            particle->speed = kTrailSpeed;
            particle->flags |= CParticle::FLAG_MOVING;
        }
    }
    // With a frame time of 0.02 the point moves 2000 * 0.02 = 40 along negative z. The step covers
    // one frame, so the trail keeps its speed only when called once a frame.
    q = Vec3Add(q, Vec3Scale(trail, kTrailSpeed * GameFrameTime()));
    SetPoint(item->parameters, q);
}

void puffSmokeParticles(TimerRecord* item)
{
    using namespace impacteffects;
    if (item == nullptr || g_pParticleManager == nullptr) return;
    const FVEC3 q = PointOf(item);
    // Here the first extra word is a plain integer, unlike the trail's, which holds float bits.
    const uint32_t count = item->extra[0];
    for (uint32_t i = 0; i < count; ++i) {
        CParticle* particle = g_pParticleManager->AddParticle(q, kSmokeKind);
        if (particle == nullptr) continue;
        FVEC3 d;
        d.x = RandFloatRange(-1.0f, 1.0f);
        d.y = RandFloatRange(0.0f, 0.3f);
        d.z = RandFloatRange(-1.0f, 1.0f);
        // Scales the direction to length 1; the test avoids dividing by zero if all three draws
        // are 0. The small y range makes the smoke spread sideways more than it rises.
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) d = Vec3Scale(d, 1.0f / Vec3Length(d));
        particle->direction = d;
        particle->speed = RandFloatRange(40.0f, 60.0f);
        particle->SetColour(0.1f, 0.08f, 0.03f, 0.05f);
        particle->SetSize(100.0f);
        particle->flags |= CParticle::FLAG_MOVING;
    }
}

// The trail needs no entry, because its timers carry TF_NOTSAVED.
void InstallImpactTimerEntries() { SetTimerCallbackEntry(kPuffSmokeTimerEntry, &puffSmokeParticles); }
