#include "Core/Collision.h"

#include "Core/OBBox.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPlaneMargin = 0.0001f;

FBSPSphereCallback g_sphereCallback = nullptr;
CollisionSurfaceFlags g_surfaceFlags = nullptr;

// The tree the sphere or segment query walks (for its numbered nodes and polygon runs).
const CFBSPTree* g_queryTree = nullptr;

// The sphere query's state.
BSPHERE g_querySphere;
int* g_queryHitFlag = nullptr;
uint32_t g_queryMask = 0;

// The sweep query's state.
SphereSweep* g_querySweep = nullptr;

// The segment query's state. When the tree's x-z grid narrowed the query, only subtrees holding
// one of the listed nodes (sorted) are walked: no other node has a polygon the segment can hit.
FVEC3 g_segmentStart, g_segmentEnd;
FBSPSegmentHit g_segmentHit;
constexpr uint32_t kSegmentNodeCapacity = 64;
const uint32_t* g_segmentNodes = nullptr;
uint32_t g_segmentNodeCount = 0;

float DistSq(const FVEC3& a, const FVEC3& b) { return Vec3LengthSq(Vec3Sub(a, b)); }

bool PassesPreTest(const BSPHERE& sphere, const FBSPPolygon& polygon)
{
    return sphere.radius * sphere.radius + polygon.Bound() + 0.0001f >= DistSq(sphere.centre, polygon.Centre());
}

// The two coordinates left when the normal's dominant axis is dropped.
void Project(const FVEC3& normal, const FVEC3& p, float& u, float& v)
{
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (az > ax && az > ay) {
        u = p.x;
        v = p.y;
    } else if (ax >= ay) {
        u = p.y;
        v = p.z;
    } else {
        u = p.x;
        v = p.z;
    }
}

template <class VertexAt>
int PointInLoop(const FVEC3& normal, const FVEC3& point, int count, VertexAt vertexAt)
{
    float pu, pv;
    Project(normal, point, pu, pv);
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        float au, av, bu, bv;
        Project(normal, vertexAt(i), au, av);
        Project(normal, vertexAt(i + 1 < count ? i + 1 : 0), bu, bv);
        crossings += EdgeCrossing2D(au, av, bu, bv, pu, pv);
    }
    return crossings & 1;
}

int Classify(const FPLANE& plane, const FVEC3& p)
{
    const float d = plane.Distance(p);
    if (d > kPlaneMargin) return 1;
    if (d < -kPlaneMargin) return -1;
    return 0;
}

// Whether the sphere misses a run's sphere box. A polygon passes the pre-test only when the
// sphere reaches near its bounding sphere, which the box holds with a unit to spare, so a run
// passed over holds no polygon the query would report.
bool SphereMissesRun(const FBSPPolygonRun& run, const BSPHERE& sphere)
{
    const FVEC3& c = sphere.centre;
    // A centre that is not a number gives no gap, and nothing is passed over.
    auto gap = [](float low, float high, float at) {
        const float below = low - at;
        const float above = at - high;
        return below > 0.0f ? below : (above > 0.0f ? above : 0.0f);
    };
    const float gx = gap(run.sphereMin.x, run.sphereMax.x, c.x);
    const float gy = gap(run.sphereMin.y, run.sphereMax.y, c.y);
    const float gz = gap(run.sphereMin.z, run.sphereMax.z, c.z);
    const float reach = std::fabs(sphere.radius);
    return gx * gx + gy * gy + gz * gz > reach * reach;
}

// Calls visit for each polygon of a node's list (runsFirst and runsCount as the tree keeps them
// for the list) whose run the sphere does not miss, in the list's order.
template <class Visit>
void ForEachPolygonNearSphere(const CFBSPTree& tree, const FBSPPolygon& list, uint32_t runsFirst, uint32_t runsCount,
                              Visit&& visit)
{
    if (runsCount == 0) {
        for (FBSPPolygon p = list; p; p = NextPolygon(p)) visit(p);
        return;
    }
    for (uint32_t r = runsFirst; r < runsFirst + runsCount; ++r) {
        const FBSPPolygonRun& run = tree.Run(r);
        if (SphereMissesRun(run, g_querySphere)) continue;
        FBSPPolygon p(tree.Block() + run.first);
        for (uint32_t k = 0; k < run.count && p; ++k, p = NextPolygon(p)) visit(p);
    }
}

void SphereVisit(const FBSPNode& start, uint32_t startIndex)
{
    const CFBSPTree& tree = *g_queryTree;
    FBSPNode node = start;
    uint32_t index = startIndex;
    while (node) {
        const FPLANE plane = node.Plane();
        const int side = g_querySphere.ClassifyPlane(plane);
        if (side > 0) {
            node = node.Front();
            index = tree.FrontIndex(index);
            continue;
        }
        if (side < 0) {
            index = tree.BackIndex(node, index);
            node = node.Back();
            continue;
        }
        const FBSPNodeRuns& runs = tree.NodeRuns(index);
        FPLANE negated;
        plane.Negate(negated);
        // Each touched polygon with the plane as it faces; the pre-test first, as the surface
        // look-up of the ignore mask costs more.
        auto report = [](const FPLANE& facing) {
            return [&facing](const FBSPPolygon& p) {
                if (!PassesPreTest(g_querySphere, p) || PolygonIgnored(p, g_queryMask)) return;
                if (g_sphereCallback != nullptr) {
                    g_sphereCallback(p, facing.normal.x, facing.normal.y, facing.normal.z, facing.d, g_querySphere);
                }
                if (g_queryHitFlag != nullptr) *g_queryHitFlag = 1;
            };
        };
        ForEachPolygonNearSphere(tree, node.SameFacing(), runs.sameFirst, runs.sameCount, report(plane));
        ForEachPolygonNearSphere(tree, node.OppositeFacing(), runs.oppositeFirst, runs.oppositeCount, report(negated));
        SphereVisit(node.Front(), tree.FrontIndex(index));
        index = tree.BackIndex(node, index);
        node = node.Back();
    }
}

void SweepVisit(const FBSPNode& start)
{
    FBSPNode node = start;
    SphereSweep& sweep = *g_querySweep;
    while (node) {
        const FPLANE plane = node.Plane();
        const int side = sweep.bound.ClassifyPlane(plane);
        if (side > 0) {
            node = node.Front();
            continue;
        }
        if (side < 0) {
            node = node.Back();
            continue;
        }
        for (FBSPPolygon p = node.SameFacing(); p; p = NextPolygon(p)) {
            if (!PolygonIgnored(p, g_queryMask)) SweepPolygon(sweep, plane, p, 1);
        }
        if (node.HasOppositeFacing()) {
            FPLANE negated;
            plane.Negate(negated);
            for (FBSPPolygon p = node.OppositeFacing(); p; p = NextPolygon(p)) {
                if (!PolygonIgnored(p, g_queryMask)) SweepPolygon(sweep, negated, p, 1);
            }
        }
        SweepVisit(node.Front());
        node = node.Back();
    }
}

// Whether the point lies outside a run's vertex box on an axis the point-in-polygon test keeps:
// then it is outside every polygon of the run (no edge crosses its line, or every crossing lies
// on one side of it, an even number).
bool PointMissesRun(const FVEC3& normal, const FVEC3& point, const FBSPPolygonRun& run)
{
    float pu, pv, lowU, lowV, highU, highV;
    Project(normal, point, pu, pv);
    Project(normal, run.vertexMin, lowU, lowV);
    Project(normal, run.vertexMax, highU, highV);
    return pu < lowU || pu > highU || pv < lowV || pv > highV;
}

// The first polygon of the list (runsFirst and runsCount as the tree keeps them for the list)
// that holds the segment's crossing of the plane and is not masked out. inPlane: both ends lie
// within the margin of the plane.
bool TestList(const FPLANE& plane, const FBSPPolygon& list, uint32_t runsFirst, uint32_t runsCount, bool inPlane)
{
    FVEC3 point;
    float t = 0.0f;
    if (!plane.IntersectSegment(g_segmentStart, g_segmentEnd, point, t)) {
        // Only a segment lying in the plane meets it at its start; one that merely ends within
        // the margin (stopping just short of a wall) does not reach it at all.
        if (!inPlane) return false;
        point = g_segmentStart;
        t = 0.0f;
    }
    auto found = [&](const FBSPPolygon& p) {
        if (!PointInPolygon(plane.normal, point, p) || PolygonIgnored(p, g_queryMask)) return false;
        g_segmentHit.polygon = p;
        g_segmentHit.point = point;
        g_segmentHit.t = t;
        g_segmentHit.plane = plane;
        return true;
    };
    if (runsCount == 0) {
        for (FBSPPolygon p = list; p; p = NextPolygon(p)) {
            if (found(p)) return true;
        }
        return false;
    }
    for (uint32_t r = runsFirst; r < runsFirst + runsCount; ++r) {
        const FBSPPolygonRun& run = g_queryTree->Run(r);
        if (PointMissesRun(plane.normal, point, run)) continue;
        FBSPPolygon p(g_queryTree->Block() + run.first);
        for (uint32_t k = 0; k < run.count && p; ++k, p = NextPolygon(p)) {
            if (found(p)) return true;
        }
    }
    return false;
}

bool SegmentVisit(const FBSPNode& node, uint32_t index)
{
    if (!node) return false;
    const CFBSPTree& tree = *g_queryTree;
    // With the grid's list, a subtree holding none of its nodes is passed by, and so are the
    // lists of a node that is not itself listed.
    bool ownListed = true;
    if (g_segmentNodes != nullptr) {
        const uint32_t* const first = tree.FirstInSubtree(index, g_segmentNodes, g_segmentNodeCount);
        if (first == nullptr) return false;
        ownListed = *first == index;
    }
    const FPLANE plane = node.Plane();
    const int sa = Classify(plane, g_segmentStart);
    const int sb = Classify(plane, g_segmentEnd);
    const uint32_t frontIndex = tree.FrontIndex(index);
    const uint32_t backIndex = tree.BackIndex(node, index);
    if (sa == sb && sa != 0) return sa > 0 ? SegmentVisit(node.Front(), frontIndex) : SegmentVisit(node.Back(), backIndex);

    // A start on the plane counts as lying on the side away from the end.
    const int nearSide = sa != 0 ? sa : (sb != 0 ? -sb : 1);
    const FBSPNode nearChild = nearSide > 0 ? node.Front() : node.Back();
    const FBSPNode farChild = nearSide > 0 ? node.Back() : node.Front();
    FPLANE negated;
    plane.Negate(negated);

    const bool inPlane = sa == 0 && sb == 0;
    const FBSPNodeRuns& runs = tree.NodeRuns(index);
    if (SegmentVisit(nearChild, nearSide > 0 ? frontIndex : backIndex)) return true;
    const bool same = ownListed && ((g_queryMask & kSegmentBothListsBit) != 0 || nearSide > 0);
    const bool opposite = ownListed && ((g_queryMask & kSegmentBothListsBit) != 0 || nearSide <= 0);
    if (same && TestList(plane, node.SameFacing(), runs.sameFirst, runs.sameCount, inPlane)) return true;
    if (opposite && TestList(negated, node.OppositeFacing(), runs.oppositeFirst, runs.oppositeCount, inPlane)) return true;
    return SegmentVisit(farChild, nearSide > 0 ? backIndex : frontIndex);
}

// Steps 2 to 4 of the polygon sweep: the contact point on the polygon and the distance at which
// the moving sphere reaches it. False when the sphere does not move against the plane or never
// reaches it.
bool SweepContact(const SphereSweep& sweep, const FPLANE& plane, const FBSPPolygon& polygon, FVEC3& contact,
                  float& distance, float& lowerLimit, int& startedTouching)
{
    if (Vec3Dot(plane.normal, sweep.direction) >= 0.0f) return false;
    const float signedDistance = plane.Distance(sweep.sphere.centre);
    if (std::fabs(signedDistance) <= sweep.sphere.radius) {
        contact = Vec3Sub(sweep.sphere.centre, Vec3Scale(plane.normal, signedDistance));
    } else {
        const FVEC3 leading = Vec3Sub(sweep.sphere.centre, Vec3Scale(plane.normal, sweep.sphere.radius));
        float t = 0.0f;
        if (!plane.IntersectRay(leading, sweep.direction, contact, t)) return false;
    }
    if (!PointInPolygon(plane.normal, contact, polygon)) {
        FVEC3 onEdge;
        ClosestPointOnPolygonEdges(onEdge, polygon, contact);
        contact = onEdge;
    }
    const FVEC3 back = Vec3Scale(sweep.direction, -1.0f);
    if (!SphereRayFirstHit(sweep.sphere, contact, back, distance)) return false;
    const float r = sweep.sphere.radius;
    if (DistSq(contact, sweep.sphere.centre) < r * r) {
        lowerLimit = -r;
        startedTouching = 1;
    } else {
        lowerLimit = 0.0f;
        startedTouching = 0;
    }
    return true;
}

// Writes a polygon record of four corners into the buffer (which also gets the terminator).
FBSPPolygon MakeQuad(uint8_t* buffer, const FVEC3 corners[4], const FVEC3& centre, float bound)
{
    auto put16 = [](uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); };
    auto putF = [](uint8_t* p, float v) { std::memcpy(p, &v, 4); };
    put16(buffer, 4);
    put16(buffer + 2, 0);
    putF(buffer + 4, centre.x);
    putF(buffer + 8, centre.y);
    putF(buffer + 12, centre.z);
    putF(buffer + 16, bound);
    for (int i = 0; i < 4; ++i) {
        putF(buffer + 20 + 12 * i, corners[i].x);
        putF(buffer + 24 + 12 * i, corners[i].y);
        putF(buffer + 28 + 12 * i, corners[i].z);
    }
    std::memset(buffer + 68, 0, 4);
    return FBSPPolygon(buffer);
}

}  // namespace

void SphereSweep::Set(const BSPHERE& start, const FVEC3& displacement)
{
    sphere = start;
    move = displacement;
    length = Vec3Length(displacement);
    direction = Vec3Normalize(displacement);
    bound.centre = Vec3Add(start.centre, Vec3Scale(displacement, 0.5f));
    bound.radius = start.radius + length * 0.5f;
    ClearHit();
}

void SphereSweep::ClearHit()
{
    hit = 0;
    startedTouching = 0;
    hitKind = SWEEPHIT_NONE;
    hitDistance = 0.0f;
    hitPolygon = FBSPPolygon();
}

void FBSPSetSphereCallback(FBSPSphereCallback callback) { g_sphereCallback = callback; }

FBSPSphereCallback FBSPGetSphereCallback() { return g_sphereCallback; }

void SetCollisionSurfaceFlags(CollisionSurfaceFlags lookup) { g_surfaceFlags = lookup; }

int PolygonIgnored(const FBSPPolygon& polygon, uint32_t ignoreMask)
{
    if (ignoreMask == 0 || g_surfaceFlags == nullptr) return 0;
    return (g_surfaceFlags(polygon.Surface()) & ignoreMask) != 0;
}

void FBSPSphereQuery(const CFBSPTree* tree, const BSPHERE& sphere, int* hitFlag, uint32_t ignoreMask)
{
    if (tree == nullptr) return;
    // A query started from a polygon callback must leave the outer query's state as it was.
    const CFBSPTree* const outerTree = g_queryTree;
    const BSPHERE outerSphere = g_querySphere;
    int* const outerHitFlag = g_queryHitFlag;
    const uint32_t outerMask = g_queryMask;
    g_queryTree = tree;
    g_querySphere = sphere;
    g_queryHitFlag = hitFlag;
    g_queryMask = ignoreMask;
    SphereVisit(tree->Root(), 0);
    g_queryTree = outerTree;
    g_querySphere = outerSphere;
    g_queryHitFlag = outerHitFlag;
    g_queryMask = outerMask;
}

void FBSPSweepQuery(const CFBSPTree* tree, SphereSweep& sweep, uint32_t ignoreMask)
{
    if (tree == nullptr) return;
    SphereSweep* const outerSweep = g_querySweep;
    const uint32_t outerMask = g_queryMask;
    g_querySweep = &sweep;
    g_queryMask = ignoreMask;
    SweepVisit(tree->Root());
    g_querySweep = outerSweep;
    g_queryMask = outerMask;
}

FBSPPolygon FBSPSegmentQuery(const CFBSPTree* tree, const FVEC3& start, const FVEC3& end, uint32_t ignoreMask)
{
    g_segmentHit = FBSPSegmentHit{};
    if (tree == nullptr) return FBSPPolygon();
    const CFBSPTree* const outerTree = g_queryTree;
    const uint32_t outerMask = g_queryMask;
    const uint32_t* const outerNodes = g_segmentNodes;
    const uint32_t outerNodeCount = g_segmentNodeCount;
    g_queryTree = tree;
    g_segmentStart = start;
    g_segmentEnd = end;
    g_queryMask = ignoreMask;
    // The nodes whose polygons lie where the segment passes in x-z: the point the walk tests lies
    // on the segment, within rounding and the slack by which a crossing just past an end still
    // counts (grown here by far more than either).
    uint32_t nodes[kSegmentNodeCapacity];
    uint32_t count = 0;
    const float largest = std::fmax(std::fmax(std::fabs(start.x), std::fabs(start.z)), std::fmax(std::fabs(end.x), std::fabs(end.z)));
    const float reach = 1e-4f * (1.0f + largest) + 2e-5f * Vec3Length(Vec3Sub(end, start));
    g_segmentNodes = tree->NodesUnderRectangle(std::fmin(start.x, end.x) - reach, std::fmax(start.x, end.x) + reach,
                                               std::fmin(start.z, end.z) - reach, std::fmax(start.z, end.z) + reach, nodes,
                                               kSegmentNodeCapacity, count)
                         ? nodes
                         : nullptr;
    g_segmentNodeCount = count;
    SegmentVisit(tree->Root(), 0);
    g_queryTree = outerTree;
    g_queryMask = outerMask;
    g_segmentNodes = outerNodes;
    g_segmentNodeCount = outerNodeCount;
    return g_segmentHit.polygon;
}

const FBSPSegmentHit& FBSPLastSegmentHit() { return g_segmentHit; }

int EdgeCrossing2D(float au, float av, float bu, float bv, float pu, float pv)
{
    if (av == bv) return 0;
    if ((av > pv) == (bv > pv)) return 0;
    const bool aBelow = au < pu, bBelow = bu < pu;
    if (aBelow && bBelow) return 1;
    if (!aBelow && !bBelow) return 0;
    const float crossing = au + (pv - av) * (bu - au) / (bv - av);
    return crossing < pu ? 1 : 0;
}

int PointInPolygon(const FVEC3& normal, const FVEC3& point, const FBSPPolygon& polygon)
{
    if (!polygon) return 0;
    return PointInLoop(normal, point, polygon.VertexCount(), [&](int i) { return polygon.Vertex(i); });
}

int PointInFace(const FVEC3& point, const FFace& face)
{
    if (face.points == nullptr || face.count <= 0) return 0;
    return PointInLoop(face.plane.normal, point, face.count, [&](int i) { return face.points[i]; });
}

int PointInTriangle(const FVEC3& normal, const FVEC3& point, const FTriangle& triangle)
{
    return PointInLoop(normal, point, 3, [&](int i) { return triangle.v[i]; });
}

void ClosestPointOnSegment(FVEC3& out, const FVEC3& a, const FVEC3& b, const FVEC3& point)
{
    const FVEC3 ab = Vec3Sub(b, a);
    const float lengthSq = Vec3LengthSq(ab);
    if (lengthSq == 0.0f) {
        out = a;
        return;
    }
    float t = Vec3Dot(Vec3Sub(point, a), ab) / lengthSq;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    out = Vec3Add(a, Vec3Scale(ab, t));
}

void ClosestPointOnPolygonEdges(FVEC3& out, const FBSPPolygon& polygon, const FVEC3& point)
{
    const int count = polygon ? polygon.VertexCount() : 0;
    out = point;
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        FVEC3 candidate;
        ClosestPointOnSegment(candidate, polygon.Vertex(i), polygon.Vertex(i + 1 < count ? i + 1 : 0), point);
        const float d = DistSq(candidate, point);
        if (i == 0 || d < best) {
            best = d;
            out = candidate;
        }
    }
}

int SphereTouchesTriangle(const BSPHERE& sphere, const FTriangle& triangle)
{
    FPLANE plane;
    plane.FromPoints(triangle.v[0], triangle.v[1], triangle.v[2]);
    if (!(std::fabs(plane.Distance(sphere.centre)) < sphere.radius)) return 0;
    const float r2 = sphere.radius * sphere.radius;
    for (const FVEC3& v : triangle.v) {
        if (DistSq(v, sphere.centre) < r2) return 1;
    }
    for (int i = 0; i < 3; ++i) {
        if (sphere.TouchesSegment(triangle.v[i], triangle.v[(i + 1) % 3])) return 1;
    }
    const FVEC3 projected = Vec3Sub(sphere.centre, Vec3Scale(plane.normal, plane.Distance(sphere.centre)));
    return PointInTriangle(plane.normal, projected, triangle);
}

int SphereTouchesPolygon(const BSPHERE& sphere, const FBSPPolygon& polygon)
{
    const int count = polygon ? polygon.VertexCount() : 0;
    if (count < 3) return 0;
    FPLANE plane;
    plane.FromPoints(polygon.Vertex(0), polygon.Vertex(1), polygon.Vertex(2));
    const float distance = plane.Distance(sphere.centre);
    if (!(std::fabs(distance) < sphere.radius)) return 0;
    for (int i = 0; i < count; ++i) {
        if (sphere.TouchesSegment(polygon.Vertex(i), polygon.Vertex(i + 1 < count ? i + 1 : 0))) return 1;
    }
    const FVEC3 projected = Vec3Sub(sphere.centre, Vec3Scale(plane.normal, distance));
    return PointInPolygon(plane.normal, projected, polygon);
}

int SweepPolygon(SphereSweep& sweep, const FPLANE& plane, const FBSPPolygon& polygon, int nearestOnly)
{
    if (!nearestOnly) {
        sweep.hit = 0;
        sweep.hitKind = SWEEPHIT_NONE;
        sweep.hitPolygon = FBSPPolygon();
    }
    if (!polygon || !PassesPreTest(sweep.bound, polygon)) return 0;
    FVEC3 contact;
    float distance = 0.0f, lower = 0.0f;
    int touching = 0;
    if (!SweepContact(sweep, plane, polygon, contact, distance, lower, touching)) return 0;
    if (distance < lower || distance > sweep.length) return 0;
    if (nearestOnly && sweep.hit && !(distance < sweep.hitDistance)) return 0;
    sweep.hitDistance = distance;
    sweep.contactPoint = contact;
    sweep.spherePosition = Vec3Sub(contact, Vec3Scale(sweep.direction, distance));
    sweep.hitPolygon = polygon;
    sweep.hitPlane = plane;
    sweep.hitKind = SWEEPHIT_POLYGON;
    sweep.startedTouching = touching;
    sweep.hit = 1;
    return 1;
}

int SweepSphere(const BSPHERE& staticSphere, SphereSweep& sweep, int nearestOnly)
{
    if (!nearestOnly) {
        sweep.hit = 0;
        sweep.hitKind = SWEEPHIT_NONE;
    }
    const float radii = sweep.sphere.radius + staticSphere.radius;
    const FVEC3 offset = Vec3Sub(sweep.sphere.centre, staticSphere.centre);
    if (Vec3LengthSq(offset) <= radii * radii || sweep.length == 0.0f) return sweep.hit;
    // |offset + t move|^2 = radii^2
    const float a = Vec3Dot(sweep.move, sweep.move);
    const float b = 2.0f * Vec3Dot(offset, sweep.move);
    const float c = Vec3Dot(offset, offset) - radii * radii;
    float larger = 0.0f, smaller = 0.0f;
    if (!SolveQuadraticRoots(a, b, c, larger, smaller)) return sweep.hit;
    if (smaller < 0.0f || smaller > 1.0f) return sweep.hit;
    const float distance = smaller * sweep.length;
    if (nearestOnly && sweep.hit && !(distance < sweep.hitDistance)) return sweep.hit;
    const FVEC3 centre = Vec3Add(sweep.sphere.centre, Vec3Scale(sweep.direction, distance));
    FVEC3 toStatic = Vec3Sub(staticSphere.centre, centre);
    if (Vec3LengthSq(toStatic) != 0.0f) toStatic = Vec3Normalize(toStatic);
    sweep.contactPoint = Vec3Add(centre, Vec3Scale(toStatic, sweep.sphere.radius));
    sweep.spherePosition = Vec3Sub(sweep.contactPoint, Vec3Scale(sweep.direction, distance));
    sweep.hitDistance = distance;
    sweep.hitKind = SWEEPHIT_SPHERE;
    sweep.hit = 1;
    return 1;
}

int SweepBox(SphereSweep& sweep, const AABBOX& box, int nearestOnly)
{
    if (!nearestOnly) {
        sweep.hit = 0;
        sweep.hitKind = SWEEPHIT_NONE;
    }
    OBBOX obb;
    obb.FromBox(box, nullptr);
    const FVEC3 axes[3] = {obb.xAxis, obb.yAxis, obb.zAxis};
    const float half[3] = {obb.halfExtents.x, obb.halfExtents.y, obb.halfExtents.z};
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float sign = (face % 2 == 0) ? 1.0f : -1.0f;
        const FVEC3 normal = Vec3Scale(axes[axis], sign);
        const FVEC3& u = axes[(axis + 1) % 3];
        const FVEC3& v = axes[(axis + 2) % 3];
        const float hu = half[(axis + 1) % 3], hv = half[(axis + 2) % 3];
        const FVEC3 faceCentre = Vec3Add(obb.centre, Vec3Scale(normal, half[axis]));
        const FVEC3 corners[4] = {
            Vec3Add(faceCentre, Vec3Add(Vec3Scale(u, hu), Vec3Scale(v, hv))),
            Vec3Add(faceCentre, Vec3Add(Vec3Scale(u, -hu), Vec3Scale(v, hv))),
            Vec3Add(faceCentre, Vec3Add(Vec3Scale(u, -hu), Vec3Scale(v, -hv))),
            Vec3Add(faceCentre, Vec3Add(Vec3Scale(u, hu), Vec3Scale(v, -hv))),
        };
        uint8_t record[72];
        const FBSPPolygon polygon = MakeQuad(record, corners, faceCentre, hu * hu + hv * hv);
        FPLANE plane;
        plane.FromPointNormal(normal, faceCentre);

        FVEC3 contact;
        float distance = 0.0f, lower = 0.0f;
        int touching = 0;
        if (!SweepContact(sweep, plane, polygon, contact, distance, lower, touching)) continue;
        if (distance < lower || distance > sweep.length) continue;
        if (sweep.hit && !(distance < sweep.hitDistance)) continue;
        sweep.hitDistance = distance;
        sweep.contactPoint = contact;
        sweep.spherePosition = Vec3Sub(contact, Vec3Scale(sweep.direction, distance));
        sweep.hit = 1;
        sweep.hitKind = SWEEPHIT_BOX_FACE;
    }
    return sweep.hit;
}

int SphereRayFirstHit(const BSPHERE& sphere, const FVEC3& origin, const FVEC3& unitDirection, float& t)
{
    const FVEC3 toCentre = Vec3Sub(sphere.centre, origin);
    const float f = Vec3Dot(unitDirection, toCentre);
    const float e = sphere.radius * sphere.radius - (Vec3LengthSq(toCentre) - f * f);
    if (e < -0.0001f) return 0;
    t = e <= 0.0f ? f : f - std::sqrt(e);
    return 1;
}

int SolveQuadraticRoots(float a, float b, float c, float& larger, float& smaller)
{
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f || a == 0.0f) return 0;
    const float root = std::sqrt(discriminant);
    larger = (root - b) / (2.0f * a);
    smaller = (-b - root) / (2.0f * a);
    return 1;
}
