// The sphere queries of the world: sweeping spheres through zones and portals, visiting every
// collision polygon a sphere touches, collide-and-slide movement, the zone a moved thing ends up
// in, and the player camera's push and sweep.
#include "world/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Collision.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/OcTree.h"
#include "world/Portal.h"
#include "world/SweepGather.h"
#include "world/WorldQuery.h"
#include "world/Zone.h"

namespace envspheresweep {

// Starting distance of a sweep. A contact counts only when it is nearer than the best so far, so a
// sweep that meets nothing leaves this value in result.distance.
constexpr float kNoContactYet = 1e8f;
// Distance the spheres are drawn back against their motion after a contact, so that the next pass
// starts slightly off the surface.
constexpr float kBackOff = 0.1f;
// Length of motion above which MoveSphere prints a message. The move is still carried out in full.
constexpr float kLargeVelocity = 2000.0f;

// Both bounds are exclusive, so a value exactly at the limit is kept.
float ZeroSmall(float v, float limit) { return (v > -limit && v < limit) ? 0.0f : v; }

FVEC3 ZeroSmall(const FVEC3& v, float limit) {
    return FVEC3{ZeroSmall(v.x, limit), ZeroSmall(v.y, limit), ZeroSmall(v.z, limit)};
}

void MoveAll(BSPHERE* spheres, int count, const FVEC3& by) {
    for (int i = 0; i < count; ++i) spheres[i].centre = Vec3Add(spheres[i].centre, by);
}

bool Hierarchical(const CEnvInstance* instance) {
    return instance->object != nullptr && instance->object->objectType == OTYPE_TRANSFORMANIM;
}

// Whether a hierarchical instance's nodes are gathered one by one (node modes 1 and 2) or as a whole.
int NodeMode(const CEnvInstance* instance, uint32_t walkFlags) {
    // The tests run in order of precedence: 0x20 forces the whole instance whatever the other bits
    // say, then come the marked movers of 0x1, then the turned objects that 0x10 takes as a whole.
    if ((walkFlags & 0x20) != 0) return 0;
    // A game object's model taken as a marked mover (a soldier on foot) keeps its collision in its
    // nodes (the hit boxes), though its object does not collide per node in the sweeps.
    if ((walkFlags & 0x1) != 0 && instance->owner != nullptr && (instance->stateFlags & INSTS_MOVABLE) != 0) {
        return 2;
    }
    if ((walkFlags & 0x10) != 0 && instance->object != nullptr && (instance->object->objectFlags & OBJF_TURNED) != 0) {
        return 0;
    }
    return 1;
}

// Travels through the octree walk as its untyped user pointer, so it has to stay alive until
// WalkSphere returns. The shell member chooses between the two gathering calls in GatherFor.
struct SphereWalk {
    uint32_t walkFlags;
    bool shell;
};

// Adds the candidates of one instance to the active query. Bit 0x8 leaves out transform-animated
// instances whose object is turned. Static instances from the octree and movers from the zone's
// list both come through here, so they follow the same node rules.
void GatherFor(CEnvInstance* instance, const SphereWalk& walk) {
    if ((walk.walkFlags & 0x8) != 0 && Hierarchical(instance) && (instance->object->objectFlags & OBJF_TURNED) != 0) {
        return;
    }
    const int nodeMode = NodeMode(instance, walk.walkFlags);
    if (walk.shell) instance->GatherSphereCandidate(nodeMode);
    else instance->GatherBoxCandidate(nodeMode);
}

void SphereCell(COcTree* leafNode, void* user) {
    const SphereWalk& walk = *static_cast<const SphereWalk*>(user);
    ForEachNewLeafInstance(leafNode, [&walk](CEnvInstance* instance) {
        if ((instance->flags & (INSTF_DISABLED | INSTF_NOCOLLIDE)) != 0) return;
        // An instance with an owner is taken from the octree only when it is marked as owned
        // static.
        if (instance->owner != nullptr && (instance->stateFlags & INSTS_OWNEDSTATIC) == 0) return;
        GatherFor(instance, walk);
    });
}

// Decides by the walk flags whether a mover is gathered, with 0x1 taking precedence over 0x2.
// Under 0x1 a movable or moving-taken mover passes even when it does not collide, while one marked
// only for sphere collision must collide. Under 0x2 being enabled is enough, so callers passing
// 0x16 also receive movers with INSTF_NOCOLLIDE. With neither bit both flags must be clear.
bool VisitMover(const CEnvInstance* mover, uint32_t walkFlags) {
    const bool disabled = (mover->flags & INSTF_DISABLED) != 0;
    const bool noCollide = (mover->flags & INSTF_NOCOLLIDE) != 0;
    if ((walkFlags & 0x1) != 0) {
        return !disabled && ((mover->stateFlags & INSTS_MOVABLE) != 0 || (mover->stateFlags & INSTS_MOVINGTAKEN) != 0 ||
                             (!noCollide && (mover->stateFlags & INSTS_SPHERECOLLIDE) != 0));
    }
    if ((walkFlags & 0x2) != 0) return !disabled;
    return !disabled && !noCollide;
}

void SweepCell(COcTree* leafNode, void* user) {
    const SweepGather& gather = *static_cast<const SweepGather*>(user);
    ForEachNewLeafInstance(leafNode, [&gather](CEnvInstance* instance) { instance->GatherSweepCandidate(gather); });
}

// The contact of a sweep in world space: the hit point (kinds 2, 3, 5) or the secondary point
// (kind 4), through the node only for per-node objects (always for kind 5).
FVEC3 WorldContact(const _HITINFO& hit) {
    const FVEC3& local = hit.contactKind == SWEEPHIT_SPHERE ? hit.secondaryPoint : hit.hitPoint;
    // Without an instance there is no transform to apply, and the point is returned as it stands.
    if (hit.instance == nullptr) return local;
    const bool throughNode = hit.contactKind == SWEEPHIT_POLYGON ||
                             (hit.object != nullptr && (hit.object->objectFlags & OBJF_NODECOLLISION) != 0);
    FVEC3 world;
    hit.instance->LocalToWorldPoint(throughNode ? hit.object : nullptr, local, world);
    return world;
}

// Gathers the polygons a camera sphere query touches, for the push.
struct CameraPolygons {
    // Polygons beyond this number are dropped by CollectCameraPolygon, which keeps those reported
    // first.
    static constexpr int kMax = 256;
    FBSPPolygon polygons[kMax];
    FPLANE planes[kMax];
    int count = 0;
};

// The callback has no user argument, so it finds its destination through the active query's
// userRecord, which PushCameraSphere sets together with the callback. The planes are kept in the
// space of the object being queried, which is why the list is emptied before each candidate.
void CollectCameraPolygon(const FBSPPolygon& polygon, float nx, float ny, float nz, float d, const BSPHERE&) {
    CWorldQuery* query = CWorldQuery::Active();
    if (query == nullptr || query->userRecord == nullptr) return;
    CameraPolygons& out = *static_cast<CameraPolygons*>(query->userRecord);
    if (out.count >= CameraPolygons::kMax) return;
    out.polygons[out.count] = polygon;
    out.planes[out.count].Set(FVEC3{nx, ny, nz}, d);
    ++out.count;
}

// A figure the camera ends inside is taken as an upright cylinder round its bounding
// sphere's centre, no wider than this (a man's reach across plus the camera's near distance),
// as tall as the sphere.
constexpr float kCameraBodyRadius = 40.0f;
// A figure the follow camera must not show is looked for wider and higher: a hat's brim reaches
// past the body and its crown above the sphere the skeleton gives.
constexpr float kScreenRadius = 60.0f;
constexpr float kScreenHeadroom = 40.0f;
// A figure is in the way only when it stands nearer the camera than the followed one does, by
// at least this much along the view: one the player holds or faces stays drawn.
constexpr float kScreenFront = 40.0f;

// An upright cylinder with y as the height: x and z give the axis, bottom and top are absolute
// heights.
struct BodyCylinder {
    float x = 0.0f, z = 0.0f, radius = 0.0f, bottom = 0.0f, top = 0.0f;
};

// The radius is capped by the sphere's own, so a small figure does not grow. A sphere of radius 90
// at height 100 with a radius of 40 and no headroom gives a cylinder 40 wide to each side, from 10
// to 190. A headroom of 40 raises only the top, to 230.
BodyCylinder CylinderOf(const FVEC4& sphere, float radius, float headroom) {
    return BodyCylinder{sphere.x, sphere.z, std::min(radius, sphere.w), sphere.y - sphere.w, sphere.y + sphere.w + headroom};
}

// Whether the point lies inside a figure's cylinder.
bool InsideBody(const FVEC3& point, const BodyCylinder& body) {
    const float dx = point.x - body.x;
    const float dz = point.z - body.z;
    // The comparisons are strict, so a point exactly on the side or on a cap counts as outside.
    return dx * dx + dz * dz < body.radius * body.radius && point.y > body.bottom && point.y < body.top;
}

// Where a ray first enters a figure's cylinder, within the ray's length; negative when it does
// not, or when it starts inside it (nothing in front of it to come to).
float RayEntersBody(const FVEC3& from, const FVEC3& direction, float length, const BodyCylinder& body) {
    // Keeps the interval of the ray that lies inside the cylinder, starting from 0 to length, and
    // narrows it first by the round side and then by the two caps. For a level ray starting 100
    // from the axis and aimed straight at it, with radius 40, a is 1, b is -200 and c is 8400. The
    // root is then 80, so the ray enters at 60 and leaves at 140.
    const float fx = from.x - body.x;
    const float fz = from.z - body.z;
    const float a = direction.x * direction.x + direction.z * direction.z;
    const float b = 2.0f * (fx * direction.x + fz * direction.z);
    const float c = fx * fx + fz * fz - body.radius * body.radius;
    float enter = 0.0f;
    float leave = length;
    // The quadratic has no solution for a vertical ray, where a is 0. Such a ray is either within
    // the circle all the way or, when c is positive, never.
    if (a > 0.0f) {
        const float discriminant = b * b - 4.0f * a * c;
        if (discriminant < 0.0f) return -1.0f;
        const float root = std::sqrt(discriminant);
        enter = std::max(enter, (-b - root) / (2.0f * a));
        leave = std::min(leave, (-b + root) / (2.0f * a));
    } else if (c > 0.0f) {
        return -1.0f;
    }
    if (direction.y != 0.0f) {
        // The caps are met in either order depending on whether the ray rises or falls, hence the
        // min for the entry and the max for the exit.
        const float t0 = (body.bottom - from.y) / direction.y;
        const float t1 = (body.top - from.y) / direction.y;
        enter = std::max(enter, std::min(t0, t1));
        leave = std::min(leave, std::max(t0, t1));
    } else if (from.y < body.bottom || from.y > body.top) {
        return -1.0f;
    }
    // An empty interval is a miss. An entry still at 0 means the ray began inside, which is
    // reported as a miss too.
    if (enter > leave || !(enter > 0.0f)) return -1.0f;
    return enter;
}

}  // namespace envspheresweep

uint32_t g_SphereTriangleCount = 0;

// Adds to the running total and never resets it, so a count for one query needs
// g_SphereTriangleCount set to 0 beforehand. The sphere is tested against the polygon again here,
// and only real touches are counted.
void SphereTriangleCountCallback(const FBSPPolygon& polygon, float /*nx*/, float /*ny*/, float /*nz*/, float /*d*/,
                                 const BSPHERE& sphere) {
    if (SphereTouchesPolygon(sphere, polygon)) ++g_SphereTriangleCount;
}

// The record comes from the finished query. MoveSpheresSlide writes the same field in the active
// one at each contact, so after several contacts the last one remains.
const _HITINFO& CEnvironment::GetLastContact() const { return CWorldQuery::Finished().lastContact; }

void CEnvironment::ClearLastContact() { CWorldQuery::Finished().lastContact.Clear(); }

FVEC3 SweepContactWorldPoint(const _HITINFO& hit) { return envspheresweep::WorldContact(hit); }

// ---- Sweeps ----

int CEnvironment::SweepSphere(CEnvInstance* startZone, const BSPHERE& sphere, const FVEC3& motion, _HITINFO& result,
                              uint32_t objectFlags) {
    WorldQueryScope scope;
    if (!scope.ok()) {
        // When no query can be opened the result is cleared and reads as a miss.
        result.Clear();
        return 0;
    }
    return SweepSphereWith(startZone, sphere, motion, result, objectFlags);
}

// Needs an active query, which SweepSphere or the movement calls have opened. It sweeps the root
// instance first and then the start zone, both into the same result, so the second sweep replaces
// a contact only with a nearer one. Without a start zone the view zone is used.
int CEnvironment::SweepSphereWith(CEnvInstance* startZone, const BSPHERE& sphere, const FVEC3& motion,
                                  _HITINFO& result, uint32_t objectFlags) {
    CWorldQuery& query = *CWorldQuery::Active();
    ++CWorldQuery::s_queryStamp;
    BSPHERE bound;
    // One sphere that encloses the whole path. With radius 10 and a motion of 100, its centre lies
    // 50 ahead and its radius is 60, which covers the path from -10 to 110.
    bound.centre = Vec3Add(sphere.centre, Vec3Scale(motion, 0.5f));
    bound.radius = sphere.radius + Vec3Length(motion) * 0.5f;
    result.Clear();
    result.distance = envspheresweep::kNoContactYet;
    ++CWorldQuery::s_zoneWalkStamp;
    SphereSweep sweep;
    // CollectSweepCandidates takes no sphere or motion of its own and reads them from the query,
    // so these must be set before the first zone is swept.
    query.sphere = sphere;
    query.motion = motion;
    query.objectFlags = objectFlags;
    const int first = SweepSphereZone(m_rootInstance, bound, sphere, motion, sweep, result, objectFlags);
    CEnvInstance* zone = startZone != nullptr ? startZone->GetRoot() : ViewZoneRoot();
    const int second = SweepSphereZone(zone, bound, sphere, motion, sweep, result, objectFlags);
    // Both answers are needed: the second call returns 0 when the zone has already been walked,
    // for instance because it is the root instance or was reached through a portal, even if the
    // first call found a contact.
    return (first | second) != 0 ? 1 : 0;
}

// Refills the query's candidate list with what lies in this one zone, from the octree and from the
// mover list. The old candidates are discarded, so a caller must be done with them. The zone's own
// data must exist, which SweepSphereZone checks beforehand.
void CEnvironment::CollectSweepCandidates(CEnvInstance* zone) {
    CWorldQuery& query = *CWorldQuery::Active();
    query.sphereCount = 0;
    CZone* z = zone->zone;
    if (z->octree != nullptr) {
        ++CWorldQuery::s_visitStamp;
        BSPHERE bound;
        bound.centre = Vec3Add(query.sphere.centre, Vec3Scale(query.motion, 0.5f));
        bound.radius = query.sphere.radius + Vec3Length(query.motion) * 0.5f;
        SweepGather gather = SweepGather::ForActive();
        COcTree::SetWalkSphere(bound.centre, bound.radius, envspheresweep::SweepCell, &gather);
        z->octree->WalkSphere();
    }
    // A switched-off mover gathers nothing, so only those taking queries are walked.
    const std::vector<CEnvInstance*>& movers = z->QueryMovers();
    CEnvInstance::GatherSweepCandidates(movers.data(), movers.size());
}

// Tests one zone's candidates against the moving sphere, keeps the nearest contact in result, then
// goes on through the portals the motion can enter. The return value is result.hit, so it also
// reports contacts found in zones walked earlier, unless this zone is skipped.
int CEnvironment::SweepSphereZone(CEnvInstance* zone, const BSPHERE& bound, const BSPHERE& sphere, const FVEC3& motion,
                                  SphereSweep& sweep, _HITINFO& result, uint32_t objectFlags) {
    if (zone == nullptr || zone->zone == nullptr) return 0;
    // The stamp lets a zone be walked once per sweep. Without it, two zones whose portals lead to
    // each other would recurse without end.
    if (zone->zoneWalkStamp == CWorldQuery::s_zoneWalkStamp) return 0;
    zone->zoneWalkStamp = CWorldQuery::s_zoneWalkStamp;
    CWorldQuery& query = *CWorldQuery::Active();
    CollectSweepCandidates(zone);
    for (int i = 0; i < query.sphereCount; ++i) {
        const SphereCandidate& c = query.spheres[i];
        if (c.object == nullptr || !c.object->HasCollisionTree()) continue;
        sweep.Set(c.localSphere, c.localMotion);
        if (!c.instance->CollideObject(sweep, c.object, objectFlags)) continue;
        // The sweep runs in the object's local space, so its distance is scaled before candidates
        // are compared: a local distance of 4 at scale 2.5 counts as 10. Only scale.x is used, so
        // the scale has to be the same on all axes.
        const float distance = c.instance->scale.x * sweep.hitDistance;
        // Equal distances keep the earlier contact.
        if (!(distance < result.distance)) continue;
        result.hit = 1;
        // Unlike the other fields this one accumulates, so it stays set when a nearer contact
        // replaces the one that began touching.
        result.touching |= sweep.startedTouching;
        result.contactKind = sweep.hitKind;
        // Point, normal and plane stay in the local space of the object. WorldContact turns the
        // point into world space.
        result.hitPoint = sweep.contactPoint;
        if (sweep.hitKind == SWEEPHIT_POLYGON) {
            result.contactNormal = sweep.hitPlane.normal;
            result.plane = sweep.hitPlane;
        } else {
            // Without a polygon there is no plane to take the normal from, so it points from the
            // contact to the sphere's centre at the moment of contact.
            const FVEC3 centre = Vec3Add(sweep.sphere.centre, Vec3Scale(sweep.direction, sweep.hitDistance));
            result.contactNormal = Vec3Normalize(Vec3Sub(centre, sweep.contactPoint));
        }
        result.triangle = sweep.hitKind == SWEEPHIT_POLYGON ? sweep.hitPolygon : FBSPPolygon();
        // A plain assignment, which also drops the secondary and owner bits left by a contact that
        // was farther away. The two words differ only in bit 0x80, which is set when there is a
        // hit polygon.
        result.flags = (result.triangle ? 0x1082u : 0x1002u) | 0xa01u;
        result.distance = distance;
        result.instance = c.instance;
        result.object = c.object;
        if (sweep.hitKind == SWEEPHIT_SPHERE) {
            result.secondaryPoint = c.object->GetCollisionBounds().sphere.centre;
            result.flags |= HITF_SECONDARY;
        }
        // Written for every accepted contact, null included, so the owner of a farther contact
        // does not linger. Only runtime instances report one.
        result.owner = (c.instance->flags & INSTF_RUNTIME) != 0 ? c.instance->owner : nullptr;
        if (result.owner != nullptr) result.flags |= HITF_OWNER;
    }
    // Portals come after the candidate loop because the recursion refills the shared candidate
    // list. A sphere that does not move has no direction to normalize and passes through no
    // portal.
    if (Vec3LengthSq(motion) > 0.0f) {
        const FVEC3 n = Vec3Normalize(motion);
        for (CPortal* portal = zone->zone->portalList; portal != nullptr; portal = portal->nextPortal) {
            // Each portal is examined once per sweep. A rejected one would be rejected again
            // anyway, since bound and motion are the same in every zone.
            if (portal->queryStamp == CWorldQuery::s_queryStamp) continue;
            portal->queryStamp = CWorldQuery::s_queryStamp;
            const FPLANE& plane = portal->expanded.plane;
            // Only portals entered from their front are followed: the motion must run against the
            // plane's normal, the bound must reach the portal polygon's sphere, and it must not
            // lie wholly in front of the plane.
            if (!(Vec3Dot(n, plane.normal) < 0.0f)) continue;
            const FVEC3 polygonCentre{portal->polygonSphere.x, portal->polygonSphere.y, portal->polygonSphere.z};
            const float reach = portal->polygonSphere.w + bound.radius;
            if (Vec3LengthSq(Vec3Sub(polygonCentre, bound.centre)) > reach * reach) continue;
            if (!(plane.Distance(bound.centre) < bound.radius)) continue;
            SweepSphereZone(portal->target, bound, sphere, motion, sweep, result, objectFlags);
        }
    }
    return result.hit;
}

// Sweeps each sphere on its own and returns the index of the one that hits first, or -1. Equal
// distances keep the lower index. Without a contact only result.distance is written, so the caller
// passes a fresh record.
int CEnvironment::NearestSphereContact(CEnvInstance* startZone, const BSPHERE* spheres, int count, const FVEC3& motion,
                                       _HITINFO& result, uint32_t objectFlags) {
    result.distance = envspheresweep::kNoContactYet;
    int best = -1;
    for (int i = 0; i < count; ++i) {
        _HITINFO one;
        if (SweepSphereWith(startZone, spheres[i], motion, one, objectFlags) == 0) continue;
        if (best < 0 || one.distance < result.distance) {
            result = one;
            best = i;
        }
    }
    return best;
}

// ---- Movement ----

int CEnvironment::MoveSpheresSlide(CEnvInstance* startZone, BSPHERE* spheres, int count, const FVEC3& motion,
                                   uint32_t slideFlags, uint32_t objectFlags) {
    // Compares the squared length, so a motion shorter than 0.1 is dropped: 0.05 squared is
    // 0.0025, and the spheres stay where they are.
    if (Vec3LengthSq(motion) < 0.01f) return 0;
    CWorldQuery& query = *CWorldQuery::Active();
    const int passes = count == 1 ? ((slideFlags & 0x4) != 0 ? 1 : 6) : 5;
    const FVEC3 firstUnit = Vec3Normalize(motion);
    FVEC3 remaining = motion;
    FVEC3 firstNormal{};
    int contacts = 0;
    for (int pass = 0; pass < passes; ++pass) {
        _HITINFO hit;
        int index = 0;
        if (count == 1) {
            SweepSphereWith(startZone, spheres[0], remaining, hit, objectFlags);
        } else {
            index = NearestSphereContact(startZone, spheres, count, remaining, hit, objectFlags);
            if (index < 0) index = 0;
        }
        if (hit.hit == 0) {
            // The rest of the motion is free and is used up, but only while it still leads forward
            // compared with the original motion. A slide that has turned back or fully sideways is
            // dropped, which keeps the spheres from bouncing out of a corner.
            if (Vec3Dot(Vec3Normalize(remaining), firstUnit) > 0.0f) envspheresweep::MoveAll(spheres, count, remaining);
            return hit.touching;
        }
        // Kept in the query for GetLastContact. Each further contact of the same move overwrites
        // it.
        query.lastContact = hit;
        const FVEC3 d = Vec3Normalize(remaining);
        // A sphere that began in contact is not advanced; it only slides or backs off.
        if (hit.touching == 0) envspheresweep::MoveAll(spheres, count, Vec3Scale(d, hit.distance));
        // With 0x4 the move ends just short of the first contact and does not slide. The camera
        // sweep relies on this.
        if ((slideFlags & 0x4) != 0) {
            envspheresweep::MoveAll(spheres, count, Vec3Scale(d, -envspheresweep::kBackOff));
            return 0;
        }
        const FVEC3 contact = envspheresweep::WorldContact(hit);
        // Points from the sphere into the surface. Taking away the motion's part along it leaves
        // the part along the surface: a motion of (10, -10, 0) onto a floor has n = (0, -1, 0) and
        // a dot product of 10, which leaves (10, 0, 0).
        const FVEC3 n = Vec3Normalize(Vec3Sub(contact, spheres[index].centre));
        const FVEC3 slide = envspheresweep::ZeroSmall(Vec3Sub(remaining, Vec3Scale(n, Vec3Dot(n, remaining))), 1e-4f);
        envspheresweep::MoveAll(spheres, count, Vec3Scale(d, -envspheresweep::kBackOff));
        ++contacts;
        if (contacts == 1) {
            remaining = slide;
            firstNormal = n;
        } else if (contacts == 2) {
            // Two surfaces leave only the line where they meet. A floor with normal (0, -1, 0) and
            // a wall with (1, 0, 0) give the crease (0, 0, 1). The dot product with the current
            // direction chooses which way along it to go, and the slide gives the length.
            const FVEC3 crease = envspheresweep::ZeroSmall(Vec3Normalize(Vec3Cross(firstNormal, n)), 0.01f);
            remaining = Vec3Scale(crease, Vec3Dot(crease, d) * Vec3Length(slide));
        } else {
            // A third contact ends the move at the place reached so far.
            return 0;
        }
        // Bit 0x1 forbids sliding upwards and bit 0x2 downwards. They limit only the motion left
        // after a contact; the first sweep runs with the motion as given.
        if ((slideFlags & 0x1) != 0 && remaining.y > 0.0f) remaining.y = 0.0f;
        if ((slideFlags & 0x2) != 0 && remaining.y < 0.0f) remaining.y = 0.0f;
    }
    return 0;
}

// Moves the sphere in place and returns the root of the zone it ends in. If no query can be opened
// the sphere stays put, so the start zone comes back.
CEnvInstance* CEnvironment::MoveSphere(CEnvInstance* startZone, BSPHERE& sphere, const FVEC3& motion,
                                       uint32_t slideFlags, uint32_t objectFlags, int* touching) {
    if (Vec3Length(motion) > envspheresweep::kLargeVelocity) {
        std::fputs("MoveSphere velocity large!\n", stdout);
        std::fflush(stdout);
    }
    const FVEC3 from = sphere.centre;
    int touched = 0;
    {
        // The block closes the query before the zone lookup, which works from the portals alone.
        WorldQueryScope scope;
        if (scope.ok()) touched = MoveSpheresSlide(startZone, &sphere, 1, motion, slideFlags, objectFlags);
    }
    if (touching != nullptr) *touching = touched;
    return GetZoneAfterMove(startZone != nullptr ? startZone->GetRoot() : ViewZoneRoot(), from, sphere.centre);
}

// The spheres move as one rigid group, stopped by whichever hits first, and the first one decides
// the zone. An empty group returns the start root and leaves touching unwritten.
CEnvInstance* CEnvironment::MoveSpheres(CEnvInstance* startZone, BSPHERE* spheres, int count, const FVEC3& motion,
                                        uint32_t slideFlags, uint32_t objectFlags, int* touching) {
    CEnvInstance* root = startZone != nullptr ? startZone->GetRoot() : ViewZoneRoot();
    if (spheres == nullptr || count < 1) return root;
    const FVEC3 from = spheres[0].centre;
    int touched = 0;
    {
        WorldQueryScope scope;
        if (scope.ok()) touched = MoveSpheresSlide(startZone, spheres, count, motion, slideFlags, objectFlags);
    }
    if (touching != nullptr) *touching = touched;
    return GetZoneAfterMove(root, from, spheres[0].centre);
}

// Moves the sphere by the full motion without testing for collisions and only looks up the zone.
CEnvInstance* CEnvironment::ZoneAfterSphereMove(CEnvInstance* zone, BSPHERE& sphere, const FVEC3& motion) {
    const FVEC3 from = sphere.centre;
    sphere.centre = Vec3Add(sphere.centre, motion);
    return GetZoneAfterMove(zone, from, sphere.centre);
}

CEnvInstance* CEnvironment::ZoneAfterSpheresMove(CEnvInstance* zone, BSPHERE* spheres, int count, const FVEC3& motion) {
    if (spheres == nullptr || count < 1) return zone;
    const FVEC3 from = spheres[0].centre;
    envspheresweep::MoveAll(spheres, count, motion);
    return GetZoneAfterMove(zone, from, spheres[0].centre);
}

// ---- Sphere contacts ----

void CEnvironment::CollectSphereCandidates(CEnvInstance* zone, uint32_t walkFlags, bool shell) {
    if (zone == nullptr || zone->zone == nullptr) return;
    if (zone->zoneWalkStamp == CWorldQuery::s_zoneWalkStamp) return;
    zone->zoneWalkStamp = CWorldQuery::s_zoneWalkStamp;
    CWorldQuery& query = *CWorldQuery::Active();
    CZone* z = zone->zone;
    envspheresweep::SphereWalk walk{walkFlags, shell};
    if (z->octree != nullptr) {
        ++CWorldQuery::s_visitStamp;
        COcTree::SetWalkSphere(query.sphere.centre, query.sphere.radius, envspheresweep::SphereCell, &walk);
        z->octree->WalkSphere();
    }
    // No walk takes a switched-off mover.
    for (CEnvInstance* mover : z->QueryMovers()) {
        if (envspheresweep::VisitMover(mover, walkFlags)) envspheresweep::GatherFor(mover, walk);
    }
    // Only walks with 0x4 leave the zone they started in.
    if ((walkFlags & 0x4) == 0) return;
    for (CPortal* portal = z->portalList; portal != nullptr; portal = portal->nextPortal) {
        const FVEC3 polygonCentre{portal->polygonSphere.x, portal->polygonSphere.y, portal->polygonSphere.z};
        const float reach = portal->polygonSphere.w + query.sphere.radius;
        if (Vec3LengthSq(Vec3Sub(query.sphere.centre, polygonCentre)) > reach * reach) continue;
        // A portal is followed when the sphere reaches it and the centre is on its front side or
        // in its plane.
        if (portal->expanded.plane.Distance(query.sphere.centre) < 0.0f) continue;
        CollectSphereCandidates(portal->target, walkFlags, shell);
    }
}

// Gathers the candidates round a point from the root instance and the given zone, filters them by
// the caller's flags and passes on those with a collision tree. CollideSphere and
// CollideSphereInstances share it and differ only in what they do with each candidate.
template <class Visit>
void CEnvironment::ForEachTakenSphereCandidate(CWorldQuery& query, CEnvInstance* zone, const FVEC3& centre,
                                               float radius, uint8_t userFlags, float innerFraction, Visit&& visit) {
    query.sphereCount = 0;
    query.sphere = BSPHERE{centre, radius};
    // Only bit 0x1 carries over into the walk. Bits 0x2 and 0x4 of the user flags mean something
    // else there, so they are applied in the loop below.
    const uint32_t walkFlags = (userFlags & 0x1u) | 0x4u;
    const bool shell = innerFraction != 1.0f;
    // A fraction below 1 asks for a shell: with 0.25 and a radius of 200 the limit is 150. With 1
    // it is 0 and the box gathering is used.
    query.limitRadius = (1.0f - innerFraction) * radius;
    ++CWorldQuery::s_zoneWalkStamp;
    CollectSphereCandidates(m_rootInstance, walkFlags, shell);
    CollectSphereCandidates(zone, walkFlags, shell);
    for (int i = 0; i < query.sphereCount; ++i) {
        const SphereCandidate& c = query.spheres[i];
        const CEnvInstance* instance = c.instance;
        // Without bit 0x1 everything gathered is taken, and so is anything that is not a mover.
        // Otherwise 0x2 admits movable movers and 0x4 moving-taken ones, while those marked for
        // sphere collision need no further bit.
        const bool take = (userFlags & 0x1) == 0 || !instance->IsMover() ||
                          ((instance->stateFlags & INSTS_MOVABLE) != 0 && (userFlags & 0x2) != 0) ||
                          ((instance->stateFlags & INSTS_MOVINGTAKEN) != 0 && (userFlags & 0x4) != 0) ||
                          (instance->stateFlags & INSTS_SPHERECOLLIDE) != 0;
        if (!take || c.object == nullptr || c.object->collisionTree == nullptr) continue;
        visit(c);
    }
}

// Reports polygons through the callback and returns nothing. A caller that passes a user record
// finds the current object, instance and local centre in it while the callback runs; they are
// rewritten for each candidate.
void CEnvironment::CollideSphere(CEnvInstance* startZone, const FVEC3& centre, float radius,
                                 FBSPSphereCallback callback, CollideSphereUser* user, float innerFraction) {
    ++m_collideCount;
    WorldQueryScope scope;
    if (!scope.ok()) return;
    CWorldQuery& query = scope.query();
    CEnvInstance* zone = startZone != nullptr ? startZone->GetRoot() : ViewZoneRoot();
    const uint8_t userFlags = user != nullptr ? user->flags : 0;
    query.SetPolygonCallback(callback, user);
    ForEachTakenSphereCandidate(
        query, zone, centre, radius, userFlags, innerFraction, [&](const SphereCandidate& c) {
            query.currentCandidate = &c;
            if (user != nullptr) {
                user->object = c.object;
                user->instance = c.instance;
                user->localCentre = c.localSphere.centre;
            }
            int hit = 0;
            FBSPSphereQuery(c.object->collisionTree, c.localSphere, &hit, user != nullptr ? user->value : 0);
        });
    // The pointer refers to an entry of the candidate list, so it is cleared once the walk is
    // over.
    query.currentCandidate = nullptr;
}

// Calls the visitor once per candidate without testing polygons, so being visited means being
// gathered near the sphere, not touching it. An instance gathered node by node can come up several
// times with different objects.
void CEnvironment::CollideSphereInstances(CEnvInstance* startZone, const FVEC3& centre, float radius,
                                          uint8_t queryFlags, SphereCandidateVisitor visitor, void* user) {
    ++m_collideCount;
    WorldQueryScope scope;
    if (!scope.ok() || visitor == nullptr) return;
    CWorldQuery& query = scope.query();
    CEnvInstance* zone = startZone != nullptr ? startZone->GetRoot() : ViewZoneRoot();
    ForEachTakenSphereCandidate(
        query, zone, centre, radius, queryFlags, 1.0f,
        [&](const SphereCandidate& c) { visitor(c.instance, c.object, c.localSphere.centre, user); });
}

// ---- Zones after a move ----

CEnvInstance* CEnvironment::GetZoneAfterMove(CEnvInstance* zoneRoot, const FVEC3& from, const FVEC3& to) {
    if (zoneRoot == nullptr || zoneRoot->zone == nullptr) return zoneRoot;
    for (CPortal* portal = zoneRoot->zone->portalList; portal != nullptr; portal = portal->nextPortal) {
        const FPLANE& plane = portal->expanded.plane;
        if (plane.Distance(from) < 0.0f) continue;
        FVEC3 crossing;
        float t = 0.0f;
        if (!plane.IntersectSegmentFrontFace(from, to, crossing, t)) continue;
        const FFace face{plane, static_cast<int>(portal->expanded.pointCount), portal->expanded.points};
        // Crossing the plane is not enough; the crossing point must also lie within the expanded
        // portal polygon.
        if (PointInFace(crossing, face) && portal->target != nullptr) return portal->target;
    }
    return zoneRoot;
}

// Tests the path 100 units above the given points and hangs the instance under the new zone's root
// if a portal was crossed. Returns 1 only when the parent was changed.
int CEnvironment::ChangeZoneAfterMove(CEnvInstance* instance, const FVEC3& from, const FVEC3& to) {
    if (instance == nullptr) return 0;
    const FVEC3 up{0.0f, 100.0f, 0.0f};
    CEnvInstance* root = instance->GetRoot();
    CEnvInstance* after = GetZoneAfterMove(root, Vec3Add(from, up), Vec3Add(to, up));
    if (after == nullptr || after == root || after == instance) return 0;
    instance->Detach();
    after->AddChild(instance);
    return 1;
}

CEnvInstance* CEnvironment::RelinkMovedInstance(CEnvInstance* instance, const FVEC3& from, const FVEC3& to) {
    if (instance == nullptr) return nullptr;
    const FVEC3 up{0.0f, 100.0f, 0.0f};
    CEnvInstance* root = instance->GetRoot();
    const FVEC3 raisedEnd = Vec3Add(to, up);
    CEnvInstance* after = GetZoneAfterMove(root, Vec3Add(from, up), raisedEnd);
    // Hidden for the ray cast that starts above the instance and runs down through its place. The
    // earlier state is kept so that an instance that was already hidden stays hidden.
    const int wasVisible = instance->SetVisible(0, 1);
    _HITINFO hit;
    // Looks straight down from the raised end to the bottom of the world for what the instance now
    // stands on.
    CastRayThroughZones(after, raisedEnd, FVEC3{raisedEnd.x, m_worldMin.y, raisedEnd.z}, hit, QUERYF_SKIPMARKED, nullptr);
    if (hit.hit != 0 && hit.instance != nullptr && hit.instance != instance->parent) {
        // Something that belongs to an owner does not become the parent; the root of its zone is
        // used instead. A plain instance takes the moved one as its child directly.
        CEnvInstance* parentTo = hit.instance->owner != nullptr ? hit.instance->GetRoot() : hit.instance;
        if (parentTo != instance && parentTo != instance->parent) {
            instance->Detach();
            parentTo->AddChild(instance);
        }
    } else if (hit.hit == 0 && after != nullptr && after != root && after != instance) {
        // Nothing lies below, so the zone found through the portals decides. When the ray meets
        // the present parent, neither branch applies and the link stays.
        instance->Detach();
        after->AddChild(instance);
    }
    if (wasVisible) instance->SetVisible(1, 1);
    CEnvInstance* now = instance->GetRoot();
    // The return value is not the new zone but the one behind a portal the instance stands in, or
    // null when it stands in none.
    CPortal* portal = now->zone != nullptr ? now->zone->FindPortalContaining(instance) : nullptr;
    return portal != nullptr ? portal->target : nullptr;
}

// ---- The player camera ----

void CEnvironment::PushCameraSphere(CEnvInstance* zone, const FVEC3& camera, FVEC3& view, CEnvInstance* excluded) {
    // Shortens view, the offset from the point camera, where collision polygons are in the way or
    // close by, then raises its end over figures standing there. Turned objects are left out of
    // the first step and are the only ones in the second. The two steps share one candidate list,
    // so no other gathering may come between them.
    const float full = Vec3Length(view);
    if (!(full > 0.0f)) return;
    const FVEC3 d = Vec3Scale(view, 1.0f / full);
    float length = full;
    WorldQueryScope scope;
    if (!scope.ok()) return;
    CWorldQuery& query = scope.query();
    CEnvInstance* zoneRoot = zone != nullptr ? zone->GetRoot() : ViewZoneRoot();
    query.sphereCount = 0;
    query.sphere = BSPHERE{camera, full};
    ++CWorldQuery::s_zoneWalkStamp;
    CollectSphereCandidates(m_rootInstance, 0x16, false);
    CollectSphereCandidates(zoneRoot, 0x16, false);
    envspheresweep::CameraPolygons polygons;
    query.SetPolygonCallback(envspheresweep::CollectCameraPolygon, &polygons);
    for (int i = 0; i < query.sphereCount; ++i) {
        const SphereCandidate& c = query.spheres[i];
        if (c.object == nullptr || c.object->collisionTree == nullptr) continue;
        if ((c.object->objectFlags & OBJF_TURNED) != 0 || (c.instance->flags & INSTF_NOCOLLIDE) != 0) continue;
        // Null selects the instance's own transform; a node of a hierarchical object needs its
        // own.
        const CEnvObject* node = c.object == c.instance->object ? nullptr : c.object;
        FVEC3 localCamera, localDirection;
        c.instance->WorldToLocalPoint(node, camera, localCamera);
        c.instance->WorldToLocalVector(node, d, localDirection);
        polygons.count = 0;
        int hit = 0;
        FBSPSphereQuery(c.object->collisionTree, c.localSphere, &hit, 30);
        const float scale = c.instance->scale.x;
        for (int p = 0; p < polygons.count; ++p) {
            const FPLANE& plane = polygons.planes[p];
            const FBSPPolygon& polygon = polygons.polygons[p];
            const float denominator = Vec3Dot(plane.normal, localDirection);
            if (denominator != 0.0f) {
                // Distance along the view to the polygon's plane. A start 30 above the plane with
                // a denominator of -0.5 gives 60. Only a hit inside the polygon and nearer than
                // the present length shortens it.
                const float t = -plane.Distance(localCamera) / denominator;
                const FVEC3 at = Vec3Add(localCamera, Vec3Scale(localDirection, t));
                if (t >= 0.0f && t < length && PointInPolygon(plane.normal, at, polygon)) length = t;
            }
            const float above = plane.Distance(localCamera);
            FVEC3 nearest = Vec3Sub(localCamera, Vec3Scale(plane.normal, above));
            // The foot of the perpendicular is the nearest point only if it lies inside the
            // polygon and the start is in front of it. Otherwise the nearest point on the edges is
            // taken.
            if (!(above > 0.0f && PointInPolygon(plane.normal, nearest, polygon))) {
                ClosestPointOnPolygonEdges(nearest, polygon, localCamera);
            }
            const FVEC3 away = Vec3Sub(localCamera, nearest);
            const float gap = Vec3Length(away);
            const float k = gap > 0.0f ? Vec3Dot(Vec3Normalize(localDirection), Vec3Scale(away, 1.0f / gap)) : 0.0f;
            // Polygons nearby limit the length even if the view misses them. k is 1 when the view
            // leads straight away from the polygon and -1 when it leads straight at it. With a gap
            // of 40 at scale 1 the limit is 140 for k = 1, 90 for 0 and 40 for -1.
            const float limit = ((k + 1.0f) * 0.5f * 2.5f + 1.0f) * gap * scale;
            if (limit < length) length = limit;
        }
    }
    query.SetPolygonCallback(nullptr, nullptr);
    length *= 0.9f;
    view = Vec3Scale(d, length);
    const FVEC3 end = Vec3Add(camera, view);
    float lift = 0.0f;
    for (int i = 0; i < query.sphereCount; ++i) {
        const SphereCandidate& c = query.spheres[i];
        if (c.object == nullptr || (c.object->objectFlags & OBJF_TURNED) == 0 || c.instance == excluded) continue;
        const FVEC4& s = c.instance->GetWorldSphere();
        const float dx = end.x - s.x;
        const float dz = end.z - s.z;
        const float dy = end.y - s.y;
        const float h2 = dx * dx + dz * dz;
        // Applies within 110 units of a figure's centre and 90 units level distance. The lift
        // fades towards the rim: 45 units aside and 40 above the centre gives 0.75 times 80, which
        // is 60. The largest lift among the figures wins.
        if (h2 + dy * dy < 12100.0f && h2 < 8100.0f) lift = std::max(lift, (8100.0f - h2) / 8100.0f * (120.0f - dy));
    }
    if (lift > 0.0f) {
        _HITINFO hit;
        const int found = CastRayThroughZones(zoneRoot, end, Vec3Add(end, FVEC3{0.0f, lift, 0.0f}), hit, QUERYF_ZONED, nullptr);
        // hit.distance is used as a fraction of the upward ray. With a lift of 60 and a hit
        // halfway, the end rises 30 less a margin of 5, so 25, and never below 0.
        const float raise = found != 0 ? std::max(0.0f, hit.distance * lift - 5.0f) : lift;
        view.y += raise;
    }
}

// Returns the camera position, moved towards lookAt when it lies inside a figure. Figures merely
// standing between anchor and camera do not matter here. Disabled, hidden and excluded ones are
// passed over.
FVEC3 CEnvironment::CameraClearOfFigures(CEnvInstance* zone, const FVEC3& anchor, const FVEC3& camera,
                                         const FVEC3& lookAt, CEnvInstance* excluded) {
    const FVEC3 view = Vec3Sub(camera, anchor);
    const float reach = Vec3Length(view);
    if (!(reach > 0.0f)) return camera;
    WorldQueryScope scope;
    if (!scope.ok()) return camera;
    CWorldQuery& query = scope.query();
    query.sphereCount = 0;
    query.sphere = BSPHERE{anchor, reach};
    ++CWorldQuery::s_zoneWalkStamp;
    CollectSphereCandidates(m_rootInstance, 0x16, false);
    CollectSphereCandidates(zone != nullptr ? zone->GetRoot() : ViewZoneRoot(), 0x16, false);
    const FVEC3 u = Vec3Scale(view, 1.0f / reach);
    float clear = reach;
    for (int i = 0; i < query.sphereCount; ++i) {
        const SphereCandidate& c = query.spheres[i];
        if (c.object == nullptr || (c.object->objectFlags & OBJF_TURNED) == 0 || c.instance == excluded) continue;
        if ((c.instance->flags & (INSTF_DISABLED | INSTF_HIDDEN)) != 0) continue;
        const envspheresweep::BodyCylinder body =
            envspheresweep::CylinderOf(c.instance->GetWorldSphere(), envspheresweep::kCameraBodyRadius, 0.0f);
        if (!envspheresweep::InsideBody(camera, body)) continue;
        // The ray is limited to the present clear length, so each further figure can only shorten
        // it. A figure that already contains the anchor gives a negative entry and changes
        // nothing.
        const float entry = envspheresweep::RayEntersBody(anchor, u, clear, body);
        if (entry > 0.0f) clear = entry;
    }
    if (!(clear < reach)) return camera;
    // Along the line of sight, so that the view keeps its direction (the player's moves and aim
    // are taken from it).
    const FVEC3 sight = Vec3Sub(lookAt, camera);
    const float distance = Vec3Length(sight);
    if (!(distance > 0.0f)) return camera;
    // The step is what the figures cut off the line from the anchor, but it stops at lookAt. With
    // a reach of 300 and 240 clear the camera moves 60; if lookAt is only 50 away, it moves 50.
    return Vec3Add(camera, Vec3Scale(sight, std::min(reach - clear, distance) / distance));
}

// Rebuilds the viewport's list of figures that hide the followed one, which IsScreened reads
// later. A figure counts when the camera is inside it, or when it stands across the line to lookAt
// and far enough in front.
void CEnvironment::ScreenFiguresBefore(int viewport, CEnvInstance* zone, const FVEC3& camera, const FVEC3& lookAt,
                                       const CEnvInstance* followed) {
    if (viewport < 0 || viewport >= kScreenViewports) return;
    ScreenedFigures& screened = m_screened[viewport];
    // Emptied before the early returns below, so a failed call leaves no figures from the last
    // one.
    screened.count = 0;
    const FVEC3 view = Vec3Sub(lookAt, camera);
    const float reach = Vec3Length(view);
    if (!(reach > 0.0f)) return;
    WorldQueryScope scope;
    if (!scope.ok()) return;
    CWorldQuery& query = scope.query();
    query.sphereCount = 0;
    query.sphere = BSPHERE{camera, reach + envspheresweep::kScreenRadius};
    ++CWorldQuery::s_zoneWalkStamp;
    CollectSphereCandidates(m_rootInstance, 0x16, false);
    CollectSphereCandidates(zone != nullptr ? zone->GetRoot() : ViewZoneRoot(), 0x16, false);
    const FVEC3 u = Vec3Scale(view, 1.0f / reach);
    for (int i = 0; i < query.sphereCount && screened.count < ScreenedFigures::kMost; ++i) {
        const SphereCandidate& c = query.spheres[i];
        if (c.object == nullptr || (c.object->objectFlags & OBJF_TURNED) == 0 || c.instance == followed) continue;
        if ((c.instance->flags & (INSTF_DISABLED | INSTF_HIDDEN)) != 0) continue;
        const FVEC4& sphere = c.instance->GetWorldSphere();
        const envspheresweep::BodyCylinder body =
            envspheresweep::CylinderOf(sphere, envspheresweep::kScreenRadius, envspheresweep::kScreenHeadroom);
        // Depth of the figure's centre along the view. With a reach of 300 it must be below 260
        // for the figure to count as standing between.
        const float along = Vec3Dot(Vec3Sub(FVEC3{sphere.x, sphere.y, sphere.z}, camera), u);
        const bool inside = envspheresweep::InsideBody(camera, body);
        const bool between = along < reach - envspheresweep::kScreenFront &&
                             envspheresweep::RayEntersBody(camera, u, reach, body) > 0.0f;
        if (!inside && !between) continue;
        bool listed = false;
        // One instance can supply several candidates, one for each gathered node, and would
        // otherwise use up the limited places in the list.
        for (int k = 0; k < screened.count; ++k) listed = listed || screened.figures[k] == c.instance;
        if (!listed) screened.figures[screened.count++] = c.instance;
    }
}

// Climbs from the instance through its parents, so whatever hangs on a screened figure is screened
// with it. The list of the current viewport is used, and outside the valid range nothing is
// screened. The stored pointers are only compared, not followed.
bool CEnvironment::IsScreened(const CEnvInstance* instance) const {
    if (m_currentViewport < 0 || m_currentViewport >= kScreenViewports) return false;
    const ScreenedFigures& screened = m_screened[m_currentViewport];
    if (screened.count == 0) return false;
    for (const CEnvInstance* at = instance; at != nullptr; at = at->parent) {
        for (int k = 0; k < screened.count; ++k)
            if (screened.figures[k] == at) return true;
    }
    return false;
}

// Sends a sphere of radius 25 from the target along the offset and shortens the offset to where
// its centre stops. The centre starts 25 out, so an offset of 200 leaves 175 to travel. A contact
// after 80 ends at 25 + 80 - 0.1, which is 104.9.
void CEnvironment::SweepCameraSphere(CEnvInstance* zone, CEnvInstance* own, const FVEC3& target, FVEC3& offset) {
    CEnvInstance* zoneRoot = zone != nullptr ? zone->GetRoot() : ViewZoneRoot();
    const float length = Vec3Length(offset);
    if (!(length > 0.0f)) return;
    // The target's own instance would stop the sphere at once, so its collision is off during the
    // sweep. The earlier state is put back below, so no return may be added in between.
    const int wasCollidable = own != nullptr ? own->SetCollidable(0, 0) : 1;
    const FVEC3 unit = Vec3Scale(offset, 1.0f / length);
    BSPHERE sphere;
    sphere.radius = 25.0f;
    sphere.centre = Vec3Add(target, Vec3Scale(unit, 25.0f));
    MoveSphere(zoneRoot, sphere, Vec3Sub(offset, Vec3Scale(unit, 25.0f)), 0x4, 0, nullptr);
    offset = Vec3Sub(sphere.centre, target);
    if (own != nullptr) own->SetCollidable(wasCollidable, 0);
}
