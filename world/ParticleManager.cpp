/*
 * Runs the particle ring through its life: slots come from an arena, AddParticle fills them, and
 * Update moves, ages and frees them. A particle's end takes two steps, since Kill only marks it
 * and a later Update frees the slot and lowers the live count. Allocate must succeed before
 * particles can exist; until then the slot pointer is null and the methods return early. Flames
 * add particles while Update is still walking the ring, so slots and counts can change during the
 * pass. Save and Load share a fixed record layout, and region effects feed AddParticle through
 * pool timers.
 */
#include "world/ParticleManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/FastTrig.h"
#include "Core/CarveObjects.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "render/ScreenEffects.h"
#include "shell/TimerPool.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/RegionManager.h"

// RegionEffectCallback is static and gets only a timer record, so it reaches the ring through this
// pointer.
CParticleManager* g_pParticleManager = nullptr;

namespace particle_manager {

// Added to the y component, so positive y is up; in units per second squared.
constexpr float kGravity = -980.0f;
constexpr float kWanderRate = 150.0f;
constexpr float kFramesPerSecond = 25.0f;
constexpr float kSlowFramesPerSecond = 10.0f;

// A viewport without screen effects counts as not being in night vision.
bool inNightVision()
{
    const CScreenEffects* effects = CurrentViewportEffects();
    return effects != nullptr && effects->IsNightVision() != 0;
}

// Keeps the low byte without clamping, so 256 would wrap to 0. Callers keep the product between 0
// and 255. The step through a signed int matters because converting a negative float straight to
// an unsigned type is undefined.
uint8_t truncateByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v) & 0xFF); }

}  // namespace particle_manager

// The division rounds down, so a remainder smaller than one particle goes unused. The kinds table
// and the clock are kept as pointers and must outlive the ring.
CParticleManager::CParticleManager(_PARTICLEKIND* kinds, size_t byteBudget, const CClock* clock)
    : m_kinds(kinds), m_clock(clock), m_capacity(static_cast<uint32_t>(byteBudget / sizeof(CParticle)))
{
}

CParticleManager::~CParticleManager()
{
    if (m_ownsParticles) ForgetParticles();
}

uint32_t CParticleManager::NowMs() const { return m_clock != nullptr ? m_clock->GetMilliseconds() : 0; }

// On failure the slot pointer stays null, which the other methods treat as an empty ring. On
// success the reset puts every slot and the counters into a known state before first use.
bool CParticleManager::Allocate(CLinearBuffer* arena)
{
    m_particles = CarveObjects<CParticle>(arena, m_capacity);
    if (m_particles == nullptr) {
        DebugMessage("Particles: no room for %u particles in the global heap", m_capacity);
        return false;
    }
    Reset();
    return true;
}

// Also puts the size factor back to 1. Allocate and Load both pass through here, so a caller's own
// factor must be set after them.
void CParticleManager::Reset()
{
    if (m_particles == nullptr) return;
    for (uint32_t i = 0; i < m_capacity; ++i) m_particles[i].Clear();
    m_cursor = 0;
    m_liveCount = 0;
    m_sizeFactor = 1.0f;
}

// Searches forward from the cursor for the first unlocked slot and takes it even when a live
// particle is in it. The returned pointer is therefore only good for setting the particle up: a
// later call may hand the same slot to another particle unless it is locked.
CParticle* CParticleManager::AddParticle(const FVEC3& position, uint32_t kind, CEnvObject* model)
{
    if (m_particles == nullptr || m_capacity == 0) return nullptr;
    const uint32_t now = NowMs();
    // A search that failed in this millisecond is not repeated, which spares a walk over the whole
    // ring for each further request. Only these quick refusals are counted; the failed search
    // itself is not.
    if (now == m_fullStamp) {
        ++m_refusedCount;
        return nullptr;
    }
    // Only the low byte selects the kind, matching the 8-bit field it is stored in: 0x107 becomes
    // kind 7.
    kind &= 0xFF;
    if (kind >= PT_KIND_COUNT) {
        // A kind with no row would read past the table.
        DebugMessage("Particles: kind %u has no row; no particle made", kind);
        return nullptr;
    }

    uint32_t slot = m_cursor < m_capacity ? m_cursor : 0;
    uint32_t looked = 0;
    // The count of slots looked at ends the walk after one full round, even when every slot is
    // locked.
    while (looked < m_capacity && (m_particles[slot].flags & CParticle::FLAG_LOCKED) != 0) {
        ++looked;
        slot = slot + 1 < m_capacity ? slot + 1 : 0;
    }
    if (looked == m_capacity) {
        m_fullStamp = now;
        return nullptr;
    }

    CParticle& p = m_particles[slot];
    // Must be read before the set-up overwrites the slot. Taking over a live or dying particle
    // replaces one that is already counted, so only a free slot raises the live count.
    const bool wasFree = p.State() == CParticle::STATE_FREE;
    m_cursor = slot;
    p.kind = static_cast<uint8_t>(kind);
    p.position = position;
    p.previousPosition = position;
    m_fullStamp = kNoStamp;
    m_refusedCount = 0;
    const _PARTICLEKIND& row = m_kinds[kind];
    p.InitFromKind(row);
    // Comes after the set-up so that the caller's model wins; null leaves whatever the set-up put
    // there.
    if (model != nullptr) p.model = model;
    if (wasFree) ++m_liveCount;

    if (p.DrawKind() == 0) {
        p.frame = 0.0f;
        if (p.flags & CParticle::FLAG_ANIMATED) {
            // Both ends of the sprite range count: sprites 6 to 25 make 20 frames.
            p.frameCount = row.lastSprite - row.firstSprite + 1;
            p.animationRate = 30;
        } else {
            p.frameCount = 1;
        }
        // A random start frame keeps particles of these kinds made together from animating in
        // step. It depends on frameCount, which must be set above.
        if (kind == PT_LEAF || kind == PT_FIRE_MOTE || kind == PT_LIGHT_DEBRIS || kind == PT_HEAVY_DEBRIS)
            p.frame = RandFloatRange(0.0f, static_cast<float>(p.frameCount));
    }

    p.SetState(CParticle::STATE_LIVE);
    // Starting the next search behind this slot means unlocked particles are replaced roughly in
    // the order they were made.
    m_cursor = slot + 1 < m_capacity ? slot + 1 : 0;
    p.birthTime = now;
    p.lightInstance = nullptr;
    // 255 stands until the caller assigns an emitter, so KillEmitterParticles(255) would reach
    // every live particle that was never given one.
    p.emitterIndex = 255;
    // The kind's set-up scaled the size once already: a size the caller keeps is scaled twice.
    p.size *= m_sizeFactor;
    return &p;
}

CParticle* CParticleManager::AddFlash(const FVEC3& position, float size, uint32_t ms)
{
    CParticle* p = AddParticle(position, PT_FLASH);
    if (p == nullptr) return nullptr;
    p->SetSize(size);
    p->SetEndSize(size);
    p->lifetime = ms;
    if (ms != 0) p->flags |= CParticle::FLAG_TIMED;
    // Starts clear because Update recomputes a flash's colour from its age, and that curve also
    // begins at zero.
    p->SetColour(0.0f, 0.0f, 0.0f, 0.0f);
    return p;
}

// The particles are only marked here; they keep their slots and stay in the live count until
// Update frees them.
void CParticleManager::KillEmitterParticles(uint8_t emitterIndex)
{
    if (m_particles == nullptr) return;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        CParticle& p = m_particles[i];
        if (p.IsLive() && p.emitterIndex == emitterIndex) p.Kill();
    }
}

int32_t CParticleManager::IndexOf(const CParticle* particle) const
{
    if (particle == nullptr || m_particles == nullptr) return -1;
    // Compare addresses as integers: a pointer outside the ring is no slot.
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_particles);
    const uintptr_t at = reinterpret_cast<uintptr_t>(particle);
    if (at < start) return -1;
    const uintptr_t offset = at - start;
    // A remainder means the address lies inside a particle, not at the start of one.
    if (offset % sizeof(CParticle) != 0) return -1;
    const uintptr_t index = offset / sizeof(CParticle);
    return index < m_capacity ? static_cast<int32_t>(index) : -1;
}

void CParticleManager::Update()
{
    m_frameTime = m_clock != nullptr ? m_clock->GetFrameTime() : 0.0f;
    m_visitedCount = 0;
    if (m_particles == nullptr) return;
    const float dt = m_frameTime;
    const uint32_t now = NowMs();
    // Taken before the loop because freeing particles and spawning flame children both change the
    // live count during the pass.
    const uint32_t liveAtStart = m_liveCount;
    uint32_t handled = 0;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        // Stops once as many occupied slots were met as the ring held at the start. With slots 0,
        // 1 and 5 occupied and no spawning, the walk ends at slot 6 and not at the capacity.
        if (liveAtStart < m_capacity && handled >= liveAtStart) break;
        CParticle& p = m_particles[i];
        const uint32_t state = p.State();
        if (state == CParticle::STATE_FREE) continue;
        ++handled;
        ++m_visitedCount;
        // A particle killed during one update is freed by the next, so it can still be seen as
        // dying in between.
        if (state == CParticle::STATE_DYING) {
            p.Free();
            continue;
        }
        if (state == CParticle::STATE_LIVE) StepParticle(p, dt, now);
    }
}

// Motion comes first, then ageing, then the kind's own behaviour, and last the spin, animation,
// fade and growth that only live sprites have. The order matters: fading overwrites the alpha that
// the kind's behaviour may just have set.
void CParticleManager::StepParticle(CParticle& p, float dt, uint32_t now)
{
    using namespace particle_manager;
    if (p.flags & CParticle::FLAG_BALLISTIC) {
        // Gravity needs a full velocity, so direction and speed are joined, changed and split
        // again. Direction (1, 0, 0) at speed 100 over 0.1 s gains -98 in y, giving speed 140 and
        // direction (0.71, -0.70, 0). At speed zero the old direction is kept, as there is nothing
        // to normalise.
        FVEC3 velocity = Vec3Scale(p.direction, p.speed);
        velocity.y += kGravity * dt;
        p.speed = Vec3Length(velocity);
        if (p.speed > 0.0f) p.direction = Vec3Scale(velocity, 1.0f / p.speed);
    } else if (p.flags & CParticle::FLAG_WANDERING) {
        const float step = kWanderRate * dt;
        p.direction.x += step * FastSin(RandFloat(2.0f * kPi));
        // The -0.3 makes the wander sink on average. With dt 0.04 the step is 6, so y changes by
        // between -7.8 and 4.2. Direction is not a unit vector here; the clamps below bound it.
        p.direction.y += step * (FastSin(RandFloat(2.0f * kPi)) - 0.3f);
        p.direction.z += step * FastSin(RandFloat(2.0f * kPi));
        p.direction.x = std::clamp(p.direction.x, -70.0f, 70.0f);
        p.direction.y = std::clamp(p.direction.y, -100.0f, 100.0f);
        p.direction.z = std::clamp(p.direction.z, -70.0f, 70.0f);
    }
    if (p.flags & CParticle::FLAG_MOVING) {
        p.previousPosition = p.position;
        p.position = Vec3Add(p.position, Vec3Scale(p.direction, p.speed * dt));
        if (p.flags & CParticle::FLAG_DECELERATING) p.speed = std::max(0.0f, p.speed - p.deceleration * dt);
    }
    if (p.flags & CParticle::FLAG_TURNING) p.orientation = Vec3Add(p.orientation, Vec3Scale(p.orientationRate, dt));

    // Unsigned subtraction gives the right age even when the millisecond counter wraps between
    // birth and now.
    const uint32_t age = now - p.birthTime;
    const bool timed = (p.flags & CParticle::FLAG_TIMED) != 0;
    // The age limit cuts off longer lifetimes too: a timed particle with 20000 ms still ends just
    // past 15000. Untimed particles are not ended by age.
    if (timed && (age >= p.lifetime || age > kAgeLimitMs)) p.Kill();
    RunKindBehaviour(p, dt, now, age);
    if (!p.IsLive() || p.DrawKind() != 0) return;

    // Only timed particles have an age fraction; lifetime 0 would divide by zero.
    const float ageFraction = timed && p.lifetime != 0 ? static_cast<float>(age) / static_cast<float>(p.lifetime) : 0.0f;
    if (p.flags & CParticle::FLAG_SPINNING) {
        p.spin += dt * RandFloatRange(-180.0f, 180.0f);
        // Rotation slows as a timed particle ages: at half its life it turns at half its spin.
        const float f = timed ? 1.0f - std::min(ageFraction, 1.0f) : 1.0f;
        p.angle += p.spin * dt * f;
    }
    if (p.flags & CParticle::FLAG_ANIMATED) {
        // The speed comes from the flag alone, not from animationRate. At 25 frames a second a
        // 20-frame sequence lasts 0.8 s.
        p.frame += dt * ((p.flags & CParticle::FLAG_SLOW_ANIMATION) ? kSlowFramesPerSecond : kFramesPerSecond);
        if (p.frame >= static_cast<float>(p.frameCount)) {
            if (p.flags & CParticle::FLAG_LOOPING) {
                p.frame = 0.0f;
            } else {
                if (p.frame != 0.0f) p.frame = static_cast<float>(p.frameCount - 1);
                p.Kill();
            }
        }
    }
    if (p.flags & CParticle::FLAG_FADING) {
        // A fade factor above 1 delays the fade: with 4 the product stays at or above 1 until
        // three quarters of the life are over, then falls to 0. An untimed particle has age
        // fraction 0 and keeps a constant alpha.
        const float f = std::clamp(p.fadeFactor * (1.0f - ageFraction), 0.0f, 1.0f);
        p.colour = (p.colour & 0x00FFFFFFu) | static_cast<uint32_t>(truncateByte(f * p.alpha * 255.0f)) << 24;
    }
    if (p.flags & CParticle::FLAG_GROWING) {
        p.size += p.growthRate * dt;
        // The sign of the rate tells which side of the end size counts as past it, so shrinking
        // particles stop too. The size then lands exactly on the end size and the flag is dropped.
        const bool reached = p.growthRate > 0.0f ? p.size > p.endSize : p.size < p.endSize;
        if (reached) {
            p.size = p.endSize;
            p.flags &= ~static_cast<uint32_t>(CParticle::FLAG_GROWING);
        }
    }
}

void CParticleManager::RunKindBehaviour(CParticle& p, float dt, uint32_t now, uint32_t age)
{
    using namespace particle_manager;
    // The share of the life used up, from 0 to 1. A lifetime of 0 counts as finished, which also
    // avoids the division by zero.
    const float t =
        p.lifetime != 0 ? std::min(static_cast<float>(age) / static_cast<float>(p.lifetime), 1.0f) : 1.0f;
    switch (p.kind) {
    case PT_AFTERBURNER:
        if (inNightVision()) {
            p.colour = 0xFFFFFFFFu;
        } else {
            // Red and green fall from 76 to 0 while blue stays at 0x4C, which is 76, so the colour
            // goes from grey to blue.
            const uint32_t m = truncateByte((1.0f - t) * 0.3f * 255.0f);
            p.colour = 0xFF000000u | m << 16 | m << 8 | 0x4Cu;
        }
        break;
    case PT_FLASH: {
        // Half a sine wave over the life: zero at both ends, with a peak of 168 in all four
        // channels at the middle.
        const uint32_t v = truncateByte(std::sin(t * kPi) * 0.66f * 255.0f);
        p.colour = v << 24 | v << 16 | v << 8 | v;
        break;
    }
    case PT_FLASH_RED: {
        const float s = std::sin(t * kPi) * 0.5f;
        const uint32_t full = truncateByte(s * 255.0f);
        if (inNightVision()) {
            p.colour = full << 24 | full << 16 | full << 8 | full;
        } else {
            // At the peak red and alpha reach 127, while green and blue reach 31.
            const uint32_t quarter = truncateByte(s * 0.25f * 255.0f);
            p.colour = full << 24 | full << 16 | quarter << 8 | quarter;
        }
        break;
    }
    case PT_FLAME_EXPLOSION:
        if (p.speed > 0.0f) {
            // Loses 150 units of speed each second, so a start at 300 stops after two seconds.
            p.speed -= 150.0f * dt;
            if (p.speed < 0.0f) {
                p.speed = 0.0f;
                p.direction = FVEC3{};
            }
        }
        break;
    case PT_FLAME:
    case PT_SCALEABLE_FLAME:
        // Swaps the normal advance for a random 1 to 1.25 times as much. StepParticle adds the
        // normal advance afterwards, so a flame animated at the usual rate plays at 25 to 31.25
        // frames a second.
        p.frame -= kFramesPerSecond * dt;
        p.frame += kFramesPerSecond * dt * RandFloatRange(1.0f, 1.25f);
        if (p.kind == PT_FLAME) p.size = std::max(100.0f, p.size + RandFloatRange(-1.0f, 1.0f) * dt * 500.0f);
        // A chance of 1 in 32 per update. Children never spawn children, which keeps one flame
        // from multiplying without limit.
        if ((p.flags & CParticle::FLAG_FLAME_CHILD) == 0 && (RandInt() & 31) == 0) SpawnFlameChild(p, now);
        break;
    default:
        break;
    }
}

void CParticleManager::SpawnFlameChild(const CParticle& parent, uint32_t now)
{
    // Read as signed, a life already over gives a negative number and an untimed parent gives zero
    // or less, so neither spawns a child.
    int32_t remaining = static_cast<int32_t>(parent.lifetime + parent.birthTime - now);
    if (remaining <= 400) return;
    remaining = std::min(remaining, 1000);
    // Copy what the child needs first: the child may take over the parent's own slot.
    const FVEC3 at = parent.position;
    const uint8_t emitter = parent.emitterIndex;
    const float size = parent.size;
    const uint32_t colour = parent.colour;
    CParticle* child = AddParticle(at, parent.kind);
    if (child == nullptr) return;
    child->emitterIndex = emitter;
    // Between half and all of the remaining time, capped at 1000 ms: 800 ms left gives 400 to 800,
    // so the child does not outlast the parent's lifetime. ComputeGrowthRate takes no arguments,
    // so the duration and both sizes must be set before it.
    child->SetDuration(static_cast<uint32_t>(RandIntRange(remaining / 2, remaining)));
    child->SetSize(size);
    child->SetEndSize(size * 0.1f);
    child->ComputeGrowthRate();
    child->SetPackedColour(colour);
    child->flags |= CParticle::FLAG_FLAME_CHILD;
}

namespace particle_manager {

// Twelve bytes in the order x, y, z, which readVec must match.
void writeVec(ByteWriter& out, const FVEC3& v)
{
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

FVEC3 readVec(ByteReader& in)
{
    FVEC3 v;
    v.x = in.F32();
    v.y = in.F32();
    v.z = in.F32();
    return v;
}

}  // namespace particle_manager

bool CParticleManager::Save(ByteWriter& out, uint32_t count) const
{
    using namespace particle_manager;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_particles == nullptr || i >= m_capacity || !m_particles[i].IsLive()) {
            // A record not live saves as free, its other bytes zeros, so equal states save equally:
            // a dying particle is freed at the next update, and the restore frees it at once.
            out.Zeros(132);
            out.U32(static_cast<uint32_t>(CParticle::STATE_FREE) << CParticle::STATE_SHIFT);
            out.Zeros(4);
            continue;
        }
        const CParticle& p = m_particles[i];
        writeVec(out, p.position);
        writeVec(out, p.previousPosition);
        writeVec(out, p.direction);
        writeVec(out, p.orientation);
        writeVec(out, p.orientationRate);
        out.F32(p.speed);
        out.F32(p.deceleration);
        out.F32(p.size);
        out.F32(p.endSize);
        out.F32(p.growthRate);
        out.F32(p.spareFloat);
        out.F32(p.fadeFactor);
        out.F32(p.alpha);
        out.U32(p.birthTime);
        out.U32(p.lifetime);
        out.U32(p.colour);
        // An address means nothing in a later session, so the model and the light instance are
        // saved by name hash and looked up again on load.
        out.U32(p.model != nullptr ? p.model->nameHash : 0);
        // The zeros stand in for the five sprite values, so every record keeps the same length.
        if (p.flags & CParticle::FLAG_FIXED_MATRIX) {
            out.Zeros(20);
        } else {
            out.F32(p.angle);
            out.F32(p.spin);
            out.F32(p.frame);
            out.I32(p.animationRate);
            out.I32(p.frameCount);
        }
        out.U8(p.kind);
        out.U8(p.emitterIndex);
        // Padding that puts the flags at byte 132, where Load looks for them before anything else.
        out.Zeros(2);
        out.U32(p.flags);
        out.U32(p.lightInstance != nullptr ? p.lightInstance->nameHash : 0);
    }
    return out.Ok();
}

// Every record is found by its index, not by where the last read stopped, so a skipped record
// cannot shift the ones after it. The environment must already be loaded, or models and light
// instances stay null.
void CParticleManager::Load(ByteReader& in, uint32_t count)
{
    using namespace particle_manager;
    Reset();
    m_cursor = 0;
    const size_t start = in.Position();
    const uint32_t restored = m_particles != nullptr ? std::min(count, m_capacity) : 0;
    for (uint32_t i = 0; i < restored && in.Ok(); ++i) {
        const size_t at = start + i * kRecordSize;
        if (!in.Seek(at + 132)) break;
        const uint32_t flags = in.U32();
        if ((flags >> CParticle::STATE_SHIFT) != CParticle::STATE_LIVE) continue;
        in.Seek(at + 128);
        const uint8_t kind = in.U8();
        if (kind >= PT_KIND_COUNT) {
            DebugMessage("Particles: saved particle %u has kind %u, which has no row; its slot stays free", i, kind);
            continue;
        }
        in.Seek(at);
        CParticle& p = m_particles[i];
        p.position = readVec(in);
        p.previousPosition = readVec(in);
        p.direction = readVec(in);
        p.orientation = readVec(in);
        p.orientationRate = readVec(in);
        p.speed = in.F32();
        p.deceleration = in.F32();
        p.size = in.F32();
        p.endSize = in.F32();
        p.growthRate = in.F32();
        p.spareFloat = in.F32();
        p.fadeFactor = in.F32();
        p.alpha = in.F32();
        // An absolute time on the game clock, so ages come out right only if the clock resumes
        // from its saved time.
        p.birthTime = in.U32();
        p.lifetime = in.U32();
        p.colour = in.U32();
        const uint32_t modelHash = in.U32();
        if ((flags & CParticle::FLAG_FIXED_MATRIX) == 0) {
            p.angle = in.F32();
            p.spin = in.F32();
            p.frame = in.F32();
            p.animationRate = in.I32();
            p.frameCount = in.I32();
        } else {
            in.Skip(20);
        }
        p.kind = in.U8();
        p.emitterIndex = in.U8();
        // Passes the two padding bytes and the four bytes of flags already read above.
        in.Skip(6);
        const uint32_t lightHash = in.U32();
        // Input that ends inside a record leaves a half-filled slot, so it is cleared and not
        // counted.
        if (!in.Ok()) {
            p.Clear();
            break;
        }
        p.flags = flags & ~static_cast<uint32_t>(CParticle::STATE_MASK);
        p.model = modelHash != 0 && g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObjectByHash(modelHash) : nullptr;
        p.lightInstance =
            lightHash != 0 && g_pEnvironment != nullptr ? g_pEnvironment->FindInstanceByHash(lightHash) : nullptr;
        ++m_liveCount;
    }
    // The chain moves on by the whole block whatever this ring could hold.
    const size_t end = start + static_cast<size_t>(count) * kRecordSize;
    if (!in.Seek(end)) DebugMessage("Particles: the save ends inside the particle block");
}

namespace particle_region_effect {

constexpr uint32_t kShortestDurationMs = 200;
// The spacing below which one timer per frame (30 a second) cannot keep up.
constexpr float kFrameMs = 33.3333f;

}  // namespace particle_region_effect

// Spreads the particles by timer spacing. 10 particles over 1000 ms give one timer every 100 ms.
// 100 particles give a spacing of 10 ms, below one frame, so three timers share the work, each
// with its own random delay.
void CParticleManager::SpawnInRegion(int32_t regionIndex, uint32_t durationMs, uint32_t count, uint32_t kind,
                                     bool protect, uint32_t delayMs)
{
    using namespace particle_region_effect;
    if (durationMs < kShortestDurationMs || count == 0) return;
    // Masks the kind as AddParticle does, so an invalid kind is reported once here and not at
    // every timer tick.
    if ((kind & 0xFFu) >= PT_KIND_COUNT) {
        DebugMessage("Particles: region effect of kind %u refused: no such kind", kind);
        return;
    }
    if (g_pRegionManager == nullptr || g_pRegionManager->GetRegion(regionIndex) == nullptr) {
        DebugMessage("Particles: region effect in region %d refused: no such region", regionIndex);
        return;
    }
    if (g_pTimerManager == nullptr) return;
    const float interval = static_cast<float>(durationMs) / static_cast<float>(count);
    const uint32_t wholeInterval = static_cast<uint32_t>(interval);
    TimerRequest request;
    request.callback = &CParticleManager::RegionEffectCallback;
    request.interval = wholeInterval;
    request.duration = durationMs;
    request.flags = TF_EXPIRING | (protect ? TF_PROTECTED : 0u);
    request.delay = delayMs;
    // RegionEffectCallback reads these two by position: the kind first, then the region.
    request.parameters[0] = kind;
    request.parameters[1] = static_cast<uint32_t>(regionIndex);
    if (interval >= kFrameMs) {
        g_pTimerManager->AddTimer(request);
        return;
    }
    // A script's absurd count would otherwise ask for more timers than the pool holds.
    const uint32_t timers = std::min(static_cast<uint32_t>(kFrameMs / interval), g_pTimerManager->Capacity());
    for (uint32_t i = 0; i < timers; ++i) {
        if (wholeInterval > 0) request.delay = static_cast<uint32_t>(RandIntBelow(static_cast<int>(wholeInterval)));
        g_pTimerManager->AddTimer(request);
    }
}

// Looks the region up again at each tick, since it may have gone since the timer was made. If no
// point can be found, this tick makes no particle.
void CParticleManager::RegionEffectCallback(TimerRecord* timer)
{
    if (timer == nullptr || g_pParticleManager == nullptr || g_pRegionManager == nullptr) return;
    const _REGION* region = g_pRegionManager->GetRegion(static_cast<int32_t>(timer->parameters[1]));
    FVEC3 point;
    if (region == nullptr || g_pRegionManager->RandomPointIn(region, point) == 0) return;
    g_pParticleManager->AddParticle(point, timer->parameters[0], nullptr);
}
