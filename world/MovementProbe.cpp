/*
 * Moves a body of spheres through the environment one step at a time and tracks whether it stands,
 * slides or falls. Move builds one displacement from the fields the setters and earlier moves
 * left, sweeps the spheres along it, looks for ground below and then settles between standing and
 * falling. Much state carries over between moves: a non-zero verticalSpeed marks a fall,
 * pendingOffset holds a height correction for the next walking step, and the remembered ground
 * triangle can spare a ray cast.
 */
#include "world/MovementProbe.h"

#include <algorithm>
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/SurfaceContact.h"

namespace movementprobe {

// Surface property bits the probe reads: the second word's "supports a sliding probe" and the
// first word's "a sliding probe may not slide off it".
constexpr int32_t kSupportsSlider = 0x2;
constexpr uint32_t kNoSlideOff = 0x2000;
// How far below the starting point the ground ray reaches.
constexpr float kGroundReach = 4000.0f;
// The bits of QUERYF_ZONED and QUERYF_SKIPNOTSOLID together.
constexpr uint32_t kGroundQueryFlags = 0x4800;

_SURFACEPROP* SurfaceOf(int32_t id) {
    // A negative id stands for no surface; ProbeGround uses -1.
    if (id < 0) return nullptr;
    CSurfaceManager* manager = GetSurfaceManager();
    return manager != nullptr ? manager->GetSurface(static_cast<uint32_t>(id)) : nullptr;
}

float TimeScale() { return g_pGameClock != nullptr ? g_pGameClock->GetTimeScale() : 1.0f; }

float NowMs() { return static_cast<float>(GameMilliseconds()); }

}  // namespace movementprobe

CMovementProbe::CMovementProbe() {
    spheres[0].radius = 30.0f;
}

void CMovementProbe::SetSphere(int index, const FVEC3& offset, float radius) {
    if (index < 0 || index >= kMaxSpheres) {
        DebugMessage("Movement probe: sphere %d out of range", index);
        return;
    }
    spheres[index].offset = offset;
    spheres[index].radius = radius;
}

void CMovementProbe::SetCollisionMode(uint32_t mode) {
    const uint32_t bits = mode & PROBEF_MODEMASK;
    // Raised only by a real change of mode. It keeps the next move out of the resting branch, and
    // that move then clears it.
    if ((flags & PROBEF_MODEMASK) != bits) flags |= PROBEF_MODECHANGED;
    flags = (flags & ~PROBEF_MODEMASK) | bits;
}

void CMovementProbe::SetVelocity(const FVEC3& value) {
    // While a vertical velocity is still running, only x and z are replaced, so a new push neither
    // cancels nor restarts it. The flag below keeps Move from resting until a fall ends in a
    // landing.
    if (velocity.y == 0.0f) {
        velocity = value;
    } else {
        velocity.x = value.x;
        velocity.z = value.z;
    }
    flags |= PROBEF_VELOCITYSET;
}

void CMovementProbe::StampTime() { landingTime = movementprobe::NowMs(); }

// A probe with upward velocity counts as off the ground even while onGround is still set.
int CMovementProbe::IsOnGround() const { return onGround != 0 && !(velocity.y > 0.0f) ? 1 : 0; }

// Reads the last contact. Move adds the ground after the touched wall or slope, so the ground wins
// when both were recorded.
_SURFACEPROP* CMovementProbe::GetGroundSurface() const {
    if (onGround == 0 || contacts.count <= 0) return nullptr;
    return movementprobe::SurfaceOf(contacts.surfaces[contacts.count - 1]);
}

// Without a clock the step is 0, and time-scaled motion stands still.
float CMovementProbe::StepTime() {
    return g_pGameClock != nullptr ? g_pGameClock->GetFrameTime() * g_pGameClock->GetTimeScale() : 0.0f;
}

// Tries a sphere's path from its present offset to the new one without changing the probe. The
// probe's own instance is hidden for the sweep, then gets back the visibility it had.
int CMovementProbe::SweepSphere(CEnvInstance* own, int index, const FVEC3& newOffset) {
    if (g_pEnvironment == nullptr || index < 0 || index >= kMaxSpheres) return 0;
    const int wasVisible = own != nullptr ? own->SetVisible(0, 0) : 1;
    const BSPHERE sphere{Vec3Add(position, spheres[index].offset), spheres[index].radius};
    _HITINFO hit;
    const int found = g_pEnvironment->SweepSphere(zone, sphere, Vec3Sub(newOffset, spheres[index].offset), hit, 0);
    if (own != nullptr) own->SetVisible(wasVisible, 0);
    return found != 0 ? 1 : 0;
}

void CMovementProbe::PushContact(int32_t surface, CEnvInstance* instance, const FVEC3& normal) {
    // Contacts beyond the capacity are dropped silently. The three arrays share one index, so they
    // must be filled together.
    if (contacts.count < 0 || contacts.count >= kMaxContacts) return;
    contacts.surfaces[contacts.count] = surface;
    contacts.instances[contacts.count] = instance;
    contacts.normals[contacts.count] = normal;
    ++contacts.count;
}

// Checks whether the point is still over the triangle found earlier, which lets ProbeGround skip
// the ray. On 0 the height is left untouched.
int CMovementProbe::TestGroundTriangle(const FVEC3& point, float& groundHeight) const {
    if (groundInstance == nullptr || !groundTriangle) return 0;
    FVEC3 ground;
    if (GroundPointOverTriangle(*groundInstance, groundObject, groundTriangle, groundPlane, point, 1, ground) == 0)
        return 0;
    groundHeight = ground.y;
    return 1;
}

// Tries the cheapest source first: ground marked as kept, then the remembered triangle, then a
// ray. The starting values, the probe's own height and surface -1, make Move see a height of 0
// above ground.
void CMovementProbe::ProbeGround(CEnvironment& environment, const FVEC3& point, float newHeight, float& groundHeight,
                                 int32_t& surfaceId) {
    groundHeight = newHeight;
    surfaceId = -1;
    if ((flags & PROBEF_PROBEALWAYS) == 0 && (flags & PROBEF_GROUNDKEPT) != 0) {
        // The kept ground stays valid: the probe counts as standing on it.
        if (groundTriangle) surfaceId = groundTriangle.Surface();
        return;
    }
    if ((flags & PROBEF_FORGETTRIANGLE) != 0) {
        groundTriangle = FBSPPolygon{};
        // The request to forget works once; the next find is remembered again.
        flags &= ~PROBEF_FORGETTRIANGLE;
    }
    bool found = TestGroundTriangle(point, groundHeight) != 0;
    if (!found) {
        _HITINFO hit;
        const FVEC3 below{point.x, point.y - movementprobe::kGroundReach, point.z};
        if (environment.CastRayThroughZones(zone, point, below, hit, queryFlags | movementprobe::kGroundQueryFlags,
                                            nullptr) != 0 &&
            hit.instance != nullptr) {
            groundInstance = hit.instance;
            groundObject = hit.object;
            groundTriangle = hit.triangle;
            groundPlane = hit.plane;
            // The ray's hit point has to go through the hit instance to become a world height.
            groundHeight = hit.GetWorldPoint().y;
            found = true;
        }
    }
    if (!found) {
        // With no ground in reach the probe's own height is reported, so Move treats it as
        // standing, not as falling.
        groundHeight = newHeight;
        return;
    }
    if ((flags & PROBEF_PROBEALWAYS) == 0) flags |= PROBEF_GROUNDKEPT;
    if (groundTriangle) surfaceId = groundTriangle.Surface();
}

// Clears the fall's state but leaves position and velocity alone. Since it zeroes verticalSpeed, a
// caller that must know whether there was a fall has to look before calling.
void CMovementProbe::Land(float now) {
    verticalSpeed = 0.0f;
    heightAboveGround = 0.0f;
    fallStartHeight = 0.0f;
    onGround = 1;
    landingTime = now;
    fallDirection = FVEC3{};
    fallSpeed = 0.0f;
}

int CMovementProbe::Move(CEnvInstance* own, LandingCallback callback, void* argument, uint32_t collisionMask,
                         float* fitRatio) {
    if (g_pEnvironment == nullptr) {
        DebugMessage("Movement probe: no environment to move in");
        return PROBE_MOVED;
    }
    CEnvironment& environment = *g_pEnvironment;
    int result = PROBE_MOVED;

    // 1. Start.
    const FVEC3 start = position;
    if (IsOnGround() == 0) {
        flags |= PROBEF_STARTEDOFFGROUND;
    } else {
        flags &= ~PROBEF_STARTEDOFFGROUND;
    }
    // The mask belongs to the shared environment. From here to the end there is no early return;
    // one added in between would have to restore the mask and the visibility.
    const uint32_t savedMask = environment.GetCollisionMask();
    environment.SetCollisionMask(collisionMask);
    const int wasVisible = own != nullptr ? own->SetVisible(0, 0) : 1;
    ClearFirstWord(&contacts);

    // 2-3. Step time and the decay of the velocity.
    const float dt = StepTime();
    const float timeScale = movementprobe::TimeScale();
    const float decay = gravity * 100.0f * dt;
    if (onGround != 0 && (velocity.x != 0.0f || velocity.z != 0.0f)) {
        // Slows the horizontal velocity along its own direction. With gravity 10 and dt 0.02,
        // decay is 20 and the speed drops by 40: (30, 40) in x and z becomes (6, 8).
        const FVEC3 unit = Vec3Normalize(FVEC3{velocity.x, 0.0f, velocity.z});
        auto towardsZero = [decay](float& v, float component) {
            const float next = v - 2.0f * decay * component;
            // A component that would change sign becomes 0, so the slowing cannot push the probe
            // backwards.
            v = (v > 0.0f && next < 0.0f) || (v < 0.0f && next > 0.0f) ? 0.0f : next;
        };
        towardsZero(velocity.x, unit.x);
        towardsZero(velocity.z, unit.z);
    }
    // Upward velocity runs down to exactly 0, a value later tests compare against; downward
    // velocity is not changed here.
    if (velocity.y > decay) {
        velocity.y -= decay;
    } else if (velocity.y > 0.0f) {
        velocity.y = 0.0f;
    }

    // 4. The displacement of this move.
    FVEC3 walk{};
    float walkSpeed = 0.0f;
    FVEC3 displacement;
    // Walking drives the move unless the probe was just launched or is falling under gravity.
    if ((flags & PROBEF_LAUNCHED) == 0 && ((flags & PROBEF_GRAVITY) == 0 || verticalSpeed == 0.0f)) {
        // Only the sign of speed survives the normalising: a negative one turns the walk round,
        // and its size comes back through walkSpeed.
        const FVEC3 a = Vec3Normalize(Vec3Scale(facing, speed));
        const FVEC3 b = Vec3Normalize(Vec3Add(a, steering));
        walk = Vec3Normalize(Vec3Add(Vec3Add(Vec3Scale(motionDirection, motionWeight), b), motionOffset));
        walkSpeed = std::max(std::fabs(speed), minimumSpeed);
        // The pending offset is a distance, not a speed, so it is added without dt and used up at
        // once.
        displacement = Vec3Add(Vec3Scale(walk, walkSpeed * dt), pendingOffset);
        pendingOffset = FVEC3{};
        stepLength = walkSpeed * dt;
    } else {
        displacement = Vec3Scale(fallDirection, fallSpeed * dt);
        // Replaces the y of the fall direction: verticalSpeed alone sets the fall's height change
        // here.
        displacement.y = verticalSpeed * dt;
        stepLength = 0.0f;
    }
    flags &= ~PROBEF_LAUNCHED;
    displacement = Vec3Add(displacement, Vec3Scale(velocity, dt));

    // 5. Activity.
    lastDisplacement = displacement;
    const float length = Vec3Length(displacement);
    const float horizontalSq = displacement.x * displacement.x + displacement.z * displacement.z;
    const float threshold = 0.1f * timeScale;
    // Movement sets the count to 2 and each still step takes 1 off, so a probe that has just
    // stopped needs two still steps before it can rest. The test below also keeps a probe off the
    // ground from resting on a tiny displacement, so a fall can get going.
    activity = length > threshold ? 2 : activity - 1;

    // 6. Resting: nothing to do this step.
    if ((flags & PROBEF_VELOCITYSET) == 0 && length <= threshold && !(length < 0.1f && onGround == 0) &&
        (flags & PROBEF_MODECHANGED) == 0 && activity < 1) {
        // A fall that has come to rest still counts as a landing and is reported. Position and
        // zone stay as they are in this branch.
        if (verticalSpeed != 0.0f) {
            fallHeight = fallStartHeight - position.y;
            result = PROBE_LANDED;
            if (callback != nullptr) callback(argument, fallHeight);
        }
        velocity.y = 0.0f;
        Land(movementprobe::NowMs());
    } else {
        // 7. Sweep.
        environment.ClearLastContact();
        BSPHERE world[kMaxSpheres];
        // Keeps the count within the array and at least 1, because sphere 0 gives the new
        // position. The sweep moves these world-space copies, not the stored offsets.
        const int count = std::clamp(sphereCount, 1, kMaxSpheres);
        for (int i = 0; i < count; ++i) world[i] = BSPHERE{Vec3Add(position, spheres[i].offset), spheres[i].radius};
        auto sweep = [&](CEnvInstance* from, const FVEC3& motion) {
            if ((flags & PROBEF_SLIDE) != 0) {
                return count == 1 ? environment.MoveSphere(from, world[0], motion, 0, queryFlags, nullptr)
                                  : environment.MoveSpheres(from, world, count, motion, 0, queryFlags, nullptr);
            }
            return count == 1 ? environment.ZoneAfterSphereMove(from, world[0], motion)
                              : environment.ZoneAfterSpheresMove(from, world, count, motion);
        };
        CEnvInstance* newZone = sweep(zone, displacement);
        // The ground cast below reuses the query state: keep the slide's contact.
        const _HITINFO slide = environment.GetLastContact();
        if (newZone != zone) {
            // Ground remembered from another zone is dropped, so ProbeGround cannot reuse the
            // triangle and has to look again unless the ground is marked as kept.
            groundObject = nullptr;
            groundTriangle = FBSPPolygon{};
        }
        FVEC3 newPosition = Vec3Sub(world[0].centre, spheres[0].offset);

        // 8-9. Ground.
        float groundHeight = newPosition.y;
        int32_t surfaceId = -1;
        // The ray starts at the height of sphere 0's centre, not at the feet, so ground slightly
        // above the feet is still found.
        ProbeGround(environment, FVEC3{newPosition.x, world[0].centre.y, newPosition.z}, newPosition.y, groundHeight,
                    surfaceId);
        groundSurface = movementprobe::SurfaceOf(surfaceId);
        const float height = newPosition.y - groundHeight;

        // 10. A wall or slope touched on the way.
        const bool slidePolygon = (slide.flags & HITF_POLYGON) != 0 && slide.triangle;
        const _SURFACEPROP* slideSurface = nullptr;
        if (slidePolygon) {
            // Stays as it is when the contact has no instance; otherwise it is turned into world
            // space.
            FVEC3 normal = slide.plane.normal;
            if (slide.instance != nullptr) slide.instance->LocalToWorldVector(slide.object, slide.plane.normal, normal);
            PushContact(slide.triangle.Surface(), slide.instance, normal);
            slideSurface = movementprobe::SurfaceOf(slide.triangle.Surface());
            // Provisional: a landing further down replaces it.
            result = PROBE_SLID;
        }

        // 11. Gravity.
        const float now = movementprobe::NowMs();
        // Without gravity the probe is held on the ground at each step, whatever the height below
        // it.
        if ((flags & PROBEF_GRAVITY) == 0) {
            landingTime = now;
            fallDirection = FVEC3{};
            fallSpeed = 0.0f;
            heightAboveGround = 0.0f;
            fallStartHeight = 0.0f;
            verticalSpeed = 0.0f;
            onGround = 1;
        } else {
            heightAboveGround = height;
            const bool supported = slideSurface != nullptr && (slideSurface->intValue & movementprobe::kSupportsSlider) != 0;
            // Falling needs a gap above 5 units (times the time scale), no vertical velocity and
            // no supporting surface. A probe still rising goes to the other branch, which sets
            // onGround, but IsOnGround denies it while velocity.y is positive.
            if (height > 5.0f * timeScale && velocity.y == 0.0f && !supported) {
                if (verticalSpeed == 0.0f) {
                    // Walked off an edge: the fall carries the walk on.
                    fallDirection = FVEC3{walk.x, 0.0f, walk.z};
                    fallSpeed = walkSpeed;
                    fallStartHeight = start.y;
                    onGround = 0;
                } else if (slide.instance != nullptr &&
                           (slideSurface == nullptr || (slideSurface->flags & movementprobe::kNoSlideOff) == 0)) {
                    // Slid off an edge: pushed away from the contact and a little up.
                    flags |= PROBEF_LAUNCHED;
                    // Three times the offset from the contact, plus 75 up, plus half the old fall.
                    // An offset of 10 along x with no old fall gives (30, 75, 0) and a fallSpeed
                    // of about 80.8.
                    FVEC3 away = Vec3Scale(Vec3Sub(newPosition, SweepContactWorldPoint(slide)), 3.0f);
                    away.y += 75.0f;
                    const FVEC3 push = Vec3Add(Vec3Scale(fallDirection, fallSpeed * 0.5f), away);
                    fallSpeed = Vec3Length(push);
                    fallDirection = Vec3Normalize(push);
                    velocity = FVEC3{0.0f, gravity, 0.0f};
                }
                // The fall goes on if something was touched, if the height changed by more than
                // 0.05, or if it is only now beginning.
                if (slide.instance != nullptr || std::fabs(newPosition.y - start.y) > 0.05f || verticalSpeed == 0.0f) {
                    // Any upward part is dropped before gravity is added: with gravity 10 and dt
                    // 0.02 the speed goes 0, -20, -40. It takes effect in the next move's
                    // displacement.
                    verticalSpeed = std::min(verticalSpeed, 0.0f) - gravity * 100.0f * dt;
                    onGround = 0;
                } else {
                    // Stuck while falling: counts as standing.
                    landingTime = now;
                    velocity.y = 0.0f;
                    verticalSpeed = 0.0f;
                    onGround = 1;
                }
            } else {
                // Added after the slide contact, the order GetGroundSurface relies on; it carries
                // no instance or normal.
                if (surfaceId >= 0) PushContact(surfaceId, nullptr, FVEC3{});
                if (verticalSpeed != 0.0f) {
                    flags &= ~PROBEF_VELOCITYSET;
                    result = PROBE_LANDED;
                    // Measured to the ground the feet come to rest on: the sweep that finds it may
                    // have gone up to a step's drop into it.
                    fallHeight = fallStartHeight - groundHeight;
                    if (callback != nullptr) callback(argument, fallHeight);
                }
                // Has to be read before Land sets verticalSpeed to 0.
                const bool fell = verticalSpeed != 0.0f;
                Land(now);
                if (velocity.y == 0.0f) {
                    // The lift that puts sphere 0 at its standing height. With ground at 100, an
                    // offset of 30 and the centre at 133 it is -3 and waits for the next walk;
                    // with the centre at 128 after a fall it is 2 and is swept at once.
                    float snap = groundHeight + spheres[0].offset.y - world[0].centre.y;
                    if (fell && snap > 0.0f) {
                        // A fall's last drop can carry the feet up to the spheres' clearance into
                        // the ground before the sweep catches them: the landing move lifts them
                        // onto it (swept, so a roof above still stops them), and the next walking
                        // step takes only what the sweep could not. Feet left above the ground
                        // (a drop short of it, or an edge that holds the probe) come down walking.
                        newZone = sweep(newZone, FVEC3{0.0f, snap, 0.0f});
                        newPosition = Vec3Sub(world[0].centre, spheres[0].offset);
                        // Worked out again because the sweep may have stopped short; only the rest
                        // is left pending.
                        snap = groundHeight + spheres[0].offset.y - world[0].centre.y;
                    }
                    pendingOffset = FVEC3{0.0f, snap, 0.0f};
                }
            }
        }

        // 12. The new place.
        position = newPosition;
        flags |= PROBEF_MOVED;
        zone = newZone;
        // Written only when the step ends as a slide, so the caller's value stands otherwise. It
        // compares squares: getting 5 units of a wanted 10 gives 0.25, and a move with no
        // horizontal part counts as 1.
        if (result == PROBE_SLID && fitRatio != nullptr) {
            const FVEC3 moved = Vec3Sub(position, start);
            const float movedSq = moved.x * moved.x + moved.z * moved.z;
            *fitRatio = horizontalSq == 0.0f ? 1.0f : std::min(movedSq / horizontalSq, 1.0f);
        }
    }

    // 13. Put back what the move borrowed.
    if (own != nullptr) own->SetVisible(wasVisible, 0);
    environment.SetCollisionMask(savedMask);
    flags &= ~PROBEF_MODECHANGED;
    // The distance really covered, which can differ from lastDisplacement, the one asked for.
    lastMovement = Vec3Sub(position, start);
    return result;
}
