/*
 * Builds convex volumes from a camera, a box or a decal projector, then tests points, spheres and
 * lines against their planes and clips polygons to them. Box and projector volumes start as eight
 * corners, are moved into place, and only then get their planes; the camera volume derives its far
 * corners from its planes instead. Plane normals face inward, so a positive distance means inside.
 * The tests and the clipper loop over planeCount planes, so a volume without planes rejects
 * nothing.
 */
#include "render/Frustum.h"

#include <cmath>

#include "render/RenderCamera.h"

namespace {

// Shared scratch space of the clippers (the renderer is single-threaded).
MeshVertex g_decalClip[2][CFrustum::kDecalClipCapacity];

// The strict comparison with a negative bound keeps points lying exactly on a plane, so a polygon
// flush with a face isn't lost to rounding.
bool Inside(float distance) { return distance > -CFrustum::kTolerance; }

// Position, normal and texture coordinates are blended, but the colour is taken whole from a, and
// the blended normal is not brought back to unit length.
MeshVertex LerpVertex(const MeshVertex& a, const MeshVertex& b, float t)
{
    MeshVertex v;
    v.position = Vec3Lerp(a.position, b.position, t);
    v.normal = Vec3Lerp(a.normal, b.normal, t);
    v.colour = a.colour;
    v.u = a.u + (b.u - a.u) * t;
    v.v = a.v + (b.v - a.v) * t;
    return v;
}

// Walks the polygon's edges, keeping each inside point and adding a new one wherever an edge
// changes sides. Output order follows input order, so the winding survives. When out is full the
// points written so far are returned.
template <class Vertex, class Lerp, class Position>
int ClipToPlane(const FPLANE& plane, const Vertex* in, int count, Vertex* out, int capacity, Lerp lerp,
                Position position)
{
    int written = 0;
    // The edge from each point to the next, the last closing on the first (a step, not a
    // division: this runs for every point against every plane).
    for (int i = 0; i < count; ++i) {
        const Vertex& current = in[i];
        const Vertex& next = in[i + 1 < count ? i + 1 : 0];
        const float dc = plane.Distance(position(current));
        const float dn = plane.Distance(position(next));
        const bool inC = Inside(dc);
        if (inC) {
            if (written >= capacity) return written;
            out[written++] = current;
        }
        if (inC != Inside(dn)) {
            if (written >= capacity) return written;
            // The distances give the crossing point directly: dc = 3 and dn = -1 put it at t =
            // 0.75. The divisor can't be zero, because the two distances lie on different sides of
            // the same threshold.
            out[written++] = lerp(current, next, dc / (dc - dn));
        }
    }
    return written;
}

}  // namespace

int ClipPolygonToPlane(const FPLANE& plane, const MeshVertex* in, int count, MeshVertex* out, int capacity)
{
    return ClipToPlane(plane, in, count, out, capacity, LerpVertex,
                       [](const MeshVertex& v) -> const FVEC3& { return v.position; });
}

int ClipPointPolygonToPlane(const FPLANE& plane, const FVEC3* in, int count, FVEC3* out, int capacity)
{
    return ClipToPlane(plane, in, count, out, capacity, Vec3Lerp,
                       [](const FVEC3& v) -> const FVEC3& { return v; });
}

void CFrustum::BuildFromCamera(const CRenderCamera& camera)
{
    // Half extents of the view at distance 1 from the eye. The field of view is vertical: 90
    // degrees give h = 1, and an 800 by 600 viewport then gives w = 1.33.
    const float h = std::tan(camera.GetFov() * kRenderDegreesToRadians * 0.5f);
    const float viewHeight = camera.viewportHeight > 0.0f ? camera.viewportHeight : 1.0f;
    const float w = h * camera.viewportWidth / viewHeight;
    const FVEC3& p = camera.position;
    const FVEC3 centreNear = Vec3Add(p, camera.forward);
    const FVEC3 centreFar = Vec3Add(p, Vec3Scale(camera.forward, camera.farDistance));
    const FVEC3 r = Vec3Scale(camera.right, w);
    const FVEC3 u = Vec3Scale(camera.up, h);
    corners[0] = Vec3Sub(Vec3Sub(centreNear, r), u);
    corners[1] = Vec3Sub(Vec3Add(centreNear, r), u);
    corners[2] = Vec3Add(Vec3Add(centreNear, r), u);
    corners[3] = Vec3Add(Vec3Sub(centreNear, r), u);
    planes[0].FromPoints(corners[1], p, corners[0]);
    planes[1].FromPoints(corners[2], p, corners[1]);
    planes[2].FromPoints(corners[3], p, corners[2]);
    planes[3].FromPoints(corners[0], p, corners[3]);
    // The near plane passes through the eye itself, while corners 0-3 lie one unit in front of it.
    planes[4].FromPointNormal(camera.forward, p);
    planes[5].FromPointNormal(Vec3Scale(camera.forward, -1.0f), centreFar);
    // Far corners are where the rays from the eye through the near corners meet the far plane, so
    // planes[5] must be built before this loop. A ray that misses falls back to the centre of the
    // far face.
    for (int i = 0; i < 4; ++i) {
        FVEC3 hit;
        float t = 0.0f;
        if (planes[5].IntersectRay(p, Vec3Sub(corners[i], p), hit, t)) {
            corners[i + 4] = hit;
        } else {
            corners[i + 4] = centreFar;
        }
    }
    planeCount = kPlanes;
    cornerCount = kCorners;
    nearPlane = 4;
    farPlane = 5;
}

void CFrustum::BuildFromProjector(const FVEC3& centre, const FVEC3& normal, const FVEC3& axisU,
                                  const FVEC3& axisV, float halfSize, float depth)
{
    const FVEC3 su = Vec3Scale(axisU, halfSize);
    const FVEC3 sv = Vec3Scale(axisV, halfSize);
    corners[0] = Vec3Sub(Vec3Sub(centre, su), sv);
    corners[1] = Vec3Sub(Vec3Add(centre, su), sv);
    corners[2] = Vec3Add(Vec3Add(centre, su), sv);
    corners[3] = Vec3Add(Vec3Sub(centre, su), sv);
    const FVEC3 far = Vec3Scale(normal, depth);
    for (int i = 0; i < 4; ++i) corners[i + 4] = Vec3Add(corners[i], far);
    cornerCount = kCorners;
    // Any earlier planes no longer match the new corners, so they are switched off until
    // BuildPlanesFromCorners runs.
    planeCount = 0;
}

void CFrustum::BuildProjector(const FVEC3& position, const FVEC3& direction, float halfSize, float depth,
                              float rollDegrees, _MATRIX& projector)
{
    // Scaling both arguments of atan2 alike leaves the angles unchanged. A direction of (0, -1, 0)
    // gives a pitch of -90 degrees.
    const FVEC3 d = Vec3Scale(direction, 100.0f);
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) / kRenderDegreesToRadians;
    const float yaw = -std::atan2(d.x, d.z) / kRenderDegreesToRadians;
    projector.Identity();
    projector.RotateZ(rollDegrees);
    projector.RotateX(pitch);
    projector.RotateY(yaw);
    projector.SetTranslation(position);
    // The box is built at the origin along +z and then moved by the projector. U is the local y
    // axis and V the local x axis: this gives the corners the same turn relative to the opposite
    // face as in BuildFromBox, and BuildPlanesFromCorners needs that for inward normals.
    BuildFromProjector(FVEC3{0.0f, 0.0f, 0.0f}, FVEC3{0.0f, 0.0f, 1.0f}, FVEC3{0.0f, 1.0f, 0.0f},
                       FVEC3{1.0f, 0.0f, 0.0f}, halfSize, depth);
    TransformCorners(projector);
    BuildPlanesFromCorners();
}

void CFrustum::BuildPlanesFromCorners()
{
    // Each side plane runs through one edge of the first face and a corner of the opposite face,
    // which relies on corner i + 4 lying across from corner i. Reordering the points would turn a
    // normal outward.
    planes[0].FromPoints(corners[1], corners[4], corners[0]);
    planes[1].FromPoints(corners[2], corners[5], corners[1]);
    planes[2].FromPoints(corners[3], corners[6], corners[2]);
    planes[3].FromPoints(corners[0], corners[7], corners[3]);
    planes[4].FromPoints(corners[0], corners[2], corners[1]);
    planes[5].FromPoints(corners[4], corners[5], corners[6]);
    planeCount = kPlanes;
    nearPlane = 4;
    farPlane = 5;
}

// The planes are not moved along, so they have to be rebuilt after this call.
void CFrustum::TransformCorners(const _MATRIX& matrix)
{
    for (int i = 0; i < cornerCount && i < kCorners; ++i) {
        FVEC3 moved;
        matrix.TransformPoint(corners[i], moved);
        corners[i] = moved;
    }
}

int CFrustum::TestPoint(const FVEC3& point, int* rejectingPlane) const
{
    for (int i = 0; i < planeCount; ++i) {
        if (!Inside(planes[i].Distance(point))) {
            if (rejectingPlane) *rejectingPlane = i;
            return 0;
        }
    }
    return 1;
}

int CFrustum::TestSphere(const BSPHERE& sphere, int* crossing) const
{
    for (int i = 0; i < planeCount; ++i) {
        const float distance = planes[i].Distance(sphere.centre);
        const int side = distance < -kTolerance ? -1 : (distance > kTolerance ? 1 : 0);
        const float magnitude = std::fabs(distance);
        if (sphere.radius < magnitude && side == -1) return 0;
        // The flag is only ever raised, so the caller must clear it first. It can also be set when
        // a later plane rejects the sphere. At distance -3, a radius of 2 is rejected and a radius
        // of 4 counts as crossing.
        if (sphere.radius >= magnitude && crossing) *crossing = 1;
    }
    return 1;
}

int CFrustum::TestLine(const FVEC3& start, const FVEC3& direction, float length) const
{
    const FVEC3 end = Vec3Add(start, Vec3Scale(direction, length));
    if (end.x == start.x && end.y == start.y && end.z == start.z) return TestPoint(start);
    float tNear = -(length + 1.0f);
    float tFar = length + 1.0f;
    for (int i = 0; i < planeCount; ++i) {
        const float denominator = Vec3Dot(planes[i].normal, direction);
        const float numerator = planes[i].Distance(start);
        // Nearly parallel to the plane, so a division would be unstable; the side the start point
        // lies on decides.
        if (std::fabs(denominator) < 0.001f) {
            if (numerator < 0.0f) return 0;
            continue;
        }
        const float t = -numerator / denominator;
        // A negative denominator means the line is leaving through this plane, which lowers tFar;
        // otherwise it is entering, which raises tNear. Once the last entry lies beyond the first
        // exit, no part of the line is inside all planes.
        if (denominator < 0.0f) {
            if (t < tFar) tFar = t;
        } else if (t > tNear) {
            tNear = t;
        }
        if (tNear > tFar) return 0;
    }
    return 1;
}

int CFrustum::ClipPolygon(const MeshVertex* polygon, int count, MeshVertex* out) const
{
    if (count < 3 || count > kMaxDecalPolygon) return 0;
    const MeshVertex* source = polygon;
    int n = count;
    int buffer = 0;
    for (int i = 0; i < planeCount; ++i) {
        // The two scratch buffers take turns, so a pass never writes over the polygon it is
        // reading. The caller's out is filled only after the last plane.
        n = ClipPolygonToPlane(planes[i], source, n, g_decalClip[buffer], kDecalClipCapacity);
        if (n < 3) return 0;
        source = g_decalClip[buffer];
        buffer ^= 1;
    }
    for (int i = 0; i < n; ++i) out[i] = source[i];
    return n;
}
