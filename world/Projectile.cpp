/*
 * Carries one projectile through its flight, advancing it once per step along a guided line, a
 * straight line or an arc. Each step works out the new position from the clock, then may cast the
 * travelled segment against the world. An arrival or a strike goes through OnHit, which marks the
 * slot hit and runs the launcher's hook, and the hook may start the flight again with Bounce. The
 * slot's state feeds the manager's counts, so changes into and out of the free state normally go
 * through SetState.
 */
#include "world/Projectile.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/FastTrig.h"
#include "render/Lights.h"
#include "world/EnvInstance.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"
#include "world/TrailManager.h"
#include "world/WorldLinks.h"

namespace projectile_motion {

constexpr uint32_t kDirectQueryFlags = 0x1c;
constexpr uint32_t kBallisticQueryFlags = 0x85c;
constexpr uint8_t kTrailType = 12;

// A zero vector comes back unchanged instead of being divided by its zero length; (0, 3, 4)
// becomes (0, 0.6, 0.8).
FVEC3 normalisedOrZero(const FVEC3& v)
{
    const float length = Vec3Length(v);
    return length > 0.0f ? Vec3Scale(v, 1.0f / length) : v;
}

uint32_t queryFlagsFor(uint32_t base, uint32_t projectileFlags)
{
    uint32_t flags = base;
    if (projectileFlags & CProjectile::FLAG_PASSES_OBJECTS) flags |= QUERYF_SKIPRUNTIME;
    if (projectileFlags & CProjectile::FLAG_QUERY_BIT1) flags |= 0x1;
    return flags;
}

}  // namespace projectile_motion

// One pointer field serves two types, and FLAG_CARRIES_PIECE decides the cast, so UserObject and
// Piece are never both non-null.
CHLO* CProjectile::UserObject() const
{
    return (flags & FLAG_CARRIES_PIECE) != 0 ? nullptr : static_cast<CHLO*>(userObject);
}

PropPiece* CProjectile::Piece() const
{
    return (flags & FLAG_CARRIES_PIECE) != 0 ? static_cast<PropPiece*>(userObject) : nullptr;
}

// The old state is compared before it is overwritten. Moves between active and hit leave the
// counts alone, so a projectile that bounces out of the hit state is not counted twice.
void CProjectile::SetState(int32_t newState)
{
    if (manager != nullptr) {
        if (newState == STATE_ACTIVE && state == STATE_FREE) manager->ProjectileActivated();
        if (newState == STATE_FREE && state != STATE_FREE) manager->ProjectileFreed();
    }
    state = newState;
}

// The state is set before the hook runs, so that a hook calling Bounce or Release has the last
// word. Writing it directly is enough, since a hit slot still counts as in use.
int32_t CProjectile::OnHit(_HITINFO* hit)
{
    state = STATE_HIT;
    return hitHook != nullptr ? hitHook(this, hit) : 0;
}

void CProjectile::Bounce(const FVEC3& point, float speedFactor, float newHeading, float newElevation)
{
    using namespace projectile_motion;
    SetState(STATE_ACTIVE);
    speed *= speedFactor;
    heading = newHeading;
    elevation = newElevation;
    // Must be taken before origin and position are overwritten. A round flying along +x into x =
    // 10 gets back = (-1, 0, 0) and restarts at x = 9.5, off the surface it struck.
    const FVEC3 back = normalisedOrZero(Vec3Sub(previousPosition, position));
    origin = Vec3Add(point, Vec3Scale(back, 0.5f));
    position = origin;
    if (trail != nullptr) {
        trail->End();
        trail = nullptr;
    }
    if ((flags & FLAG_TRAIL) != 0 && g_pTrailManager != nullptr) {
        // Colours are stored red, blue, green, so indices 2 and 1 are swapped here to pass red,
        // green, blue.
        trail = g_pTrailManager->AddTrail(kTrailType, trailColour[0], trailColour[2], trailColour[1], trailColour[3],
                                          &position);
        if (trail != nullptr) trail->flags |= CTrail::FLAG_LIT;
    }
    const uint32_t now = manager != nullptr ? manager->NowMs() : 0;
    // The arc is computed from origin and the time since flightStart, so both must restart
    // together.
    flightStart = now;
    launchTime = now;
    if (kind == KIND_STRAIGHT) return;
    if (elevation < 0.0f) {
        elevation += 360.0f;
    } else if (elevation >= 360.0f) {
        elevation -= 360.0f;
    }
    const float radians = elevation * kDegreesToRadians;
    horizontalSpeed = FastCos(radians) * speed;
    verticalSpeed = FastSin(radians) * speed;
}

void CProjectile::Release()
{
    DetachTrail();
    DetachParticle();
    userObject = nullptr;
    updateHook = nullptr;
    shooter = nullptr;
    lastHit = nullptr;
    SetState(STATE_FREE);
    hitHook = nullptr;
}

void CProjectile::Clear()
{
    state = STATE_FREE;
    flags = 0;
    DetachParticle();
}

// Clearing FLAG_TRAIL as well keeps a later Bounce from starting a new trail.
void CProjectile::DetachTrail()
{
    if (trail == nullptr) return;
    flags &= ~FLAG_TRAIL;
    trail->End();
    trail = nullptr;
}

void CProjectile::DetachParticle()
{
    // A slot the ring has freed meanwhile is not its particle any more.
    if (particle != nullptr && particle->State() != CParticle::STATE_FREE) particle->Kill();
    particle = nullptr;
}

void CProjectile::AttachParticle(CParticle* attached)
{
    if (particle != nullptr && particle->IsLive() && (particle->flags & CParticle::FLAG_TIMED) == 0) particle->Kill();
    particle = attached;
}

void CProjectile::SetLight(uint8_t slot)
{
    lightSlot = slot;
    CLights* lights = manager != nullptr ? manager->GetLights() : nullptr;
    if (LightRecord* light = lights != nullptr ? lights->GetLight(slot) : nullptr; light != nullptr) {
        light->flags |= LIGHT_KEEP;
    }
}

// The cast writes the hit point and the zone reached back into the projectile, so a caller that
// may reject the hit has to save the position first.
bool CProjectile::CastStep(uint32_t queryFlags, _HITINFO** hit)
{
    if (manager == nullptr) return false;
    *hit = nullptr;
    // As the environment's cast answers: 0 when something was hit.
    return manager->Cast(zoneInstance, previousPosition, position, queryFlags, &position, hit, &zoneInstance) == 0 &&
           *hit != nullptr;
}

void CProjectile::MoveDirect(float arrivalRadiusSquared)
{
    using namespace projectile_motion;
    const uint32_t now = manager != nullptr ? manager->NowMs() : 0;
    const auto t = static_cast<float>(now - flightStart);
    previousPosition = position;
    if (kind == KIND_DIRECT) {
        if ((flags & FLAG_FOLLOWS_TARGET) != 0 && targetObject != nullptr) {
            WorldLinks().GetObjectPosition(targetObject, target);
        }
        const FVEC3 w = Vec3Sub(target, origin);
        const float across = std::sqrt(w.x * w.x + w.z * w.z);
        if (across > 0.0f) {
            // Speed is measured along the ground, and height follows in proportion. With a target
            // 30 across and 40 up at speed 10, one second gives a factor of 1/3: 10 across and
            // 13.3 up.
            position = Vec3Add(origin, Vec3Scale(w, t * speed * 0.001f / across));
        } else {
            // Straight above or below its origin there is no path along the ground to follow:
            // the round arrives at once.
            position = target;
        }
        const float s = Vec3LengthSq(Vec3Sub(position, target));
        // Growing distance means the target was passed between two steps. Steps of 30 towards a
        // target 100 away leave 70, 40, 10, then 20, and 400 > 100 ends the flight.
        if (s < arrivalRadiusSquared || s > squaredDistance) OnHit(nullptr);
        squaredDistance = s;
    } else {
        const float e = elevation * kDegreesToRadians;
        const float h = heading * kDegreesToRadians;
        const FVEC3 direction{FastSin(h) * FastCos(e), FastSin(e), FastCos(h) * FastCos(e)};
        position = Vec3Add(position, Vec3Scale(direction, speed * (manager != nullptr ? manager->FrameTime() : 0.0f)));
    }
    if ((flags & FLAG_COLLIDES) == 0) return;
    _HITINFO* hit = nullptr;
    if (CastStep(queryFlagsFor(kDirectQueryFlags, flags), &hit)) OnHit(hit);
}

void CProjectile::MoveBallistic(float gravity)
{
    using namespace projectile_motion;
    const uint32_t now = manager != nullptr ? manager->NowMs() : 0;
    const auto t = static_cast<float>(now - flightStart);
    if (t == 0.0f) return;
    const float d = t * horizontalSpeed * 0.001f;
    previousPosition = position;
    const float h = WrapRange(heading * kDegreesToRadians, kTwoPi);
    const float seconds = t * 0.001f;
    position.x = origin.x + FastSin(h) * d;
    position.z = origin.z + FastCos(h) * d;
    // Height comes from the whole elapsed time, so frame length adds no drift: vertical speed 20
    // under gravity 10 stands 20 above the origin after 2 seconds.
    position.y = origin.y + (verticalSpeed - 0.5f * gravity * gravityScale * seconds) * seconds;
    const float dx = position.x - target.x;
    const float dz = position.z - target.z;
    const float s = dx * dx + dz * dz;
    // The target height counts on the way down, since a rising arc may cross it first.
    if (kind == KIND_BALLISTIC_TO_TARGET && previousPosition.y > position.y && targetHeight >= position.y) {
        OnHit(nullptr);
    }
    squaredDistance = s;
    if ((flags & FLAG_COLLIDES) == 0) return;
    const FVEC3 before = position;
    const FVEC3 beforePrevious = previousPosition;
    _HITINFO* hit = nullptr;
    if (!CastStep(queryFlagsFor(kBallisticQueryFlags, flags), &hit)) return;
    if (CHLO* owner = hit->owner; owner != nullptr) {
        CWorldLinks& links = WorldLinks();
        const bool spared = ((flags & FLAG_SPARES_SHOOTER) != 0 && owner == shooter) ||
                            ((flags & FLAG_SPARES_SIDE) != 0 && shooter != nullptr &&
                             links.GetSide(owner) == links.GetSide(shooter)) ||
                            ((flags & FLAG_NO_REPEATED_HIT) != 0 && owner == lastHit);
        // A spared object is flown through: the cast has moved position to the hit point, so the
        // step's own end is put back.
        if (spared) {
            position = before;
            previousPosition = beforePrevious;
            return;
        }
        lastHit = owner;
    }
    OnHit(hit);
}

// Mirrors the incoming direction d about the normal n as d - 2(d.n)n, so the normal's sign does
// not matter. Falling along (0.6, -0.8, 0) onto a floor gives (0.6, 0.8, 0): heading 90, elevation
// about 53. Elevation can be negative here; Bounce wraps it for ballistic kinds.
void ComputeBounceDirection(_HITINFO& hit, const FVEC3& from, float& heading, float& elevation)
{
    using namespace projectile_motion;
    FVEC3 normal = hit.plane.normal;
    if (hit.instance != nullptr) hit.instance->LocalToWorldVector(hit.object, hit.plane.normal, normal);
    normal = normalisedOrZero(normal);
    const FVEC3 d = normalisedOrZero(Vec3Sub(hit.GetWorldPoint(), from));
    const FVEC3 r = normalisedOrZero(Vec3Sub(d, Vec3Scale(normal, 2.0f * Vec3Dot(d, normal))));
    heading = std::atan2(r.x, r.z) * kRadiansToDegrees;
    if (heading < 0.0f) heading += 360.0f;
    elevation = std::atan2(r.y, std::sqrt(r.x * r.x + r.z * r.z)) * kRadiansToDegrees;
}
