// The ray casts of the world: the walk through a zone's octree cells and on through its portals,
// the whole-list cast, the casts that keep the hit nearest a target point, the vertical probes,
// the surface look-ups and the box queries of the route builder.
#include "world/Environment.h"

#include <algorithm>
#include <cmath>

#include "Core/AABBox.h"
#include "Core/Collision.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/OcTree.h"
#include "world/Portal.h"
#include "world/WorldQuery.h"
#include "world/Zone.h"

// Zero makes ProbeVertical cast against the whole instance list, any other value through the
// zones. CastRay has a switch of its own, m_zoneMode.
int CEnvironment::s_verticalZoneMode = 0;

namespace envraycast {

// Starting limit of a fresh record. Hits are compared as fractions of the segment, 0 to 1, or as
// gaps between two fractions, so the first hit found always falls below it.
constexpr float kNoHitYet = 1e8f;
// Stands in the record's distance when neither zone walk met a polygon, and is then the limit that
// the glass cast starts from.
constexpr float kZonedMissDistance = 1e10f;
constexpr float kGlassNoHitYet = 1e14f;
// Used twice: to step behind a portal's plane and, in CastRayZoneNearest, to step past a hit.
// Changing it moves both.
constexpr float kPortalStep = 0.1f;
constexpr uint32_t kVerticalFlags = 0x4800;

// Carries the arguments of one cast through the untyped user pointer of the octree walk. It lives
// on the stack of CollectZoneRayCandidates, so it may be read only while WalkSegment runs.
struct CellWalk {
    CWorldQuery* query;
    FVEC3 start;
    FVEC3 end;
    uint32_t flags;
};

void CollectCell(COcTree* leafNode, void* user) {
    const CellWalk& walk = *static_cast<const CellWalk*>(user);
    ForEachNewLeafInstance(leafNode, [&walk](CEnvInstance* instance) {
        instance->TestRaySphere(walk.start, walk.end, *walk.query, RAYBOX_ANY, walk.flags);
    });
}

// Nearest entry first, candidates at the same distance in the order they were found. An insertion
// sort: the list is short and bounded, and a ray cast takes no memory (a library stable sort
// takes a scratch buffer every time).
void SortCandidates(CWorldQuery& query) {
    RayCandidate* rays = query.rays;
    for (int i = 1; i < query.rayCount; ++i) {
        // The moving entry is copied out first because the shifts overwrite its slot. The strict
        // comparison keeps ties in order: entry distances 5, 2a, 2b become 2a, 5, 2b and then 2a,
        // 2b, 5, as 2b stops behind 2a.
        const RayCandidate moving = rays[i];
        int j = i;
        for (; j > 0 && moving.entryDistance < rays[j - 1].entryDistance; --j) {
            rays[j] = rays[j - 1];
        }
        rays[j] = moving;
    }
}

// The fraction of the whole segment at which the world point lies (its projection).
float FractionAlong(const FVEC3& start, const FVEC3& end, const FVEC3& point) {
    // For a segment from (0,0,0) to (10,0,0), the point (4,3,0) gives 40 / 100 = 0.4. The result
    // is not clamped, so points before the start give negative values and points past the end more
    // than 1. A segment without length gives 0 instead of a division by zero.
    const FVEC3 d = Vec3Sub(end, start);
    const float length2 = Vec3LengthSq(d);
    return length2 > 0.0f ? Vec3Dot(Vec3Sub(point, start), d) / length2 : 0.0f;
}

// Polygon hits are stored in the space of the object they struck, so two hits can be compared in
// space only after this conversion. A record without an instance gives its point back as it
// stands.
FVEC3 WorldPointOf(const _HITINFO& hit) {
    FVEC3 world = hit.hitPoint;
    if (hit.instance != nullptr) hit.instance->LocalToWorldPoint(hit.object, hit.hitPoint, world);
    return world;
}

// Writes a polygon hit of a zone walk over the earlier one. The point stays in the object's space.
// The distance means what the caller compares by: a fraction of the segment for CastRayZone, the
// gap to the target fraction for CastRayZoneNearest. The owner is taken from runtime instances
// alone and is null for others, so no owner of an earlier hit lingers.
void RecordZonedHit(_HITINFO& result, const RayCandidate& c, const FBSPPolygon& polygon, const FVEC3& point,
                    const FPLANE& plane, float distance) {
    result.hitPoint = point;
    result.triangle = polygon;
    result.plane = plane;
    result.object = c.object;
    result.instance = c.instance;
    result.hit = 1;
    result.reserved2 = 0;
    result.distance = distance;
    result.owner = (c.instance->flags & INSTF_RUNTIME) != 0 ? c.instance->owner : nullptr;
    result.flags = HITF_ZONEDEXACT | (result.owner != nullptr ? HITF_OWNER : 0u);
}

// The portal of the zone that the segment crosses from its front, or null; t and the point
// moved into the target zone are returned.
bool CrossesPortal(const CPortal& portal, const FVEC3& start, const FVEC3& end, float& t, FVEC3& moved) {
    // Only the value 1 shuts a portal; any other value lets the ray through.
    if (portal.closed == 1) return false;
    FVEC3 crossing;
    if (!portal.expanded.plane.IntersectSegmentFrontFace(start, end, crossing, t)) return false;
    const FFace face{portal.expanded.plane, static_cast<int>(portal.expanded.pointCount), portal.expanded.points};
    if (!PointInFace(crossing, face)) return false;
    // The normal points back towards the side the ray came from, so subtracting it moves on into
    // the target zone. With normal (0,0,1) and a crossing at z = 5, the next walk starts at z =
    // 4.9, behind the plane, where it cannot cross the same face from the front again.
    moved = Vec3Sub(crossing, Vec3Scale(portal.expanded.plane.normal, kPortalStep));
    return true;
}

}  // namespace envraycast

CEnvInstance* CEnvironment::ViewZoneRoot() const { return m_viewZone != nullptr ? m_viewZone->GetRoot() : nullptr; }

// Returns 0 when something was hit and 1 when the way is free, the reverse of the casts it calls.
// The record handed out is the member m_castResult, which the next CastRay overwrites, so a caller
// must copy what it wants to keep. On a miss, result and worldPoint are left as they were. Without
// zone mode, startZone and zoneOut are not used.
int CEnvironment::CastRay(CEnvInstance* startZone, const FVEC3& start, const FVEC3& end, uint32_t flags,
                          FVEC3* worldPoint, _HITINFO** result, CEnvInstance** zoneOut) {
    m_castResult.owner = nullptr;
    const int hit = m_zoneMode != 0 ? CastRayThroughZones(startZone, start, end, m_castResult, flags | QUERYF_ZONED, zoneOut)
                                    : CastRayAllInstances(start, end, m_castResult, flags);
    if (hit == 0) return 1;
    if (result != nullptr) *result = &m_castResult;
    if (worldPoint != nullptr && (m_castResult.flags & HITF_POINT) != 0) *worldPoint = m_castResult.GetWorldPoint();
    return 0;
}

int CEnvironment::CastRayThroughZones(CEnvInstance* startZone, const FVEC3& start, const FVEC3& end, _HITINFO& result,
                                      uint32_t flags, CEnvInstance** zoneOut) {
    result.Clear();
    // CastRayZone and CollectZoneRayCandidates reach this query through CWorldQuery::Active(), so
    // the scope has to stay open for the whole cast. If no query can be had, the cast ends as a
    // miss with a cleared record.
    WorldQueryScope scope;
    if (!scope.ok()) return 0;
    // Portals are marked with this stamp once followed. Raising it once for both walks below means
    // that a portal taken from the root zone is not taken again from the second zone.
    ++CWorldQuery::s_queryStamp;
    m_portalCrossings = 0;
    scope.query().rayStart = start;
    // The root zone is walked first and the second zone goes on with the same record, so a hit
    // there has to be at least as near to replace the first.
    const int first = CastRayZone(m_rootInstance, start, end, result, flags, nullptr);
    CEnvInstance* second = startZone != nullptr ? startZone->GetRoot() : ViewZoneRoot();
    const int next = second != nullptr && second != m_rootInstance ? CastRayZone(second, start, end, result, flags, zoneOut)
                                                                   : 0;
    // When the second zone is the root itself it was already walked, but without zoneOut, so the
    // answer is filled in here.
    if (second == m_rootInstance && zoneOut != nullptr) *zoneOut = second;
    if (first == 0 && next == 0) result.distance = envraycast::kZonedMissDistance;
    // A pane nearer than what the walks met ends the cast there: the record becomes the pane's
    // alone (no instance, polygon or hit point), as the whole-list cast's does.
    _HITINFO glass;
    glass.distance = result.distance;
    const int pane = CastRayGlass(start, end, glass, flags);
    if (pane != 0) result = glass;
    return (first | next | pane) != 0 ? 1 : 0;
}

// Fills the active query with the instances of one zone that the segment may meet, sorted by entry
// distance. It needs an open WorldQueryScope and a zone whose zone member is not null. The list is
// emptied first, so a caller must be done with the candidates of one zone before it collects for
// another.
void CEnvironment::CollectZoneRayCandidates(CEnvInstance* zone, const FVEC3& start, const FVEC3& end, uint32_t flags) {
    CWorldQuery& query = *CWorldQuery::Active();
    query.rayCount = 0;
    CZone* z = zone->zone;
    if (z->octree != nullptr) {
        ++CWorldQuery::s_visitStamp;
        envraycast::CellWalk walk{&query, start, end, flags};
        z->octree->WalkSegment(start, end, envraycast::CollectCell, &walk);
    }
    // Only the movers taking queries are walked (the rest are switched off and take no ray), in
    // list order: the order decides ties and which candidates the list's limit drops.
    const std::vector<CEnvInstance*>& movers = z->QueryMovers();
    for (size_t i = 0; i < movers.size(); ++i) {
        // The next mover's first line is fetched while this one is tested.
        if (i + 1 < movers.size()) __builtin_prefetch(movers[i + 1]);
        movers[i]->TestRaySphere(start, end, query, RAYBOX_NEAREST, flags);
    }
    envraycast::SortCandidates(query);
}

// Tests the zone's own candidates, then follows the portals the segment crosses by calling itself
// on their target zones. The caller must have opened a query scope, raised the query stamp and set
// rayStart. A null zone means the view zone.
int CEnvironment::CastRayZone(CEnvInstance* zone, const FVEC3& start, const FVEC3& end, _HITINFO& result,
                              uint32_t flags, CEnvInstance** zoneOut) {
    ++m_zonedCasts;
    // Only a record without flags gets the starting limit. One that already holds a hit keeps its
    // distance, which is how several zones compete for the nearest hit.
    if (result.flags == 0) result.distance = envraycast::kNoHitYet;
    if (zone == nullptr) zone = ViewZoneRoot();
    // Written on entry to each zone, also through the portals, so the caller ends up with the last
    // zone entered, whether or not the hit lies in it.
    if (zoneOut != nullptr) *zoneOut = zone;
    if (zone == nullptr || zone->zone == nullptr) return 0;
    CWorldQuery& query = *CWorldQuery::Active();
    CollectZoneRayCandidates(zone, start, end, flags);
    FVEC3 hitWorld = result.hit != 0 ? envraycast::WorldPointOf(result) : FVEC3{};
    for (int i = 0; i < query.rayCount; ++i) {
        const RayCandidate& c = query.rays[i];
        CEnvInstance* instance = c.instance;
        if (result.hit != 0) {
            // Nothing of an instance whose sphere lies wholly beyond the recorded hit can be nearer.
            const FVEC4& sphere = instance->GetWorldSphere();
            const FVEC3 centre{sphere.x, sphere.y, sphere.z};
            // Measured to the sphere's near side: the tangent length (|c - s|^2 - r^2) would also
            // pass over spheres that reach nearer than the hit.
            const float hitDistance = Vec3LengthSq(Vec3Sub(hitWorld, query.rayStart));
            const float toCentre = Vec3Length(Vec3Sub(centre, query.rayStart));
            const float nearSide = toCentre - sphere.w;
            // A start inside the sphere gives a near side of zero or less and is not passed over.
            // With the hit 10 away, a sphere with its centre at 15 and radius 4 has its near side
            // at 11 and is skipped; one at 12 with radius 5 starts at 7 and is tested. The tangent
            // form would give 144 - 25 = 119, more than 100, and lose it.
            if (nearSide > 0.0f && hitDistance < nearSide * nearSide) {
                ++CWorldQuery::s_sphereRejections;
                continue;
            }
        }
        if ((flags & QUERYF_SKIPFLAGGED) != 0 && (instance->flags & INSTF_SKIPRAY1000) != 0) continue;
        if (c.object == nullptr || c.object->collisionTree == nullptr) continue;
        ++CWorldQuery::s_exactRayTests;
        FVEC3 point;
        FPLANE plane;
        float t = 0.0f;
        const FBSPPolygon polygon = instance->SegmentQuery(c, point, plane, t, flags);
        // An equal fraction passes, so of two hits at the same distance the later candidate is
        // kept.
        if (!polygon || t > result.distance) continue;
        envraycast::RecordZonedHit(result, c, polygon, point, plane, t);
        hitWorld = envraycast::WorldPointOf(result);
    }
    // The portals come after the candidate loop because the call for the far zone refills the same
    // query list.
    for (CPortal* portal = zone->zone->portalList; portal != nullptr; portal = portal->nextPortal) {
        float crossing = 0.0f;
        FVEC3 moved;
        if (!envraycast::CrossesPortal(*portal, start, end, crossing, moved)) continue;
        // A hit before the portal cannot be beaten by anything behind it: with a hit at 0.3, a
        // portal crossed at 0.5 is not followed.
        if (result.hit != 0 && result.distance < crossing) continue;
        // The stamp lets each portal be followed once per cast, which also ends the recursion
        // where portals lead round in a circle.
        if (portal->queryStamp == CWorldQuery::s_queryStamp) continue;
        // A portal back into its own zone leads nowhere new; the walk goes on with the others.
        if (portal->target == zone || portal->target == nullptr) continue;
        ++m_portalCrossings;
        portal->queryStamp = CWorldQuery::s_queryStamp;
        // The far zone is walked into a record of its own, so its fractions (of the rest of the
        // segment) are never compared with this walk's; the nearer hit is kept.
        _HITINFO beyond;
        if (CastRayZone(portal->target, moved, end, beyond, flags, zoneOut) == 0) continue;
        // The far walk measured from the moved start. If the portal is crossed halfway and the hit
        // lies at 0.4 of the rest, projecting its world point on this segment gives about 0.7,
        // which can be compared with this walk's fractions.
        beyond.distance = envraycast::FractionAlong(start, end, envraycast::WorldPointOf(beyond));
        if (result.hit == 0 || beyond.distance <= result.distance) result = beyond;
    }
    // The answer speaks of the record, not of this zone alone: a hit left there by an earlier walk
    // also gives 1.
    return result.hit != 0 && (result.flags & HITF_EXACT) != 0 ? 1 : 0;
}

// Like CastRayZone, but keeps the hit whose fraction lies closest to target, so the record's
// distance is that gap and not a fraction. Each object is cast through repeatedly, since its first
// surface need not be the closest to the target.
int CEnvironment::CastRayZoneNearest(CEnvInstance* zone, const FVEC3& start, const FVEC3& end, float target,
                                     _HITINFO& result, uint32_t flags) {
    ++m_zonedCasts;
    if (result.flags == 0) result.distance = envraycast::kNoHitYet;
    if (zone == nullptr) zone = ViewZoneRoot();
    if (zone == nullptr || zone->zone == nullptr) return 0;
    CWorldQuery& query = *CWorldQuery::Active();
    CollectZoneRayCandidates(zone, start, end, flags);
    for (int i = 0; i < query.rayCount; ++i) {
        // A copy, because the start is moved along the object below while the list entry has to
        // stay as collected.
        RayCandidate c = query.rays[i];
        if ((flags & QUERYF_SKIPFLAGGED) != 0 && (c.instance->flags & INSTF_SKIPRAY1000) != 0) continue;
        if (c.object == nullptr || c.object->collisionTree == nullptr) continue;
        const FVEC3 delta = Vec3Sub(c.localEnd, c.localStart);
        const float length = Vec3Length(delta);
        if (length <= 0.0f) continue;
        const FVEC3 step = Vec3Scale(delta, envraycast::kPortalStep / length);
        float previous = 0.0f;
        // Each repeat starts 0.1 past the last hit, so the walk along one object ends.
        for (int repeat = 0; repeat < 256; ++repeat) {
            FVEC3 point;
            FPLANE plane;
            float l = 0.0f;
            const FBSPPolygon polygon = c.instance->SegmentQuery(c, point, plane, l, flags);
            if (!polygon) break;
            // The query's fraction covers only the rest of the segment. After a hit at 0.4, an
            // answer of 0.5 means 0.4 + 0.6 * 0.5 = 0.7 of the whole; the small step past each hit
            // is not counted.
            const float overall = previous + (1.0f - previous) * l;
            const float away = std::fabs(overall - target);
            if (away <= result.distance) envraycast::RecordZonedHit(result, c, polygon, point, plane, away);
            // Hits along one object come in rising order, so once the gap grows the target is
            // behind. With target 0.6, hits at 0.4 and 0.7 have gaps 0.2 and 0.1 and the walk goes
            // on; one at 0.85 has 0.25 and ends it.
            if (away > std::fabs(previous - target)) break;
            previous = overall;
            c.localStart = Vec3Add(point, step);
            // The step may carry the start past the end, and the next query would then run
            // backwards.
            if (Vec3Dot(Vec3Sub(c.localEnd, c.localStart), delta) <= 0.0f) break;
        }
    }
    for (CPortal* portal = zone->zone->portalList; portal != nullptr; portal = portal->nextPortal) {
        float crossing = 0.0f;
        FVEC3 moved;
        // Unlike in CastRayZone, a recorded hit before the portal does not rule it out. With
        // target 0.8 and a hit at 0.3, a hit behind the portal at 0.75 is closer to the target.
        if (!envraycast::CrossesPortal(*portal, start, end, crossing, moved)) continue;
        if (portal->queryStamp == CWorldQuery::s_queryStamp) continue;
        if (portal->target == zone || portal->target == nullptr) continue;
        ++m_portalCrossings;
        portal->queryStamp = CWorldQuery::s_queryStamp;
        _HITINFO beyond;
        // The far zone is walked by the plain cast, which returns its hit nearest the portal; the
        // gap to the target is then worked out from that hit's world point.
        if (CastRayZone(portal->target, moved, end, beyond, flags, nullptr) == 0) continue;
        const float away = std::fabs(envraycast::FractionAlong(start, end, envraycast::WorldPointOf(beyond)) - target);
        if (result.hit == 0 || away <= result.distance) {
            result = beyond;
            result.distance = away;
        }
    }
    return result.hit != 0 && (result.flags & HITF_EXACT) != 0 ? 1 : 0;
}

int CEnvironment::CastRayNearbyZones(const FVEC3& start, const FVEC3& end, float target, _HITINFO& result,
                                     uint32_t flags) {
    return CastRayZonesNear(start, end, &target, result, flags);
}

int CEnvironment::CastRayAllZones(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags) {
    return CastRayZonesNear(start, end, nullptr, result, flags);
}

// Casts from each zone around the start into one shared record, so the zones compete for the best
// hit. A null target asks for the first hit along the segment, otherwise for the one closest to
// the target fraction. The stamp is raised once, so a portal followed from one zone is not
// followed again from another.
int CEnvironment::CastRayZonesNear(const FVEC3& start, const FVEC3& end, const float* target, _HITINFO& result,
                                   uint32_t flags) {
    result.Clear();
    WorldQueryScope scope;
    if (!scope.ok()) return 0;
    ++CWorldQuery::s_queryStamp;
    scope.query().rayStart = start;
    // Every zone whose box, seen from above, may hold the start.
    for (int i = 0; i < m_zoneCount; ++i) {
        CEnvInstance* root = m_zones[i];
        if (root->zone == nullptr) continue;
        FVEC3 centre;
        root->zone->GetCentre(centre);
        const float dx = start.x - centre.x;
        const float dz = start.z - centre.z;
        const float reach = root->zone->GetHalfWidth() * 1.4122f;
        // Both sides are squared to spare a root, and height plays no part. A half width of 100
        // reaches 141.22: a start 120 off in x and 50 in z gives 16900 against about 19943, so the
        // zone is cast.
        if (reach * reach < dx * dx + dz * dz) continue;
        if (target != nullptr) CastRayZoneNearest(root, start, end, *target, result, flags);
        else CastRayZone(root, start, end, result, flags, nullptr);
    }
    return result.hit;
}

int CEnvironment::CastRayAllInstances(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags) {
    return CastRayAllInstancesWith(start, end, result, flags, nullptr);
}

int CEnvironment::CastRayAllInstancesNearest(const FVEC3& start, const FVEC3& end, float target, _HITINFO& result,
                                             uint32_t flags) {
    return CastRayAllInstancesWith(start, end, result, flags, &target);
}

// Gathers candidates from the whole instance list without zones or portals, then takes the nearest
// polygon, or with a target the one closest to that fraction. This is the path that honours
// m_excludedInstance.
int CEnvironment::CastRayAllInstancesWith(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags,
                                          const float* target) {
    ++m_listCasts;
    result.Clear();
    WorldQueryScope scope;
    if (!scope.ok()) return 0;
    CWorldQuery& query = scope.query();
    const int mode = (flags & QUERYF_BOXSTART) != 0 ? RAYBOX_STARTINSIDE : RAYBOX_NEAREST;
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (i->object == nullptr || !i->object->HasCollisionTree()) continue;
        if ((flags & QUERYF_SKIPNOTSOLID) != 0 && (i->flags & INSTF_NOTSOLID) != 0) continue;
        if (i == m_excludedInstance) continue;
        if ((flags & QUERYF_SKIPFLAGGED) != 0 && (i->flags & INSTF_SKIPRAY1000) != 0) continue;
        i->TestRaySphere(start, end, query, mode, flags);
    }
    envraycast::SortCandidates(query);
    auto recordCorner = [&](const RayCandidate& c) {
        if ((flags & QUERYF_BOXCORNER) == 0 || c.object == nullptr) return;
        if (c.object->NearestBoxCorner(c.entryPoint, result.boxCorner, nullptr, nullptr)) result.flags |= HITF_BOXCORNER;
    };
    // This mode stops at the boxes: the first candidate after sorting is the answer, without a
    // polygon test. Triangle, plane, distance and owner are therefore not filled in.
    if ((flags & QUERYF_BOXSTART) != 0) {
        if (query.rayCount == 0) return 0;
        const RayCandidate& c = query.rays[0];
        result.hit = 1;
        result.flags = HITF_LISTBOX;
        result.instance = c.instance;
        result.object = c.object;
        result.entryPoint = c.entryPoint;
        result.hitPoint = c.entryPoint;
        if ((flags & QUERYF_BOXCORNER) != 0 && c.object != nullptr) {
            c.object->NearestBoxCorner(c.entryPoint, result.boxCorner, nullptr, nullptr);
            result.cornerCopy = result.boxCorner;
            result.flags |= HITF_BOXCORNER | HITF_CORNERCOPY;
        }
        return 1;
    }
    float best = envraycast::kNoHitYet;
    // The loop runs through to the end even after a hit, because the order is that of entry and an
    // object entered later can still hold the nearer polygon.
    for (int i = 0; i < query.rayCount; ++i) {
        const RayCandidate& c = query.rays[i];
        FVEC3 point;
        FPLANE plane;
        float t = 0.0f;
        const FBSPPolygon polygon = c.instance->SegmentQuery(c, point, plane, t, 0);
        if (!polygon) continue;
        const float distance = target != nullptr ? std::fabs(t - *target) : t;
        if (distance > best) continue;
        best = distance;
        result.hit = 1;
        result.hitPoint = point;
        result.entryPoint = c.entryPoint;
        result.triangle = polygon;
        result.plane = plane;
        result.instance = c.instance;
        result.object = c.object;
        result.distance = distance;
        result.owner = (c.instance->flags & INSTF_RUNTIME) != 0 ? c.instance->owner : nullptr;
        result.flags = HITF_LISTEXACT | (result.owner != nullptr ? HITF_OWNER : 0u);
        // Has to follow the assignment of the flags, which would wipe the corner bit again.
        recordCorner(c);
    }
    // Panes take part only in the plain cast. With a target, best holds a gap between fractions,
    // which a pane's distance along the ray cannot be compared with.
    if (target == nullptr && m_glassManager != nullptr) {
        _HITINFO glass;
        glass.distance = envraycast::kGlassNoHitYet;
        CastRayGlass(start, end, glass, flags);
        if (glass.hit != 0 && glass.distance < best) result = glass;
    }
    return result.hit;
}

// Casts downwards through the point, which lies at fraction 0.5. With y = 10 and reach 4 the
// segment runs from 14 to 6, and a floor at 9 is met at 5 / 8 = 0.625. A nonzero nearest asks for
// the surface closest to the point's height, zero for the first one met from above.
int CEnvironment::ProbeVertical(const FVEC3& point, float reach, _HITINFO& result, int nearest) {
    const FVEC3 above{point.x, point.y + reach, point.z};
    const FVEC3 below{point.x, point.y - reach, point.z};
    int hit = 0;
    if (nearest != 0) {
        hit = s_verticalZoneMode != 0 ? CastRayNearbyZones(above, below, 0.5f, result, envraycast::kVerticalFlags)
                                      : CastRayAllInstancesNearest(above, below, 0.5f, result, envraycast::kVerticalFlags);
    } else {
        hit = s_verticalZoneMode != 0 ? CastRayAllZones(above, below, result, envraycast::kVerticalFlags)
                                      : CastRayAllInstances(above, below, result, envraycast::kVerticalFlags);
    }
    // From here on hitPoint is in world space although the record still names its instance, so it
    // must not be converted from the object's space a second time.
    if (hit != 0) result.hitPoint = envraycast::WorldPointOf(result);
    return hit;
}

CEnvInstance* CEnvironment::FindSurfaceAt(const FVEC3& point, FVEC3* worldPoint) {
    const float top = m_worldMax.y;
    const float bottom = m_worldMin.y;
    // Written as a negation so that an empty height range, and also a NaN bound, is refused before
    // the division.
    if (!(top > bottom)) return nullptr;
    // The height as a fraction from the top: with a world from 100 down to -100, y = 50 gives 50 /
    // 200 = 0.25. Heights outside the world fall outside 0 to 1 and find nothing.
    const float target = (top - point.y) / (top - bottom);
    if (target < 0.0f || target > 1.0f) return nullptr;
    _HITINFO hit;
    if (CastRayNearbyZones(FVEC3{point.x, top, point.z}, FVEC3{point.x, bottom, point.z}, target, hit, 0) == 0) {
        return nullptr;
    }
    if (worldPoint != nullptr) *worldPoint = hit.GetWorldPoint();
    return hit.instance;
}

// Gives the root of the instance struck, while worldPoint still receives the point on the surface
// itself.
CEnvInstance* CEnvironment::FindSurfaceInstanceAt(const FVEC3& point, FVEC3* worldPoint) {
    CEnvInstance* hit = FindSurfaceAt(point, worldPoint);
    return hit != nullptr ? hit->GetRoot() : nullptr;
}

int CEnvironment::CollectBoxContacts(const AABBOX& box, int32_t wantedGroup, int* mixed) {
    int localMixed = 0;
    // The loop condition reads the flag too, so a local one stands in when the caller passes null.
    int* mixedFlag = mixed != nullptr ? mixed : &localMixed;
    *mixedFlag = 0;
    // The first group met is kept in a static of CEnvObject and builds up over all the instances
    // queried, so it has to be reset before the loop, and a second box query must not run in
    // between.
    CEnvObject::ResetBoxSurfaceQuery();
    int answer = 0;
    // The walk ends as soon as the contacts are mixed; the instances after that are not queried.
    for (CEnvInstance* i = m_instanceList; i != nullptr && *mixedFlag == 0; i = i->nextInstance) {
        if (i->IsObjectKind() || !i->IsBlocking()) continue;
        answer |= i->BoxSurfaceQuery(box, wantedGroup, mixedFlag);
    }
    // No polygon touched the box at all: the box is free, and nothing is mixed.
    if (CEnvObject::s_boxQueryFirstGroup == 999999) {
        *mixedFlag = 0;
        return 1;
    }
    return answer;
}

// Stops at the first instance that touches. Unlike CollectBoxContacts it does not pass over
// instances of the object kind.
int CEnvironment::AnyInstanceTouchesBox(const AABBOX& box, uint32_t requiredFlags) {
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        if (!i->IsBlocking()) continue;
        if (i->BoxTouches(box, requiredFlags)) return 1;
    }
    return 0;
}
