/*
 * Builds oriented boxes from corners and tests points, spheres and segments against them. The
 * point and sphere tests project the offset from the centre onto the three axes and compare each
 * length with a half extent. The segment tests share one search: it moves the segment into the
 * box's own frame, cuts it with the face planes, and hands each crossing back in world space to
 * the point test.
 */
#include "Core/OBBox.h"

#include "Core/AABBox.h"
#include "Core/MatrixStack.h"
#include "Core/Plane.h"
#include "Core/RandomTables.h"

#include <cmath>

namespace {

// FindCrossing applies this through ContainsPoint too, so a crossing up to 5 units past a face's
// edge still counts.
constexpr float kContainTolerance = 5.0f;
constexpr float kObbNoCrossing = 100000000.0f;

float ObbAtLeastOne(float v) { return v < 1.0f ? 1.0f : v; }

}  // namespace

void OBBOX::FromMinMax(const FVEC3& minCorner, const FVEC3& maxCorner, const _MATRIX* matrix)
{
    // The half extents come from the corners alone; the matrix changes only the axes and the
    // centre.
    FVEC3 half = Vec3Scale(Vec3Sub(maxCorner, minCorner), 0.5f);
    FVEC3 middle = Vec3Add(minCorner, half);
    xAxis = FVEC3{1.0f, 0.0f, 0.0f};
    yAxis = FVEC3{0.0f, 1.0f, 0.0f};
    zAxis = FVEC3{0.0f, 0.0f, 1.0f};
    if (matrix) {
        matrix->TransformNormal(xAxis, xAxis);
        matrix->TransformNormal(yAxis, yAxis);
        matrix->TransformNormal(zAxis, zAxis);
        matrix->TransformPoint(middle, middle);
    }
    centre = middle;
    // Without a matrix, a flat box with z from 4 to 4 gets a half extent of 1 there and so spans 3
    // to 5 around the same centre.
    halfExtents = FVEC3{ObbAtLeastOne(half.x), ObbAtLeastOne(half.y), ObbAtLeastOne(half.z)};
}

void OBBOX::FromBox(const AABBOX& box, const _MATRIX* matrix) { FromMinMax(box.min, box.max, matrix); }

void OBBOX::FromBoxAndPose(const FVEC3& minCorner, const FVEC3& maxCorner, const FVEC3& position,
                           const FVEC3& angles)
{
    CTempMatrix pose;
    pose->Identity();
    pose->RotateX(-angles.x);
    pose->RotateY(-angles.y);
    pose->RotateZ(-angles.z);
    pose->SetTranslation(position);
    FromMinMax(minCorner, maxCorner, pose.Get());
}

int OBBOX::ContainsPoint(const FVEC3& point) const
{
    FVEC3 offset = Vec3Sub(point, centre);
    return std::fabs(Vec3Dot(xAxis, offset)) <= halfExtents.x + kContainTolerance &&
                   std::fabs(Vec3Dot(yAxis, offset)) <= halfExtents.y + kContainTolerance &&
                   std::fabs(Vec3Dot(zAxis, offset)) <= halfExtents.z + kContainTolerance
               ? 1
               : 0;
}

int OBBOX::TouchesSphere(const BSPHERE& sphere) const
{
    FVEC3 offset = Vec3Sub(sphere.centre, centre);
    return std::fabs(Vec3Dot(xAxis, offset)) <= halfExtents.x + sphere.radius &&
                   std::fabs(Vec3Dot(yAxis, offset)) <= halfExtents.y + sphere.radius &&
                   std::fabs(Vec3Dot(zAxis, offset)) <= halfExtents.z + sphere.radius
               ? 1
               : 0;
}

void OBBOX::RandomPoint(FVEC3& out) const
{
    FVEC3 p = centre;
    // RandFloat(2) - 1 lies in [-1, 1]. The three draws, x then y then z, advance the shared float
    // table, so reordering them changes the points a seed gives.
    p = Vec3Add(p, Vec3Scale(xAxis, halfExtents.x * (RandFloat(2.0f) - 1.0f)));
    p = Vec3Add(p, Vec3Scale(yAxis, halfExtents.y * (RandFloat(2.0f) - 1.0f)));
    p = Vec3Add(p, Vec3Scale(zAxis, halfExtents.z * (RandFloat(2.0f) - 1.0f)));
    out = p;
}

void OBBOX::GetAngles(FVEC3& angles) const
{
    CTempMatrix m;
    m->Identity();
    // The axes go into columns here but into rows in FindCrossing; for perpendicular unit axes the
    // two rotations are each other's inverse.
    m->_11 = xAxis.x; m->_21 = xAxis.y; m->_31 = xAxis.z;
    m->_12 = yAxis.x; m->_22 = yAxis.y; m->_32 = yAxis.z;
    m->_13 = zAxis.x; m->_23 = zAxis.y; m->_33 = zAxis.z;
    m->Decompose(nullptr, &angles, nullptr, nullptr, nullptr);
}

int OBBOX::FindCrossing(const FVEC3& start, const FVEC3& end, int maxAccepted, FVEC3& point, int& face,
                        float& fraction) const
{
    CTempMatrix toWorld;
    toWorld->Identity();
    toWorld->_11 = xAxis.x; toWorld->_12 = xAxis.y; toWorld->_13 = xAxis.z;
    toWorld->_21 = yAxis.x; toWorld->_22 = yAxis.y; toWorld->_23 = yAxis.z;
    toWorld->_31 = zAxis.x; toWorld->_32 = zAxis.y; toWorld->_33 = zAxis.z;
    toWorld->SetTranslation(centre);
    CTempMatrix toBox;
    if (!toWorld->GetInverse(*toBox)) return 0;

    FVEC3 localStart, localEnd;
    toBox->TransformPoint(start, localStart);
    toBox->TransformPoint(end, localEnd);

    const float half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    float best = kObbNoCrossing;
    int accepted = 0;
    int found = 0;
    for (int i = 0; i < 6 && accepted < maxAccepted; ++i) {
        int axis = i / 2;
        FVEC3 normal{};
        float sign = (i % 2) ? -1.0f : 1.0f;  // inward normal: +axis on the minus side
        if (axis == 0) normal.x = sign;
        if (axis == 1) normal.y = sign;
        if (axis == 2) normal.z = sign;
        FPLANE plane;
        // With a half extent of 10, face 1 has the normal -x and the plane -x + 10 = 0, which is x
        // = 10.
        plane.Set(normal, half[axis]);
        FVEC3 localCrossing;
        float t;
        if (!plane.IntersectSegment(localStart, localEnd, localCrossing, t)) continue;
        FVEC3 crossing;
        toWorld->TransformPoint(localCrossing, crossing);
        if (!ContainsPoint(crossing)) continue;
        ++accepted;
        float distance = Vec3Length(Vec3Sub(crossing, start));
        // Strictly nearer, so at equal distance the lower face number stays.
        if (distance < best) {
            best = distance;
            point = crossing;
            face = i;
            // Measured in the box's frame, yet valid for the world segment, since an affine
            // transform keeps ratios along a line.
            fraction = t;
            found = 1;
        }
    }
    return found;
}

int OBBOX::IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point) const
{
    int face;
    float fraction;
    // A limit of 1 gives the lowest-numbered face that is crossed, which need not be the one
    // nearest the start.
    return FindCrossing(start, end, 1, point, face, fraction);
}

int OBBOX::IntersectSegmentNearest(const FVEC3& start, const FVEC3& end, FVEC3& point, int& face,
                                   float& fraction) const
{
    return FindCrossing(start, end, 2, point, face, fraction);
}
