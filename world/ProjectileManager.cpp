/*
 * Runs a fixed pool of projectiles carved once from the level heap. Fire claims a free slot and
 * works out the launch, Update moves the active slots and frees those already hit, and Save and
 * Restore carry the pool through a saved game. A flight that ends during one Update normally stays
 * in the hit state until the next one cleans it up, and it still counts as active until then. That
 * count lets the scans stop early, so code that writes a slot's state directly must keep it right
 * itself. Allocate has to succeed first; without a pool or a running clock Fire returns null.
 */
#include "world/ProjectileManager.h"

#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/BSphere.h"
#include "Core/ByteStream.h"
#include "Core/CarveObjects.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/FastTrig.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "dynamics/PropPool.h"
#include "render/Lights.h"
#include "render/Primitives.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/Trail.h"
#include "world/TrailManager.h"
#include "world/WorldLinks.h"

CProjectileManager* g_pProjectileManager = nullptr;
// The slot most recently visited by Update, CallUpdateHooks or FindProjectileInSphere. It is not
// cleared after a scan, so it can point at a slot that has since been freed.
CProjectile* g_pCurrentProjectile = nullptr;

namespace projectile_manager {

constexpr uint8_t kTrailType = 12;
constexpr uint8_t kNoCode = 0xFF;
// Saved hook codes at or above this name no hook.
constexpr uint8_t kFirstBadCode = 0x80;
// Life given to a ballistic launch that does not collide: with neither a cast nor a target height
// to end it, only the timer can.
constexpr uint32_t kUnaimedLifeMs = 300;

// Without an environment the answer is 1, a miss, because 0 is what reports a hit.
int castThroughEnvironment(CEnvInstance* zone, const FVEC3& from, const FVEC3& to, uint32_t queryFlags,
                           FVEC3* worldPoint, _HITINFO** hit, CEnvInstance** zoneOut)
{
    return g_pEnvironment != nullptr ? g_pEnvironment->CastRay(zone, from, to, queryFlags, worldPoint, hit, zoneOut)
                                     : 1;
}

void writeVec(ByteWriter& out, const FVEC3& v)
{
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

// Reads a float and notes whether it is a number: a saved infinity or NaN would reach the
// angle tables and every later step.
float readFinite(ByteReader& in, bool& finite)
{
    const float value = in.F32();
    if (!std::isfinite(value)) finite = false;
    return value;
}

// The flag is only ever lowered, so a caller sets it true once and can test a whole record at the
// end.
FVEC3 readVec(ByteReader& in, bool& finite)
{
    FVEC3 v;
    v.x = readFinite(in, finite);
    v.y = readFinite(in, finite);
    v.z = readFinite(in, finite);
    return v;
}

// Pointers do not outlive a save, so objects are stored by id. Null becomes -1, and objectOfId
// turns any negative id back into null.
int32_t objectId(const CHLO* object) { return object != nullptr ? WorldLinks().GetOwnerId(object) : -1; }

CHLO* objectOfId(int32_t id) { return id >= 0 ? WorldLinks().GetHLO(id) : nullptr; }

}  // namespace projectile_manager

CProjectileManager::CProjectileManager(uint32_t capacity, float gravity, const CClock* clock)
    : m_clock(clock), m_capacity(capacity), m_gravity(gravity), m_cast(&projectile_manager::castThroughEnvironment)
{
}

// With no clock the time reads 0 and the clock counts as stopped, so Fire and Update do nothing.
uint32_t CProjectileManager::NowMs() const { return m_clock != nullptr ? m_clock->GetMilliseconds() : 0; }
float CProjectileManager::FrameTime() const { return m_clock != nullptr ? m_clock->GetFrameTime() : 0.0f; }
bool CProjectileManager::ClockRunning() const { return m_clock != nullptr && m_clock->IsRunning() != 0; }

// The manager's own light set wins over the environment's. The result can be null, so callers test
// it.
CLights* CProjectileManager::GetLights() const
{
    if (m_lights != nullptr) return m_lights;
    return g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
}

int CProjectileManager::Cast(CEnvInstance* zone, const FVEC3& from, const FVEC3& to, uint32_t queryFlags,
                             FVEC3* worldPoint, _HITINFO** hit, CEnvInstance** zoneOut) const
{
    return m_cast != nullptr ? m_cast(zone, from, to, queryFlags, worldPoint, hit, zoneOut) : 1;
}

// Returns false and leaves the pool null when the arena is too small; the methods that walk the
// pool test for that. Each slot needs its manager pointer, or its state changes would go uncounted
// and its clock would read 0.
bool CProjectileManager::Allocate(CLinearBuffer* arena)
{
    m_projectiles = CarveObjects<CProjectile>(arena, m_capacity);
    if (m_projectiles == nullptr) {
        DebugMessage("Projectiles: no room for %u projectiles in the level heap", m_capacity);
        return false;
    }
    for (uint32_t i = 0; i < m_capacity; ++i) m_projectiles[i].manager = this;
    Reset();
    return true;
}

// Clear writes the free state without telling the manager, which is why the counts are zeroed by
// hand. No hit hooks run. The prop pool is reset too, since the projectiles that carried its
// pieces have lost their flags.
void CProjectileManager::Reset()
{
    if (m_projectiles != nullptr) {
        for (uint32_t i = 0; i < m_capacity; ++i) m_projectiles[i].Clear();
    }
    m_cursor = 0;
    m_ballisticCount = 0;
    m_visitedCount = 0;
    m_activeCount = 0;
    if (g_pPropPool != nullptr) g_pPropPool->Reset();
}

// Gives -1 for null and for pointers outside the pool.
int32_t CProjectileManager::IndexOf(const CProjectile* projectile) const
{
    if (m_projectiles == nullptr || projectile < m_projectiles || projectile >= m_projectiles + m_capacity) return -1;
    return static_cast<int32_t>(projectile - m_projectiles);
}

// The search starts after the slot handed out last and wraps, which spreads reuse over the pool.
// With 4 slots, the cursor at 3 and slot 3 busy, a free slot 0 is returned and the cursor moves to
// 1. A full pool gives null and no flight is evicted. The slot is not marked here; Fire does that
// through SetState.
CProjectile* CProjectileManager::TakeFree()
{
    for (uint32_t tried = 0; tried < m_capacity; ++tried) {
        const uint32_t slot = (m_cursor + tried) % m_capacity;
        if (m_projectiles[slot].IsFree()) {
            m_cursor = (slot + 1) % m_capacity;
            return &m_projectiles[slot];
        }
    }
    return nullptr;
}

// The elevation (and, out of reach, the speed) of an arc from the start through the target.
void CProjectileManager::SolveBallisticToTarget(CProjectile& p, const _PROJECTILEINFO& info, float& speed) const
{
    const float dx = info.target.x - info.start.x;
    const float dy = info.target.y - info.start.y;
    const float dz = info.target.z - info.start.z;
    const float across2 = dx * dx + dz * dz;
    p.squaredDistance = across2;
    const float across = std::sqrt(across2);
    float sight = 0.0f;
    if (across > 0.0f) {
        sight = std::atan2(dy, across) * kRadiansToDegrees;
    } else {
        sight = dy >= 0.0f ? 90.0f : -90.0f;
    }
    const float g = m_gravity;
    // On level ground the sine is 0 and the reach is v2 / g. At g = 10 and speed 30 that is 90, so
    // a target 100 away takes the fallback below: elevation 45 and speed sqrt(10 * 100), about
    // 31.6.
    const float reachFactor = g * (1.0f + FastSin(sight * kDegreesToRadians));
    const float v2 = speed * speed;
    float low = 0.0f, high = 0.0f;
    bool solved = false;
    if (!(v2 / reachFactor < across)) {
        float first = 0.0f, second = 0.0f;
        // The arc equation written as a quadratic in the tangent of the elevation. The shared
        // factor 1e-6 shrinks the coefficients without moving the roots. For 100 across on the
        // level, g = 10 and speed 40, the tangents are about 0.35 and 2.85, giving arcs of 19.3
        // and 70.7 degrees.
        const float a = -g * across2 * 1e-6f;
        const float b = 2.0f * across * v2 * 1e-6f;
        const float c = (-g * across2 - 2.0f * dy * v2) * 1e-6f;
        if (SolveQuadratic(a, b, c, first, second) != 0) {
            const float t1 = std::atan(first) * kRadiansToDegrees;
            const float t2 = std::atan(second) * kRadiansToDegrees;
            // The steeper arc is picked by magnitude, because shooting at a lower target can give
            // a negative angle.
            high = std::fabs(t1) > std::fabs(t2) ? t1 : t2;
            low = std::fabs(t1) > std::fabs(t2) ? t2 : t1;
            solved = true;
        }
    }
    if (!solved) {
        // Out of reach, or no real root (a target straight above or below, or one just beyond
        // reach that the test let through): the farthest-reaching arc at the speed that gets there.
        p.elevation = (sight + 90.0f) * 0.5f;
        speed = std::sqrt(reachFactor * across);
        return;
    }
    float elevation = info.highArc != 0 ? high : low;
    // Keeps the stored angle in 0 to 360: -20 becomes 340.
    if (elevation < 0.0f) elevation += 360.0f;
    p.elevation = elevation;
}

// Returns null when the clock is stopped, there is no pool, the kind is unknown or every slot is
// taken, so callers must test the result. The slot still holds its last flight's values, and
// fields that matter to the new flight have to be overwritten here.
CProjectile* CProjectileManager::Fire(const _PROJECTILEINFO& info)
{
    using namespace projectile_manager;
    if (!ClockRunning() || m_projectiles == nullptr) return nullptr;
    if (info.kind < CProjectile::KIND_DIRECT || info.kind > CProjectile::KIND_BALLISTIC) {
        DebugMessage("Projectiles: launch of kind %d refused: no such kind", info.kind);
        return nullptr;
    }
    CProjectile* p = TakeFree();
    if (p == nullptr) return nullptr;
    // CleanUpHit leaves a timed particle linked to its freed slot. AttachParticle kills an old
    // particle only if it is live and untimed, then drops the link.
    if (p->particle != nullptr) p->AttachParticle(nullptr);
    const uint32_t now = NowMs();
    p->kind = info.kind;
    p->flags = info.flags;
    p->zoneInstance = info.owner;
    p->position = info.start;
    p->previousPosition = info.start;
    p->origin = info.start;
    p->flightStart = now;
    p->launchTime = now;
    p->targetHeight = info.target.y;
    p->target = info.target;
    p->targetObject = info.targetObject;
    p->squaredDistance = 0.0f;
    float speed = info.speed;
    if (info.kind == CProjectile::KIND_BALLISTIC_TO_TARGET) {
        const float dx = info.target.x - info.start.x;
        const float dz = info.target.z - info.start.z;
        float heading = 0.0f;
        if (dx != 0.0f || dz != 0.0f) {
            heading = std::atan2(dx, dz) * kRadiansToDegrees;
            if (heading < 0.0f) heading += 360.0f;
        }
        p->heading = heading;
        // Fills in the elevation and may change speed, so it has to run before speed is stored and
        // split into its components.
        SolveBallisticToTarget(*p, info, speed);
    } else {
        p->heading = info.heading;
        p->elevation = info.elevation;
    }
    p->speed = speed;
    if (info.kind == CProjectile::KIND_DIRECT) {
        // MoveDirect ends a flight whose distance to the target grows, so it needs the true
        // starting distance. Left at the 0 set above, the first step would already look like an
        // overshoot.
        p->squaredDistance = Vec3LengthSq(Vec3Sub(info.target, info.start));
    } else {
        const float radians = p->elevation * kDegreesToRadians;
        p->horizontalSpeed = FastCos(radians) * speed;
        p->verticalSpeed = FastSin(radians) * speed;
    }
    // The slot was free, so this raises the active count once.
    p->SetState(CProjectile::STATE_ACTIVE);
    p->hitHook = info.hitHook;
    p->updateHook = info.updateHook;
    p->userObject = info.userObject;
    p->shooter = info.shooter;
    p->particle = nullptr;
    if (info.kind == CProjectile::KIND_BALLISTIC && (info.flags & CProjectile::FLAG_COLLIDES) == 0) {
        // SetLifetime adds to launchTime, which must already be set. It also raises FLAG_TIMED,
        // whatever flags the caller gave.
        p->SetLifetime(kUnaimedLifeMs);
    }
    p->trailColour[0] = info.trailRed;
    p->trailColour[1] = info.trailBlue;
    p->trailColour[2] = info.trailGreen;
    p->trailColour[3] = info.trailAlpha;
    p->gravityScale = 1.0f;
    p->trail = nullptr;
    if ((info.flags & CProjectile::FLAG_TRAIL) != 0 && g_pTrailManager != nullptr) {
        p->trail = g_pTrailManager->AddTrail(kTrailType, info.trailRed, info.trailGreen, info.trailBlue,
                                             info.trailAlpha, &p->origin);
        if (p->trail != nullptr) p->trail->flags |= CTrail::FLAG_LIT;
    }
    // A leftover object here would be spared by FLAG_NO_REPEATED_HIT on the new flight, and a
    // leftover light slot would drag another owner's light along.
    p->lastHit = nullptr;
    p->lightSlot = CProjectile::kNoLight;
    return p;
}

void CProjectileManager::PuffSmoke(const CProjectile& p) const
{
    if (g_pParticleManager == nullptr) return;
    const FVEC3 step = Vec3Sub(p.position, p.previousPosition);
    // One puff per 50 units travelled, at least 1 and at most 6. A step of 120 units gives 2
    // puffs, at 0 and 60; the end point is left to the next step.
    const int puffs = std::clamp(static_cast<int>(Vec3Length(step) * 0.02f), 1, 6);
    const FVEC3 advance = Vec3Scale(step, 1.0f / static_cast<float>(puffs));
    const bool ballistic = p.kind == CProjectile::KIND_BALLISTIC;
    const float spread = ballistic ? 20.0f : 30.0f;
    FVEC3 point = p.previousPosition;
    for (int i = 0; i < puffs; ++i) {
        if (CParticle* puff = g_pParticleManager->AddParticle(point, PT_ALPHA_SMOKE); puff != nullptr) {
            puff->direction = FVEC3{RandFloatRange(-spread, spread), RandFloatRange(-spread, spread),
                                    RandFloatRange(-spread, spread)};
            puff->speed = 1.0f;
            puff->SetEndSize(ballistic ? 500.0f : 1000.0f);
            puff->flags |= CParticle::FLAG_MOVING;
        }
        point = Vec3Add(point, advance);
    }
}

void CProjectileManager::BurnAfterburner(const CProjectile& p) const
{
    if (g_pParticleManager == nullptr) return;
    const FVEC3 step = Vec3Sub(p.position, p.previousPosition);
    const int flames = 1 + static_cast<int>(Vec3Length(step) / 34.0f);
    const FVEC3 advance = Vec3Scale(step, 1.0f / static_cast<float>(flames));
    const float frameTime = FrameTime();
    // Used as the life a flame has left, in seconds: it rises to 0.1 at the projectile, so flames
    // farther back die sooner, as if lit earlier. A 100-unit step in 0.03 s lights 3 flames
    // lasting about 80, 90 and 100 ms. In a frame longer than 0.1 s the rearmost can come out
    // negative and are skipped.
    float age = 0.1f - frameTime;
    FVEC3 point = p.previousPosition;
    for (int i = 0; i < flames; ++i) {
        point = Vec3Add(point, advance);
        age += frameTime / static_cast<float>(flames);
        if (age <= 0.0f) continue;
        CParticle* flame = g_pParticleManager->AddParticle(point, PT_AFTERBURNER);
        if (flame == nullptr) continue;
        // Scales both sizes by remaining life, from near 0 up to 1 for the flame at the
        // projectile.
        const float k = age * 10.0f;
        const auto lifetime = static_cast<uint32_t>(age * 1000.0f);
        if (lifetime != 0) flame->SetLifetime(lifetime);
        flame->SetSize(80.0f * k);
        flame->SetEndSize(40.0f * k);
        flame->ComputeGrowthRate();
    }
}

// The move comes first, so the light, smoke and trail below follow the new position, which is the
// hit point if the cast struck something.
void CProjectileManager::StepActive(CProjectile& p)
{
    if (p.kind == CProjectile::KIND_DIRECT || p.kind == CProjectile::KIND_STRAIGHT) {
        p.MoveDirect(m_arrivalRadiusSquared);
    } else {
        p.MoveBallistic(m_gravity);
        ++m_ballisticCount;
    }
    if (p.lightSlot != CProjectile::kNoLight) {
        AppendDebugText("Updating Pos%d", p.lightSlot);
        if (CLights* lights = GetLights(); lights != nullptr) lights->SetPosition(p.lightSlot, p.position);
    }
    if ((p.flags & CProjectile::FLAG_SMOKE) != 0) PuffSmoke(p);
    if (p.trail != nullptr) {
        if (p.trail->State() == CTrail::STATE_LIVE) {
            // A trail that is no longer live is just forgotten, without calling End on it.
            p.trail->AddPoint(p.position);
        } else {
            p.trail = nullptr;
        }
    }
    if ((p.flags & CProjectile::FLAG_AFTERBURNER) != 0) BurnAfterburner(p);
    // A flight that ended in this very step is not ended a second time by its timer (its hit
    // hook would run twice).
    if ((p.flags & CProjectile::FLAG_TIMED) != 0 && NowMs() > p.endTime && p.IsActive()) {
        // A guided or ballistic flight without collisions expires silently: its hook is removed
        // before OnHit, and its particle is killed even if timed. Other flights get their hook
        // with a null hit.
        if (p.kind != CProjectile::KIND_STRAIGHT && (p.flags & CProjectile::FLAG_COLLIDES) == 0) {
            p.hitHook = nullptr;
            p.DetachParticle();
        }
        p.OnHit(nullptr);
    }
}

// Runs on the first Update visit that finds the slot in the hit state. A timed particle is left to
// run out by itself, while an untimed one would have nothing to end it and is killed.
void CProjectileManager::CleanUpHit(CProjectile& p)
{
    if (p.particle != nullptr && p.particle->IsLive() && (p.particle->flags & CParticle::FLAG_TIMED) == 0) {
        p.DetachParticle();
    }
    if (p.lightSlot != CProjectile::kNoLight) {
        CLights* lights = GetLights();
        if (LightRecord* light = lights != nullptr ? lights->GetLight(p.lightSlot) : nullptr; light != nullptr) {
            // Undoes the mark that SetLight put on the record.
            light->flags &= ~static_cast<uint32_t>(LIGHT_KEEP);
        }
    }
    if (p.trail != nullptr) p.trail->End();
    if ((p.flags & CProjectile::FLAG_CARRIES_PIECE) != 0) {
        // The piece must be freed while FLAG_CARRIES_PIECE is still set, since Piece answers null
        // without it.
        if (g_pPropPool != nullptr) g_pPropPool->FreePiece(p.Piece());
        p.flags &= ~CProjectile::FLAG_CARRIES_PIECE;
        p.userObject = nullptr;
    }
    p.SetState(CProjectile::STATE_FREE);
}

// A stopped clock freezes the whole pool, and hit slots are not freed either. The scan ends once
// as many occupied slots have been seen as are in use; an empty pool stops after slot 0.
void CProjectileManager::Update()
{
    if (!ClockRunning() || m_projectiles == nullptr) return;
    m_ballisticCount = 0;
    m_visitedCount = 0;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        CProjectile& p = m_projectiles[i];
        g_pCurrentProjectile = &p;
        if (p.state == CProjectile::STATE_ACTIVE) {
            StepActive(p);
        } else if (p.state == CProjectile::STATE_HIT) {
            CleanUpHit(p);
        }
        if (!p.IsFree()) ++m_visitedCount;
        if (m_visitedCount == m_activeCount) break;
    }
}

// Hooks run only for active projectiles in slots 0 to kLastHookSlot; a projectile fired into a
// higher slot flies without its hook being called. Unlike Update, this does not look at the clock.
void CProjectileManager::CallUpdateHooks()
{
    if (m_projectiles == nullptr) return;
    const uint32_t last = std::min(m_capacity, kLastHookSlot + 1);
    for (uint32_t i = 0; i < last; ++i) {
        CProjectile& p = m_projectiles[i];
        g_pCurrentProjectile = &p;
        if (p.IsActive() && p.updateHook != nullptr) p.updateHook(&p);
    }
}

// Answers with the first match in slot order, not the nearest. Rounds that do not collide, have no
// shooter or belong to the given shooter are passed over. Testing the segment of the last step
// catches a fast round that crossed the sphere between two frames. The found pointer may be null
// when a yes or no is enough.
bool CProjectileManager::FindProjectileInSphere(const BSPHERE& sphere, const CHLO* shooter, CProjectile** found)
{
    if (m_projectiles == nullptr) return false;
    uint32_t counted = 0;
    for (uint32_t i = 0; i < m_capacity && counted < m_activeCount; ++i) {
        CProjectile& p = m_projectiles[i];
        g_pCurrentProjectile = &p;
        if (p.IsFree()) continue;
        ++counted;
        if (!p.IsActive() || (p.flags & CProjectile::FLAG_COLLIDES) == 0 || p.shooter == nullptr ||
            p.shooter == shooter) {
            continue;
        }
        if (sphere.TouchesSegment(p.previousPosition, p.position) != 0) {
            if (found != nullptr) *found = &p;
            return true;
        }
    }
    return false;
}

// Each slot takes the same space, free or not, so that Restore can find a record by its index. The
// fields written below add up to 156 bytes, which kRecordSize has to match, and RestoreRecord must
// read them in this same order. The light slot is not saved.
bool CProjectileManager::Save(ByteWriter& out, uint32_t count) const
{
    using namespace projectile_manager;
    for (uint32_t i = 0; i < count; ++i) {
        const CProjectile* p = Projectile(i);
        if (p == nullptr || p->IsFree()) {
            out.U8(0);
            out.U8(static_cast<uint8_t>(CProjectile::STATE_FREE));
            out.Zeros(kRecordSize - 2);
            continue;
        }
        out.U8(static_cast<uint8_t>(p->kind));
        out.U8(static_cast<uint8_t>(p->state));
        out.Zeros(2);
        out.U32(p->flags);
        writeVec(out, p->position);
        writeVec(out, p->previousPosition);
        out.U32(p->zoneInstance != nullptr ? p->zoneInstance->nameHash : 0);
        writeVec(out, p->origin);
        writeVec(out, p->target);
        out.I32(objectId(p->targetObject));
        out.F32(p->elevation);
        out.F32(p->heading);
        out.F32(p->speed);
        // These are absolute clock readings, so a flight resumes where it was only if the clock
        // also goes on from its saved time.
        out.U32(p->flightStart);
        out.U32(p->launchTime);
        out.U32(p->endTime);
        out.F32(p->targetHeight);
        out.F32(p->horizontalSpeed);
        out.F32(p->verticalSpeed);
        out.F32(p->gravityScale);
        out.U32(p->lifetime);
        out.F32(p->squaredDistance);
        for (float c : p->trailColour) out.F32(c);
        // Functions are saved as codes. kNoCode lies above kFirstBadCode, so it loads as no hook.
        out.U8(m_codes.hitToCode != nullptr ? m_codes.hitToCode(p->hitHook) : kNoCode);
        out.U8(m_codes.updateToCode != nullptr ? m_codes.updateToCode(p->updateHook) : kNoCode);
        out.Zeros(2);
        // For a projectile carrying a prop piece this writes -1, and the piece index further down
        // takes its place.
        out.I32(objectId(p->UserObject()));
        out.I32(objectId(p->shooter));
        out.I32(p->particle != nullptr && g_pParticleManager != nullptr ? g_pParticleManager->IndexOf(p->particle) : -1);
        out.I32(p->trail != nullptr && g_pTrailManager != nullptr ? g_pTrailManager->IndexOf(p->trail) : -1);
        out.I32(objectId(p->lastHit));
        const int piece = g_pPropPool != nullptr ? g_pPropPool->IndexOf(p->Piece()) : -1;
        // No piece and piece 0 both write 0; the saved FLAG_CARRIES_PIECE tells them apart.
        out.U8(piece >= 0 ? static_cast<uint8_t>(piece) : 0);
        out.Zeros(3);
    }
    return out.Ok();
}

// One active or hit record at the reader; false (the slot left free) when it cannot be trusted.
bool CProjectileManager::RestoreRecord(ByteReader& in, CProjectile& p, uint32_t index)
{
    using namespace projectile_manager;
    const int32_t kind = in.U8();
    const int32_t state = in.U8();
    in.Skip(2);
    if (kind < CProjectile::KIND_DIRECT || kind > CProjectile::KIND_BALLISTIC) {
        DebugMessage("Projectiles: saved projectile %u has kind %d; its slot stays free", index, kind);
        return false;
    }
    bool finite = true;
    const uint32_t flags = in.U32();
    const FVEC3 position = readVec(in, finite);
    const FVEC3 previous = readVec(in, finite);
    const uint32_t zoneHash = in.U32();
    const FVEC3 origin = readVec(in, finite);
    const FVEC3 target = readVec(in, finite);
    const int32_t targetId = in.I32();
    const float elevation = readFinite(in, finite);
    const float heading = readFinite(in, finite);
    const float speed = readFinite(in, finite);
    const uint32_t flightStart = in.U32();
    const uint32_t launchTime = in.U32();
    const uint32_t endTime = in.U32();
    const float targetHeight = readFinite(in, finite);
    const float horizontalSpeed = readFinite(in, finite);
    const float verticalSpeed = readFinite(in, finite);
    const float gravityScale = readFinite(in, finite);
    const uint32_t lifetime = in.U32();
    const float squaredDistance = readFinite(in, finite);
    float colour[4];
    for (float& c : colour) c = readFinite(in, finite);
    const uint8_t hitCode = in.U8();
    const uint8_t updateCode = in.U8();
    in.Skip(2);
    const int32_t userId = in.I32();
    const int32_t shooterId = in.I32();
    const int32_t particleIndex = in.I32();
    const int32_t trailIndex = in.I32();
    const int32_t lastHitId = in.I32();
    const uint8_t pieceIndex = in.U8();
    // Everything is read into locals and tested before the slot is touched, so a short or
    // non-finite record changes nothing in it.
    if (!in.Ok()) return false;
    if (!finite) {
        DebugMessage("Projectiles: saved projectile %u holds a value that is no number; its slot stays free", index);
        return false;
    }

    p.kind = kind;
    p.flags = flags;
    p.position = position;
    p.previousPosition = previous;
    p.zoneInstance = zoneHash != 0 && g_pEnvironment != nullptr ? g_pEnvironment->FindInstanceByHash(zoneHash) : nullptr;
    p.origin = origin;
    p.target = target;
    p.targetObject = objectOfId(targetId);
    p.elevation = elevation;
    p.heading = heading;
    p.speed = speed;
    p.flightStart = flightStart;
    p.launchTime = launchTime;
    p.endTime = endTime;
    p.targetHeight = targetHeight;
    p.horizontalSpeed = horizontalSpeed;
    p.verticalSpeed = verticalSpeed;
    p.gravityScale = gravityScale;
    p.lifetime = lifetime;
    p.squaredDistance = squaredDistance;
    std::copy(colour, colour + 4, p.trailColour);
    p.hitHook = hitCode < kFirstBadCode && m_codes.codeToHit != nullptr ? m_codes.codeToHit(hitCode) : nullptr;
    p.updateHook =
        updateCode < kFirstBadCode && m_codes.codeToUpdate != nullptr ? m_codes.codeToUpdate(updateCode) : nullptr;
    p.shooter = objectOfId(shooterId);
    p.lastHit = objectOfId(lastHitId);
    p.userObject = nullptr;
    if ((flags & CProjectile::FLAG_CARRIES_PIECE) != 0) {
        PropPiece* piece = g_pPropPool != nullptr ? g_pPropPool->PieceAt(pieceIndex) : nullptr;
        if (piece == nullptr) {
            DebugMessage("Projectiles: saved projectile %u carries piece %u, which does not exist", index, pieceIndex);
            // With the flag dropped, the null user object is no longer taken for a piece when the
            // flight is cleaned up.
            p.flags &= ~CProjectile::FLAG_CARRIES_PIECE;
        }
        p.userObject = piece;
    } else {
        p.userObject = objectOfId(userId);
    }
    p.particle = nullptr;
    if (particleIndex >= 0) {
        // The saved index is turned back into a pointer, so the particles, and likewise the
        // trails, must be restored before the projectiles.
        p.particle = g_pParticleManager != nullptr ? g_pParticleManager->Particle(static_cast<uint32_t>(particleIndex))
                                                   : nullptr;
        if (p.particle == nullptr) {
            DebugMessage("Projectiles: saved projectile %u names particle %d, which does not exist", index,
                         particleIndex);
        }
    }
    p.trail = nullptr;
    if (trailIndex >= 0) {
        p.trail = g_pTrailManager != nullptr ? g_pTrailManager->Trail(static_cast<uint32_t>(trailIndex)) : nullptr;
        if (p.trail == nullptr) {
            DebugMessage("Projectiles: saved projectile %u names trail %d, which does not exist", index, trailIndex);
        }
    }
    // Written directly because Restore does the counting; SetState would count an active record a
    // second time and a hit one not at all.
    p.state = state;
    return true;
}

void CProjectileManager::Restore(ByteReader& in, uint32_t count)
{
    using namespace projectile_manager;
    const size_t start = in.Position();
    if (m_projectiles != nullptr) {
        // The particle ring has been restored already and owns its slots: the links of the
        // state being replaced are dropped, not killed (they would kill restored particles).
        for (uint32_t i = 0; i < m_capacity; ++i) m_projectiles[i].particle = nullptr;
    }
    Reset();
    const uint32_t restored = m_projectiles != nullptr ? std::min(count, m_capacity) : 0;
    for (uint32_t i = 0; i < restored && in.Ok(); ++i) {
        // Each record is located from the block's start, so one that is rejected halfway cannot
        // shift those after it.
        const size_t at = start + i * kRecordSize;
        // Peeks at the state byte behind the kind, so a free slot is skipped without decoding its
        // record.
        if (!in.Seek(at + 1)) break;
        const uint8_t state = in.U8();
        CProjectile& p = m_projectiles[i];
        p.lightSlot = CProjectile::kNoLight;
        if (state == CProjectile::STATE_FREE) continue;
        if (state != CProjectile::STATE_ACTIVE && state != CProjectile::STATE_HIT) {
            DebugMessage("Projectiles: saved projectile %u has state %u; its slot stays free", i, state);
            continue;
        }
        in.Seek(at);
        if (!RestoreRecord(in, p, i)) {
            p.particle = nullptr;
            p.trail = nullptr;
            p.flags = 0;
            p.state = CProjectile::STATE_FREE;
            continue;
        }
        // Hit records count as well, as they keep their slot until Update cleans them up.
        ++m_activeCount;
    }
    // The chain moves on by the whole block whatever this pool could hold.
    if (!in.Seek(start + static_cast<size_t>(count) * kRecordSize)) {
        DebugMessage("Projectiles: the save ends inside the projectile block");
    }
}
