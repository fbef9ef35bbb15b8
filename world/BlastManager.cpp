/*
 * Raises blasts in a fixed ring and carries each through growth, damage and effects until its time
 * is up. AddBlast fills a slot; Update widens the blast's sphere frame by frame, and while it
 * grows a damage pass runs TriangleStep on the triangles met, which damages instances and scorches
 * surfaces. Units are handled apart from this: DamageUnit tests one unit against the slots at
 * their full radius. Create must succeed first, since there is no ring to fill or walk without it.
 * The pass reaches TriangleStep through file-wide state, so passes must not run on two threads.
 */
#include "world/BlastManager.h"

#include <cmath>
#include <new>

#include "Core/Angles.h"
#include "Core/BSphere.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "objects/ViewTests.h"
#include "platform/gfx/GfxTypes.h"
#include "render/Colour.h"
#include "render/Lights.h"
#include "render/SurfaceManager.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/NoiseEventManager.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"
#include "world/WorldLinks.h"
#include "world/WorldQuery.h"

CBlastManager* g_pBlastManager = nullptr;

namespace blastmanager {

constexpr float kSpreadPerSecond = 1500.0f;
// The inverse of kSpreadPerSecond: a blast's life before the minimum and the extras is just the
// time its sphere needs to reach full radius, 2 seconds for a radius of 3000.
constexpr float kLifetimePerUnit = 0.000666667f;  // seconds of life per unit of radius
constexpr uint32_t kMinimumLifetimeMs = 1000;
constexpr uint32_t kLongLifeFactor = 25;
constexpr uint32_t kAfterLifeMs = 1000;
constexpr uint32_t kLatePuffMs = 899;
constexpr uint32_t kLongSmokeReserveMs = 5000;
constexpr float kFlashRange = 7000.0f;
constexpr int32_t kBlastNoiseKind = 3;
constexpr uint32_t kBlastNoiseMs = 1000;
constexpr float kBlastNoiseReach = 5.0f;
constexpr uint32_t kCoverQueryFlags = 0x281E;
constexpr float kCover = 0.2f;
constexpr int32_t kDebrisProjectileKind = 102;
constexpr uint32_t kTrailBright = 0x20;
constexpr uint32_t kSurfaceBurnable = 0x40;
constexpr uint32_t kSurfaceThrowsDebris = 0x400;
// Every instance the sphere touches (see the design notes on the blast's sphere query).
constexpr float kTouchAll = 1.0f;
// Dust swirls along a scorch segment: per unit of length x (100 / spread) x factor.
constexpr float kScorchDensity = 0.05f;
constexpr uint32_t kFireballFlags = CParticle::FLAG_MOVING | CParticle::FLAG_DECELERATING | CParticle::FLAG_GROWING;

// The blast whose damage pass is running, and what the pass carries to the triangle step.
struct DamagePassState {
    Blast* blast = nullptr;
    CBlastManager* manager = nullptr;
    BlastCounters* counters = nullptr;
    float factor = 1.0f;
    float scorchFactor = 1.0f;
    float inverseSpread100 = 0.0f;
};
// Set by DamagePass for the length of one sphere query and pointing at a local there; null outside
// a pass, when TriangleStep returns at once.
DamagePassState* s_pass = nullptr;
// Environment instances damaged in this frame by all blasts together.
uint32_t s_instancesThisFrame = 0;

float Fraction() { return RandFloatRange(0.0f, 1.0f); }

// x, y and z are shares of the current spread by which a random vector is scaled, so particles
// start further out as the blast grows. A share of 0 keeps that axis at the blast's own position.
FVEC3 Offset(const Blast& blast, float x, float y, float z) {
    FVEC3 r;
    Vec3Random(r);
    return FVEC3{blast.position.x + r.x * x * blast.spread, blast.position.y + r.y * y * blast.spread,
                 blast.position.z + r.z * z * blast.spread};
}

// The direction particles of the blast are thrown in.
FVEC3 Thrown(const Blast& blast) {
    FVEC3 angles;
    // A cone blast throws along its own yaw with only the pitch varied; the cone's angle plays no
    // part here. Other blasts throw at any heading.
    if ((blast.flags & BLASTF_CONE) != 0) {
        angles = FVEC3{RandFloatRange(-50.0f, 0.0f), blast.yaw, 0.0f};
    } else {
        const float pitch = RandFloatRange(-70.0f, -20.0f);
        angles = FVEC3{pitch, RandFloatRange(0.0f, 360.0f), 0.0f};
    }
    FVEC3 direction;
    AnglesToDirection(angles, direction);
    return direction;
}

// Alpha goes in the top byte, then red, green and blue: 255, 10, 20, 30 gives 0xFF0A141E. The
// masks keep a value above 255 from spilling into its neighbour.
uint32_t PackColour(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return ((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}

// The environment's own lights come first and the world lights are the fallback; the result can
// still be null, which Flash checks.
CLights* FlashLights() {
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    return lights != nullptr ? lights : g_pWorldLights;
}

// Where the triangle's edges cross the sphere (object space), in edge order.
int EdgeCrossings(const FBSPPolygon& polygon, const BSPHERE& sphere, FVEC3* out, int capacity) {
    const int count = polygon.VertexCount();
    int found = 0;
    const float r2 = sphere.radius * sphere.radius;
    for (int i = 0; i < count && found < capacity; ++i) {
        const FVEC3 a = polygon.Vertex(i);
        const FVEC3 b = polygon.Vertex((i + 1) % count);
        const FVEC3 d = Vec3Sub(b, a);
        const FVEC3 m = Vec3Sub(a, sphere.centre);
        // A point of the edge is a + t * d, and setting its distance from the centre to the radius
        // gives a quadratic in t. With radius 1 about the origin and an edge from x = -2 to x = 2,
        // qa = 16, qb = -16, qc = 3 and disc = 64, so t is 0.25 and 0.75: the crossings at x = -1
        // and x = 1.
        const float qa = Vec3Dot(d, d);
        // An edge without length has no direction, and qa is the divisor below.
        if (qa <= 0.0f) continue;
        const float qb = 2.0f * Vec3Dot(m, d);
        const float qc = Vec3Dot(m, m) - r2;
        const float disc = qb * qb - 4.0f * qa * qc;
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        const float t[2] = {(-qb - root) / (2.0f * qa), (-qb + root) / (2.0f * qa)};
        const int roots = disc > 0.0f ? 2 : 1;  // a grazing edge crosses once
        for (int k = 0; k < roots && found < capacity; ++k) {
            // Roots outside 0 to 1 lie on the edge's line but beyond its ends.
            if (t[k] >= 0.0f && t[k] <= 1.0f) out[found++] = Vec3Add(a, Vec3Scale(d, t[k]));
        }
    }
    return found;
}

// Scorching of a burnable surface: dust swirls along each segment between two crossings of the
// triangle's edges with the sphere, tinted with the surface colour.
void Scorch(const FBSPPolygon& polygon, const FVEC3& normal, const BSPHERE& sphere, const _SURFACEPROP& surface,
            const CollideSphereUser* user, DamagePassState& pass) {
    constexpr int kMaxCrossings = 64;
    FVEC3 crossings[kMaxCrossings];
    const int found = EdgeCrossings(polygon, sphere, crossings, kMaxCrossings);
    if (found < 2) return;
    const CColour surfaceColour(surface.words[0]);
    // Held to 1 because the strong blast's factor of 3 can exceed it: 0.5 would give 1.5, and 255
    // times that would lose its high bits in PackColour.
    const float alpha = std::fmin(surfaceColour.alpha * pass.scorchFactor, 1.0f);
    const uint32_t tint = PackColour(static_cast<uint32_t>(alpha * 255.0f), static_cast<uint32_t>(surfaceColour.red * 255.0f),
                                     static_cast<uint32_t>(surfaceColour.green * 255.0f),
                                     static_cast<uint32_t>(surfaceColour.blue * 255.0f));
    FVEC3 worldNormal = normal;
    // The triangle comes in the instance's space when the query names an instance, so normal and
    // crossings are converted; without one they are used as they stand.
    if (user != nullptr && user->instance != nullptr) user->instance->LocalToWorldVector(user->object, normal, worldNormal);
    worldNormal = Vec3Normalize(worldNormal);
    // Crossings are taken two by two in edge order, 0 with 1 and 2 with 3; an odd one at the end
    // is dropped.
    for (int i = 0; i + 1 < found; i += 2) {
        FVEC3 a = crossings[i];
        FVEC3 b = crossings[i + 1];
        if (user != nullptr && user->instance != nullptr) {
            user->instance->LocalToWorldPoint(user->object, crossings[i], a);
            user->instance->LocalToWorldPoint(user->object, crossings[i + 1], b);
        }
        const float length = Vec3Length(Vec3Sub(b, a));
        // Dividing by the spread keeps the count from rising with blast size: a segment of 400 at
        // spread 200 gives 400 * 0.5 * 0.05 = 10 swirls, and so does 800 at spread 400. The factor
        // of 7 makes that 70. Short segments round down to none.
        const int swirls = static_cast<int>(length * pass.inverseSpread100 * pass.factor * kScorchDensity);
        for (int k = 0; k < swirls && g_pParticleManager != nullptr; ++k) {
            // The half step puts each swirl in the middle of its share of the segment: four swirls
            // sit at 0.125, 0.375, 0.625 and 0.875, none on the ends.
            const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(swirls);
            CParticle* particle = g_pParticleManager->AddParticle(Vec3Lerp(a, b, t), PT_DUST_SWIRL);
            if (particle == nullptr) break;
            particle->SetPackedColour(tint);
            ++pass.counters->particlesMade;
        }
        if ((surface.flags & kSurfaceThrowsDebris) != 0) {
            pass.counters->particlesMade +=
                static_cast<uint32_t>(CSurfaceDebris::Spawn(Vec3Lerp(a, b, 0.5f), worldNormal, surface));
        }
    }
}

// The blast's step for one triangle met by its sphere.
void TriangleStep(const FBSPPolygon& polygon, float nx, float ny, float nz, float /*d*/, const BSPHERE& sphere) {
    if (s_pass == nullptr || s_pass->blast == nullptr) return;
    DamagePassState& pass = *s_pass;
    Blast& blast = *pass.blast;
    // The callback receives geometry only; which instance the triangle belongs to comes from the
    // user record that DamagePass handed to the query.
    const CWorldQuery* query = CWorldQuery::Active();
    const CollideSphereUser* user = query != nullptr ? static_cast<const CollideSphereUser*>(query->userRecord) : nullptr;
    CEnvInstance* instance = user != nullptr ? user->instance : nullptr;
    // This return comes before the scorching too, so an owner-only blast leaves no marks on
    // anything but its owner's instances.
    if ((blast.flags & BLASTF_OWNERONLY) != 0 && (instance == nullptr || instance->owner != blast.owner)) return;

    // One instance at most is damaged per frame, by all blasts together; others wait for a later
    // frame's pass. An instance has many triangles, so it must also be kept from being hit once
    // for each: its tag names the last blast that examined it, and the blast's own list still
    // knows it after another blast has overwritten the tag.
    if (instance != nullptr && s_instancesThisFrame == 0 && instance->owner == nullptr &&
        instance->lastBlast != blast.number && !blast.HasDamaged(instance)) {
        // Tagged before the distance and flag tests, so an instance that fails them is not
        // measured again for its next triangle.
        instance->lastBlast = blast.number;
        const FVEC4& world = instance->GetWorldSphere();
        const FVEC3 centre{world.x, world.y, world.z};
        const BoundRecord* bounds = instance->GetObjectBounds();
        const float limit = (bounds != nullptr ? bounds->sphere.radius : 0.0f) + blast.radius;
        const float distance = Vec3Length(Vec3Sub(centre, blast.position));
        if (distance <= limit && limit > 0.0f && (instance->flags & INSTF_DAMAGEABLE) != 0) {
            // Counted before the damage: a destroyed instance may raise a blast of its own.
            ++s_instancesThisFrame;
            ++pass.counters->instancesDamaged;
            blast.RememberDamaged(instance);
            // Damage falls in a straight line from full at the instance's centre to 0 where the
            // two spheres just touch: with a limit of 1000, a distance of 250 and damage 80, it is
            // 0.75 * 80 = 60.
            instance->Damage((1.0f - distance / limit) * blast.damage);
        }
    }

    const CSurfaceManager* surfaces = GetSurfaceManager();
    const _SURFACEPROP* surface =
        surfaces != nullptr ? surfaces->GetSurface(polygon.Surface() & CSurfaceManager::kSurfaceMask) : nullptr;
    if (surface != nullptr && (surface->flags & kSurfaceBurnable) != 0) {
        Scorch(polygon, FVEC3{nx, ny, nz}, sphere, *surface, user, pass);
    }
}

}  // namespace blastmanager

bool Blast::HasDamaged(const CEnvInstance* instance) const {
    for (int32_t i = 0; i < damagedCount && i < kDamagedMemory; ++i) {
        if (damaged[i] == instance) return true;
    }
    return false;
}

void Blast::RememberDamaged(CEnvInstance* instance) {
    // Past the memory the instance's own tag is all there is, as before.
    if (damagedCount < kDamagedMemory) damaged[damagedCount++] = instance;
}

CBlastManager::CBlastManager(uint32_t capacity) : m_capacity(capacity) {}

// The manager's own clock wins over the game clock. Without either the time is 0.
uint32_t CBlastManager::NowMs() const {
    const CClock* clock = m_clock != nullptr ? m_clock : g_pGameClock;
    return clock != nullptr ? clock->GetMilliseconds() : 0;
}

// The ring's storage comes from the heap buffer as raw memory, so each slot is constructed in
// place before Clear touches its flags. A capacity of 0 counts as failure, which lets the rest of
// the code divide by the capacity once m_blasts is set.
int CBlastManager::Create(CLinearBuffer* heap) {
    CLinearBuffer* from = heap != nullptr ? heap : g_pGlobalHeap;
    m_blasts = nullptr;
    if (from != nullptr && m_capacity > 0) {
        m_blasts = static_cast<Blast*>(from->Allocate(sizeof(Blast) * m_capacity, alignof(Blast)));
    }
    if (m_blasts == nullptr) {
        DebugMessage("Blast manager: no room for %u blasts in the global heap", m_capacity);
        return 0;
    }
    for (uint32_t i = 0; i < m_capacity; ++i) new (&m_blasts[i]) Blast{};
    Clear();
    return 1;
}

// Clearing the flags is enough to end a blast, because AddBlast resets the whole slot before
// reuse. A negative flash time means that no flash is running.
void CBlastManager::Clear() {
    m_flashTime = -1.0f;
    if (m_blasts != nullptr) {
        for (uint32_t i = 0; i < m_capacity; ++i) m_blasts[i].flags = 0;
    }
    m_next = 0;
    m_serial = 0;
    m_counters = BlastCounters{};
}

void CBlastManager::SetSoundCallback(SoundCallback callback) {
    // Null is ignored and leaves the earlier callback in place, so this cannot switch the sound
    // off.
    if (callback != nullptr) m_soundCallback = callback;
}

int CBlastManager::AddBlast(const FVEC3& position, CEnvInstance* startObject, float radius, float damage, CHLO* source,
                            int makeNoise, uint32_t flags, CHLO* owner, float yaw, float coneAngle, void* soundBank) {
    if (m_blasts == nullptr) {
        DebugMessage("Blast at %.1f %.1f %.1f not raised: no blast ring", static_cast<double>(position.x),
                     static_cast<double>(position.y), static_cast<double>(position.z));
        return -1;
    }
    uint32_t index = m_next % m_capacity;
    // Looks for a slot that is not live, starting after the last one filled. If all are live the
    // walk comes full circle and the starting slot is overwritten: with four slots and a start at
    // 2 it passes 3, 0 and 1 and ends at 2 again.
    for (uint32_t passed = 0; passed < m_capacity && (m_blasts[index].flags & BLASTF_LIVE) != 0; ++passed) {
        index = (index + 1) % m_capacity;
    }
    Blast& blast = m_blasts[index];
    blast = Blast{};
    blast.position = position;
    blast.startObject = startObject;
    blast.radius = radius;
    blast.damage = damage;
    blast.source = source;
    blast.owner = owner;
    blast.yaw = yaw;
    blast.coneAngle = coneAngle;
    blast.flags = flags | BLASTF_LIVE;
    blast.spread = 0.0f;
    // The number, not the slot, identifies a blast to units and instances, since slots are used
    // again.
    blast.number = m_serial++;

    // The value is in milliseconds, whatever its name: radius 3000 gives 2000, while radius 900
    // gives 600 and is raised to 1000. A long blast multiplies this by 25 before the after-life is
    // added, so radius 3000 then ends after 51000 ms.
    const float seconds = radius * blastmanager::kLifetimePerUnit * 1000.0f;
    uint32_t lifetime = seconds > static_cast<float>(blastmanager::kMinimumLifetimeMs) ? static_cast<uint32_t>(seconds)
                                                                                      : blastmanager::kMinimumLifetimeMs;
    if ((flags & BLASTF_LONG) != 0) lifetime *= blastmanager::kLongLifeFactor;
    blast.endTime = NowMs() + lifetime + blastmanager::kAfterLifeMs;

    if (source != nullptr && makeNoise == 1 && g_pNoiseEventManager != nullptr) {
        NoiseEventRequest noise;
        noise.x = position.x;
        noise.y = position.y;
        noise.z = position.z;
        noise.valueA = 0;
        noise.duration = blastmanager::kBlastNoiseMs;
        noise.radius = blastmanager::kBlastNoiseReach * radius;
        noise.source = source;
        noise.kind = blastmanager::kBlastNoiseKind;
        if (g_pNoiseEventManager->AddEvent(noise) != 0) ++m_counters.noisePosted;
    }
    if ((flags & BLASTF_FLASH) != 0) {
        // There is one flash for the whole manager; a newer blast takes it over and starts it
        // afresh.
        m_flashTime = kFlashSeconds;
        m_flashBlast = index;
    }
    if ((flags & BLASTF_SOUND) != 0 && m_soundCallback != nullptr) m_soundCallback(position, soundBank);
    m_next = (index + 1) % m_capacity;
    return static_cast<int>(index);
}

// Applies to one unit the blasts that may hurt units, skipping those it owns and the one that hit
// it last. The current spread is not consulted: a unit within the full radius is hit at the first
// call after the blast is raised, not when the sphere arrives.
void CBlastManager::DamageUnit(CHLO* unit, const FVEC3* eye) {
    if (m_blasts == nullptr || unit == nullptr) return;
    CWorldLinks& links = WorldLinks();
    CEnvInstance* model = links.GetModelInstance(unit);
    if (model == nullptr) return;
    FVEC3 position;
    model->GetPosition(position);
    for (uint32_t i = 0; i < m_capacity; ++i) {
        const Blast& blast = m_blasts[i];
        constexpr uint32_t kNeeded = BLASTF_LIVE | BLASTF_DAMAGES | BLASTF_UNITS;
        // All three bits must be set together; testing for a non-zero result would let one of them
        // suffice.
        if ((blast.flags & kNeeded) != kNeeded || blast.owner == unit) continue;
        if (blast.number == links.GetLastBlast(unit)) continue;
        const float distance = Vec3Length(Vec3Sub(position, blast.position));
        if (distance >= blast.radius) continue;
        if ((blast.flags & BLASTF_CONE) != 0 &&
            isInFieldOfView(&blast.position, blast.yaw, &position, blast.coneAngle) == 0) {
            continue;
        }
        // Starts as a point at the unit's position, which stands if the model has no bounds. With
        // bounds, the centre is moved to world space and the radius is taken over unscaled.
        BSPHERE bounds{position, 0.0f};
        if (const BoundRecord* record = model->GetObjectBounds()) {
            model->worldMatrix.TransformPoint(record->sphere.centre, bounds.centre);
            bounds.radius = record->sphere.radius;
        }
        if (spheresOverlap(bounds, BSPHERE{blast.position, blast.radius}) == 0) continue;
        float cover = 1.0f;
        // A ray result of 0 between the blast and the eye cuts the damage to a fifth. Without an
        // eye position or an environment no ray is cast and the damage stays whole.
        if (eye != nullptr && g_pEnvironment != nullptr &&
            g_pEnvironment->CastRay(blast.startObject, blast.position, *eye, blastmanager::kCoverQueryFlags, nullptr,
                                    nullptr, nullptr) == 0) {
            cover = blastmanager::kCover;
        }
        const float centreDistance = Vec3Length(Vec3Sub(bounds.centre, blast.position));
        const float limit = bounds.radius + blast.radius;
        // Fades to 0 where the spheres touch: blast radius 950, bounds radius 50, centre distance
        // 400, damage 100 and cover 0.2 give 0.6 * 100 * 0.2 = 12. The limit is above 0 here,
        // since the distance test has already ruled out a blast without radius.
        const float damage = (1.0f - centreDistance / limit) * blast.damage * cover;
        const FVEC3 direction = Vec3Normalize(Vec3Sub(position, blast.position));
        links.Hit(unit, direction, damage, blast.source);
        links.SetLastBlast(unit, blast.number);
        ++m_counters.unitsHit;
    }
}

// Asks for a light anew on each frame of the flash and keeps no slot between frames. The time runs
// down even when no light can be had, so a flash is never prolonged.
void CBlastManager::Flash(float dt) {
    if (m_flashTime < 0.0f) return;
    m_flashTime -= dt;
    if (m_flashTime < 0.0f || m_blasts == nullptr) return;
    CLights* lights = blastmanager::FlashLights();
    if (lights == nullptr) return;
    const int slot = lights->AddDynamicLight(0, plat::LIGHT_POINT);
    if (slot == CLights::kNone) return;
    const float t = m_flashTime / kFlashSeconds;
    lights->SwitchOn(slot);
    lights->SetPosition(slot, m_blasts[m_flashBlast % m_capacity].position);
    // t runs from 1 down to 0, and the range is near 0 at both ends. It is about 3700 at t = 0.75
    // and 3500 at t = 0.5, so the light swells faster than it dies away.
    lights->SetRange(slot, std::sin(kPi * t) * t * blastmanager::kFlashRange);
    lights->SetDiffuse(slot, CColour(0.9f, 0.7f, 0.4f, 1.0f), 0.0f);
}

void CBlastManager::Update() {
    const CClock* clock = m_clock != nullptr ? m_clock : g_pGameClock;
    if (clock == nullptr) return;
    const float dt = clock->GetFrameTime();
    const uint32_t now = clock->GetMilliseconds();
    Flash(dt);
    if (m_blasts == nullptr) return;
    // Only the lowest bit of the frame's length in thirtieths counts: 0.016 s gives one pass, 0.04
    // s gives two, and 0.07 s gives one again.
    const int passes = 1 + (static_cast<int>(dt * 30.0f) & 1);
    // Reset ahead of the loop and not inside it, because the limit on damaged instances is shared
    // by the blasts of a frame.
    blastmanager::s_instancesThisFrame = 0;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        Blast& blast = m_blasts[i];
        if ((blast.flags & BLASTF_LIVE) == 0) continue;
        if (now > blast.endTime) {
            blast.flags &= ~BLASTF_LIVE;
            continue;
        }
        WorldLinks().ShakeFromBlast(blast.position, blast.radius, blast.flags);
        if (blast.spread < blast.radius) {
            blast.spread += dt * blastmanager::kSpreadPerSecond;
            // The frame that reaches the full radius only holds the spread there and runs no
            // damage pass. From then on the blast does no more harm to instances or panes, but its
            // effects go on until endTime.
            if (blast.spread >= blast.radius) {
                blast.spread = blast.radius;
            } else if ((blast.flags & BLASTF_DAMAGES) != 0 && blast.startObject != nullptr) {
                DamagePass(blast);
                CGlazier* glass = g_pEnvironment != nullptr ? g_pEnvironment->GetGlassManager() : nullptr;
                if (glass != nullptr) {
                    m_counters.panesShattered += static_cast<uint32_t>(glass->ShatterPanesNear(blast.position, blast.spread));
                }
            }
        }
        StepEffects(blast, i, passes, now, clock->GetFrameCounter());
    }
}

void CBlastManager::DamagePass(Blast& blast) {
    // A sphere of no size meets nothing (and would have no inverse spread).
    if (g_pEnvironment == nullptr || !(blast.spread > 0.0f)) return;
    blastmanager::DamagePassState pass;
    pass.blast = &blast;
    pass.manager = this;
    pass.counters = &m_counters;
    // The last tenth of the growth scorches seven times as densely, as a strong blast does
    // throughout: for radius 1000 that begins above a spread of 900.
    pass.factor = ((blast.flags & BLASTF_STRONG) != 0 || blast.spread > 0.9f * blast.radius) ? 7.0f : 1.0f;
    pass.scorchFactor = (blast.flags & BLASTF_STRONG) != 0 ? 3.0f : 1.0f;
    pass.inverseSpread100 = 100.0f / blast.spread;
    // The earlier pointer is put back after the query, so a pass started inside another leaves the
    // outer one intact and none is left pointing at a dead local.
    blastmanager::DamagePassState* outer = blastmanager::s_pass;
    blastmanager::s_pass = &pass;
    CollideSphereUser user;
    g_pEnvironment->CollideSphere(blast.startObject, blast.position, blast.spread, blastmanager::TriangleStep, &user,
                                  blastmanager::kTouchAll);
    blastmanager::s_pass = outer;
}

void CBlastManager::StepEffects(Blast& blast, uint32_t index, int passes, uint32_t now, uint32_t frameCounter) {
    const bool large = (blast.flags & BLASTF_LARGE) != 0 && g_pParticleManager != nullptr;
    // The size factor belongs to the shared particle manager, so it must go back to 1 at the end;
    // a return in between would enlarge other particles as well.
    if (large) g_pParticleManager->SetSizeFactor(1.75f);
    if (0.7f * blast.radius > blast.spread || (blast.flags & BLASTF_LONG) != 0) {
        // Each step may make a fireball and every second one smoke: one pass gives up to two
        // fireballs and one smoke, two passes twice that. Fireballs stop at 60 percent of the
        // radius, and smoke at 70 percent unless the blast is long.
        for (int step = 0; step < 2 * passes; ++step) {
            if ((blast.flags & BLASTF_FLASH) != 0 && 0.6f * blast.radius > blast.spread) Fireball(blast);
            if ((step & 1) != 0) Smoke(blast, index, now, frameCounter, false);
        }
    }
    if ((blast.flags & BLASTF_DEBRIS) != 0) ThrowDebris(blast);
    // The after-life is 1000 ms and this window 899, so late puffs begin about 100 ms after the
    // blast's lifetime proper has run out.
    if ((blast.flags & BLASTF_LATEPUFFS) != 0 && now > blast.endTime - blastmanager::kLatePuffMs) {
        Smoke(blast, index, now, frameCounter, true);
    }
    if (large) g_pParticleManager->SetSizeFactor(1.0f);
}

void CBlastManager::Fireball(const Blast& blast) {
    if (g_pParticleManager == nullptr) return;
    CParticle* particle = g_pParticleManager->AddParticle(blastmanager::Offset(blast, 0.1f, 0.1f, 0.1f), PT_EXPLOSION);
    if (particle == nullptr) return;
    ++m_counters.particlesMade;
    particle->direction = blastmanager::Thrown(blast);
    particle->speed = 200.0f;
    particle->flags |= blastmanager::kFireballFlags;
    // Size gained per second from a lifetime in milliseconds: from 100 to 600 in 500 ms is 1000 a
    // second. A lifetime of 0 would divide by zero.
    particle->growthRate = particle->lifetime != 0
                               ? (particle->endSize - particle->size) * 1000.0f / static_cast<float>(particle->lifetime)
                               : 0.0f;
}

void CBlastManager::Smoke(const Blast& blast, uint32_t index, uint32_t now, uint32_t frameCounter, bool latePuff) {
    if (g_pParticleManager == nullptr) return;
    enum { kNone, kLong, kShort, kGrey } smoke = kNone;
    if (latePuff) {
        smoke = kShort;
    } else if ((blast.flags & BLASTF_LONG) != 0) {
        const bool grown = blast.spread >= 0.7f * blast.radius;
        // endTime is compared with now first because the difference is unsigned and would wrap to
        // a huge value once the time has passed.
        const bool timeLeft = blast.endTime > now && blast.endTime - now > blastmanager::kLongSmokeReserveMs;
        // Lets a slot smoke on one frame in 32, and adding the index spreads the slots over
        // different frames: slot 0 on frame 32, slot 3 on frame 29.
        if (!grown || !timeLeft || ((frameCounter + index) & 31u) != 0) return;
        smoke = kLong;
    } else if ((blast.flags & BLASTF_SHORTSMOKE) != 0) {
        smoke = kShort;
    } else if ((blast.flags & BLASTF_GREYSMOKE) != 0) {
        smoke = kGrey;
    } else {
        return;
    }
    const bool flat = smoke == kLong && (blast.flags & BLASTF_LARGE) != 0;
    const FVEC3 at = flat ? blastmanager::Offset(blast, 0.2f, 0.0f, 0.2f) : blastmanager::Offset(blast, 0.1f, 0.1f, 0.1f);
    CParticle* particle = g_pParticleManager->AddParticle(at, PT_ALPHA_SMOKE);
    if (particle == nullptr) return;
    ++m_counters.particlesMade;
    const FVEC3 direction = blastmanager::Thrown(blast);
    float seconds = 0.0f;
    uint32_t colour = 0;
    if (smoke == kLong) {
        // Speed follows the vertical part of the direction: 0.5 gives 1.5 * 100 * 0.3 = 45 here
        // and 180 for the other kinds. Long smoke also lives longer, 10 to 20 seconds against 1.5
        // to 3.
        particle->speed = (2.0f * direction.y + 0.5f) * 100.0f * 0.3f;
        seconds = RandFloatRange(2.0f, 4.0f) * 5.0f;
        // The negative sum wraps into a byte: a draw of 0 gives -64, which is 192, so alpha lies
        // around 192 by up to 10 either way.
        const uint32_t alpha = static_cast<uint32_t>(RandIntRange(-10, 10) - 64) & 0xFFu;
        colour = blastmanager::PackColour(alpha, 108 + RandIntBelow(10), 108 + RandIntBelow(10), 108 + RandIntBelow(10));
    } else {
        particle->speed = (2.0f * direction.y + 0.5f) * 100.0f * 1.2f;
        seconds = RandFloatRange(2.0f, 4.0f) * 0.75f;
        if (smoke == kGrey) {
            colour = blastmanager::PackColour(255, 120 + RandIntBelow(10), 120 + RandIntBelow(10), 120 + RandIntBelow(10));
        } else if ((blast.flags & BLASTF_BLACK) != 0) {
            colour = blastmanager::PackColour(255, 10 + RandIntBelow(10), 10 + RandIntBelow(10), 10 + RandIntBelow(10));
        } else {
            colour = blastmanager::PackColour(255, 139 + RandIntBelow(10), 130 + RandIntBelow(10), 104 + RandIntBelow(10));
        }
    }
    particle->direction = direction;
    particle->SetSize(RandFloatRange(300.0f, 1000.0f) * 1.25f);
    particle->SetEndSize(RandFloatRange(1700.0f, 2400.0f));
    const uint32_t ms = static_cast<uint32_t>(seconds * 1000.0f);
    if (ms != 0) particle->SetLifetime(ms);
    particle->flags |= CParticle::FLAG_MOVING;
    particle->SetPackedColour(colour);
    particle->flags |= CParticle::FLAG_DECELERATING;
}

// Throws at most one projectile per call, and StepEffects calls it on each frame while the blast
// lives, not only during growth. The start object is passed on as the projectile's owner, so a
// blast without one throws nothing.
void CBlastManager::ThrowDebris(const Blast& blast) {
    if (blast.startObject == nullptr || g_pProjectileManager == nullptr) return;
    const float s = blast.spread;
    _PROJECTILEINFO info;
    info.Clear();
    info.owner = blast.startObject;
    // The start lies within half the spread to each side and up to a quarter above: for spread
    // 400, 200 sideways and 0 to 100 up.
    info.start = FVEC3{blast.position.x + RandFloatRange(-s * 0.5f, s * 0.5f),
                          blast.position.y + RandFloatRange(0.0f, s * 0.25f),
                          blast.position.z + RandFloatRange(-s * 0.5f, s * 0.5f)};
    info.heading = RandFloatRange(0.0f, 359.0f);
    info.elevation = RandFloatRange(10.0f, 50.0f);
    info.speed = RandFloatRange(10.0f, 30.0f) * 100.0f;
    info.kind = blastmanager::kDebrisProjectileKind;
    info.flags = CProjectile::FLAG_TRAIL;
    // Red and green share one draw and blue stays at 0.25 or less, so trails range from dark to
    // bright yellow.
    const float c = blastmanager::Fraction();
    const float b = RandFloatRange(0.0f, 0.25f);
    info.trailRed = c;
    info.trailGreen = c;
    info.trailBlue = b;
    info.trailAlpha = 0.5f;
    CProjectile* projectile = g_pProjectileManager->Fire(info);
    if (projectile == nullptr) return;
    ++m_counters.projectilesThrown;
    projectile->SetLifetime(static_cast<uint32_t>(RandFloatRange(0.5f, 1.25f) * 1000.0f));
    if (projectile->trail != nullptr) {
        projectile->trail->width = RandFloatRange(5.0f, 15.0f);
        projectile->trail->flags |= blastmanager::kTrailBright;
    }
}

void SpawnBlastDebris(const FVEC3& position, float radius, float factor) {
    if (g_pParticleManager == nullptr) return;
    // The count grows with the square of the radius: 300 with factor 1 gives about 2.83, and the
    // loop, taking off 1 each time until nothing is left, makes three flames. A radius of 0 makes
    // none.
    float n = radius * radius * 0.000314159f * factor * 0.1f;
    const float reach = std::fabs(radius);
    while (n > 0.0f) {
        const float angle = RandFloatRange(-kPi, kPi);
        const float r = RandFloatRange(0.0f, reach);
        const FVEC3 at{position.x + std::sin(angle) * r, position.y - 0.1f * radius, position.z + std::cos(angle) * r};
        // Stops at the first refusal, since a large radius could otherwise go on asking many times
        // in vain.
        if (g_pParticleManager->AddParticle(at, PT_FLAME) == nullptr) break;
        n -= 1.0f;
    }
}
