// Planes, spheres and boxes: the crossing and containment rules with their tolerances.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/AABBox.h"
#include "Core/CrtRandom.h"
#include "Core/MatrixStack.h"
#include "Core/OBBox.h"
#include "Core/RandomTables.h"
#include "GeometryTestSupport.h"

namespace {

using geomtest::ExpectVec;

// The plane y = 0 facing +y.
FPLANE Ground()
{
    // With a unit normal along +y through the origin, d is 0 and a point's distance from the plane
    // is simply its y. The expected values in the tests below can be read off that way.
    FPLANE p;
    p.FromPointNormal(FVEC3{0, 1, 0}, FVEC3{0, 0, 0});
    return p;
}

TEST(PlaneTest, Construction)
{
    FPLANE p;
    // The order of the points sets the facing: edges (0,0,1) and (1,0,0) cross to (0,1,0). d is
    // minus the normal times a point, so -2 for y = 2.
    p.FromPoints(FVEC3{0, 2, 0}, FVEC3{0, 2, 1}, FVEC3{1, 2, 0});
    ExpectVec(p.normal, 0, 1, 0);
    EXPECT_FLOAT_EQ(p.d, -2);
    FPLANE flipped;
    // Negating turns both the normal and d, so the result is the same plane seen from its other
    // side. It goes to the argument.
    p.Negate(flipped);
    ExpectVec(flipped.normal, 0, -1, 0);
    EXPECT_FLOAT_EQ(flipped.d, 2);
    FPLANE degenerate;
    // Two equal points give a zero edge and so a zero normal, which must not be divided by its
    // length.
    degenerate.FromPoints(FVEC3{1, 1, 1}, FVEC3{1, 1, 1}, FVEC3{2, 2, 2});
    ExpectVec(degenerate.normal, 0, 0, 0, 0);  // zero, not NaN
}

TEST(PlaneTest, IntersectSegment)
{
    const FPLANE ground = Ground();
    // For a miss, t and point are only fillers and are not compared.
    struct Case { FVEC3 start, end; int hit; float t; FVEC3 point; };
    const Case cases[] = {
        {{0, 2, 0}, {0, 0, 0}, 1, 1.0f, {0, 0, 0}},                 // end exactly on the plane
        {{0, 1.000005f, 0}, {0, 0.000005f, 0}, 1, 1.0f, {0, 0.000005f, 0}},  // t = 1.000005: clamped
        {{0, 1, 0}, {0, 0.001f, 0}, 0, 0, {}},                     // stops short
        {{0, 1, 0}, {0, -1, 0}, 1, 0.5f, {0, 0, 0}},
        {{0, -1, 0}, {0, 3, 0}, 1, 0.25f, {0, 0, 0}},
        {{0, 0, 0}, {0, 5, 0}, 1, 0.0f, {0, 0, 0}},                 // start on the plane
        {{0, 1, 0}, {5, 1, 0}, 0, 0, {}},                           // parallel
    };
    for (const Case& c : cases) {
        // The outputs start at 9, which no case expects, so a hit that failed to write them would
        // be noticed.
        FVEC3 point{9, 9, 9};
        float t = 9;
        ASSERT_EQ(ground.IntersectSegment(c.start, c.end, point, t), c.hit) << c.start.y << " " << c.end.y;
        if (!c.hit) continue;
        // The tolerance is tighter than the overshoot of 0.000005 in the second case, so an
        // unclamped t would fail. The point there is the segment's end, not the spot on the plane.
        EXPECT_NEAR(t, c.t, 1e-6f);
        ExpectVec(point, c.point.x, c.point.y, c.point.z, 1e-6f);
    }
    FVEC3 point;
    float t;
    // Only a crossing against the normal counts, from the front to the back. The same segment
    // reversed is refused.
    EXPECT_EQ(ground.IntersectSegmentFrontFace(FVEC3{0, 1, 0}, FVEC3{0, -1, 0}, point, t), 1);
    EXPECT_EQ(ground.IntersectSegmentFrontFace(FVEC3{0, -1, 0}, FVEC3{0, 1, 0}, point, t), 0);
}

TEST(PlaneTest, RayAndLineHaveNoRange)
{
    const FPLANE ground = Ground();
    FVEC3 point;
    float t;
    // Height runs as 2 + t, which is 0 at t = -2, behind the start. A caller that wants only hits
    // ahead must check the sign of t itself.
    ASSERT_EQ(ground.IntersectRay(FVEC3{0, 2, 0}, FVEC3{1, 1, 0}, point, t), 1);
    EXPECT_FLOAT_EQ(t, -2);
    ExpectVec(point, -2, 0, 0);
    EXPECT_EQ(ground.IntersectRay(FVEC3{0, 2, 0}, FVEC3{1, 0, 0}, point, t), 0);
}

TEST(PlaneTest, ClipSegment)
{
    const FPLANE ground = Ground();
    FVEC3 start{0, 1, 0}, end{0, 3, 0};
    // A result of 0 means that nothing was cut, and both ends must stay exactly as they were,
    // hence the tolerance of 0.
    EXPECT_EQ(ground.ClipSegment(start, end), 0);  // both in front
    ExpectVec(start, 0, 1, 0, 0);
    ExpectVec(end, 0, 3, 0, 0);

    start = FVEC3{0, -1, 0};
    end = FVEC3{0, 3, 0};
    EXPECT_EQ(ground.ClipSegment(start, end), 1);  // the part behind is cut from the start
    ExpectVec(start, 0, 0, 0);
    ExpectVec(end, 0, 3, 0, 0);

    start = FVEC3{2, 1, 0};
    end = FVEC3{2, -3, 0};
    EXPECT_EQ(ground.ClipSegment(start, end), 1);
    ExpectVec(end, 2, 0, 0);

    start = FVEC3{0, 0, 0};
    end = FVEC3{0, -3, 0};
    // The end lies behind the plane and still nothing is cut, so 0 does not prove that the whole
    // segment is in front.
    EXPECT_EQ(ground.ClipSegment(start, end), 0);  // start on the plane
}

TEST(SphereTest, ClassifyAndOverlap)
{
    const FPLANE ground = Ground();
    struct Case { float y; int side; };
    // With radius 1, a gap of 0.00005 still counts as touching and one of 0.0002 does not, so the
    // tolerance lies between them.
    const Case cases[] = {{1.00005f, 0}, {1.0002f, 1}, {-1.0002f, -1}, {0, 0}, {-0.5f, 0}};
    for (const Case& c : cases) {
        BSPHERE s{FVEC3{0, c.y, 0}, 1.0f};
        EXPECT_EQ(s.ClassifyPlane(ground), c.side) << c.y;
    }
    // Centres 2 apart with radii 1 and 1 just touch, which counts as an overlap; 2.01 does not.
    BSPHERE a{FVEC3{0, 0, 0}, 1}, b{FVEC3{2, 0, 0}, 1}, c{FVEC3{2.01f, 0, 0}, 1};
    EXPECT_EQ(spheresOverlap(a, b), 1);
    EXPECT_EQ(spheresOverlap(a, c), 0);
}

TEST(SphereTest, Merge)
{
    BSPHERE a{FVEC3{0, 0, 0}, 1};
    // Along x the spheres cover -1 to 1 and 8 to 12. The whole span of 13 gives radius 6.5 and
    // centre 5.5.
    a.Merge(BSPHERE{FVEC3{10, 0, 0}, 2});
    ExpectVec(a.centre, 5.5f, 0, 0);
    EXPECT_FLOAT_EQ(a.radius, 6.5f);

    // A sphere inside the other, or on the same centre, leaves the larger one.
    BSPHERE big{FVEC3{0, 0, 0}, 10};
    big.Merge(BSPHERE{FVEC3{1, 0, 0}, 1});
    ExpectVec(big.centre, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(big.radius, 10);
    BSPHERE small{FVEC3{1, 0, 0}, 1};
    small.Merge(BSPHERE{FVEC3{0, 0, 0}, 10});
    EXPECT_FLOAT_EQ(small.radius, 10);
    // Equal centres leave no direction to grow in, so this case cannot go through a division by
    // the distance.
    BSPHERE same{FVEC3{3, 3, 3}, 2};
    same.Merge(BSPHERE{FVEC3{3, 3, 3}, 5});
    EXPECT_FLOAT_EQ(same.radius, 5);

    // Whatever the pair, the merged sphere holds both.
    CCrtRandom random(7);
    // Maps 0 to 32767 onto -scale to scale. Radii go through fabs, since they must not be
    // negative.
    auto value = [&](float scale) { return (random.Next() / 32767.0f * 2 - 1) * scale; };
    for (int i = 0; i < 200; ++i) {
        BSPHERE p{FVEC3{value(10), value(10), value(10)}, std::fabs(value(8))};
        BSPHERE q{FVEC3{value(10), value(10), value(10)}, std::fabs(value(8))};
        // Merge changes its own sphere, so it works on a copy and p stays available for the check.
        BSPHERE m = p;
        m.Merge(q);
        for (const BSPHERE& part : {p, q}) {
            // A sphere lies inside another when the distance of the centres plus its own radius is
            // no more than the other's radius. The 0.001 allows for rounding.
            EXPECT_LE(Vec3Length(Vec3Sub(part.centre, m.centre)) + part.radius, m.radius + 1e-3f);
        }
    }
}

TEST(SphereTest, Segments)
{
    BSPHERE s{FVEC3{0, 0, 0}, 1};
    EXPECT_EQ(s.TouchesSegment(FVEC3{-5, 0.5f, 0}, FVEC3{5, 0.5f, 0}), 1);
    EXPECT_EQ(s.TouchesSegment(FVEC3{-5, 1.5f, 0}, FVEC3{5, 1.5f, 0}), 0);
    EXPECT_EQ(s.TouchesSegment(FVEC3{0.5f, 0, 0}, FVEC3{9, 9, 9}), 1);
    // The endless line would pass through the centre, but the segment starts at x = 2, outside.
    // Only the part between the ends counts.
    EXPECT_EQ(s.TouchesSegment(FVEC3{2, 0, 0}, FVEC3{5, 0, 0}), 0);
}

TEST(SphereTest, RandomPointStaysInside)
{
    SeedRandomTables(1);
    BSPHERE s{FVEC3{10, 20, 30}, 4};
    for (int i = 0; i < 500; ++i) {
        FVEC3 p;
        s.RandomPoint(p);
        EXPECT_LE(Vec3Length(Vec3Sub(p, s.centre)), 4.0001f);
    }
}

TEST(AABBoxTest, SetKeepsTrueCentreAndClampsHalfExtents)
{
    // The half extent of 0.25 in x is raised to 1 while the centre stays, so the box really covers
    // -0.75 to 1.25, more than the corners it was given.
    AABBOX box(FVEC3{0, 0, 0}, FVEC3{0.5f, 4, 4});
    ExpectVec(box.centre, 0.25f, 2, 2, 0);
    ExpectVec(box.halfExtents, 1, 2, 2, 0);
    // The planes face inward: the centre is in front of all six.
    for (const FPLANE& plane : box.planes) EXPECT_GT(plane.Distance(box.centre), 0);
}

TEST(AABBoxTest, ContainmentAndTouch)
{
    AABBOX box(FVEC3{0, 0, 0}, FVEC3{10, 10, 10});
    EXPECT_EQ(box.ContainsPoint(FVEC3{10, 0, 5}, 0), 1);  // inclusive
    EXPECT_EQ(box.ContainsPoint(FVEC3{10.5f, 0, 5}, 0), 0);
    EXPECT_EQ(box.ContainsPoint(FVEC3{10.5f, 0, 5}, 0.5f), 1);
    EXPECT_EQ(box.TouchesSphere(BSPHERE{FVEC3{12, 5, 5}, 2}), 1);
    EXPECT_EQ(box.TouchesSphere(BSPHERE{FVEC3{12.1f, 5, 5}, 2}), 0);
    // The corner is about 2.6 away, farther than the radius of 2, but each axis is only 1.5 out.
    // Callers get a hit here that a true sphere test would refuse.
    EXPECT_EQ(box.TouchesSphere(BSPHERE{FVEC3{11.5f, 11.5f, 11.5f}, 2}), 1);  // a cube test
}

TEST(AABBoxTest, IntersectSegmentEntryAndExitFaces)
{
    AABBOX box(FVEC3{0, 0, 0}, FVEC3{10, 10, 10});
    // Faces are numbered in pairs: 0 and 1 are -z and +z, 2 and 3 are -x and +x, and 5 is +y.
    struct Case { FVEC3 start, end; int hit, face; FVEC3 point; };
    const Case cases[] = {
        {{5, 5, -5}, {5, 5, 15}, 1, 0, {5, 5, 0}},    // through, entering at -z
        {{15, 5, 5}, {-5, 5, 5}, 1, 3, {10, 5, 5}},   // through, entering at +x
        {{5, 5, 5}, {5, 15, 5}, 1, 5, {5, 10, 5}},    // from inside: the exit face
        {{5, 20, 5}, {5, 15, 5}, 0, 0, {}},           // misses
    };
    for (const Case& c : cases) {
        FVEC3 point;
        int face = -1;
        ASSERT_EQ(box.IntersectSegment(c.start, c.end, point, face), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(face, c.face);
        ExpectVec(point, c.point.x, c.point.y, c.point.z);
    }
}

TEST(AABBoxTest, ClipEdgesAndTurns)
{
    AABBOX box(FVEC3{0, 0, 0}, FVEC3{10, 10, 10});
    FVEC3 start{5, 5, -5}, end{5, 5, 5};
    EXPECT_EQ(box.ClipSegment(start, end), 1);
    ExpectVec(start, 5, 5, 0);
    start = FVEC3{1, 1, 1};
    end = FVEC3{2, 2, 2};
    // Both ends are inside, so nothing is cut and the result is 0.
    EXPECT_EQ(box.ClipSegment(start, end), 0);

    FVEC3 edge;
    box.GetEdgeMidpoint(0, 2, edge);  // -z and -x
    ExpectVec(edge, 0, 5, 0);
    box.GetEdgeMidpoint(1, 3, edge);
    // Faces 1 and 3 fix z and x at 10, which leaves the middle of the y range, 5.
    ExpectVec(edge, 10, 5, 10);
}

TEST(OBBoxTest, FromMinMaxAndPose)
{
    // Scratch matrices the process holds already (a level left running by an earlier test) are
    // not the box's: it must give back what it takes.
    const int inUse = TempMatrixInUse();
    OBBOX plain;
    plain.FromMinMax(FVEC3{0, 0, 0}, FVEC3{0.5f, 4, 6}, nullptr);
    ExpectVec(plain.centre, 0.25f, 2, 3, 0);
    ExpectVec(plain.halfExtents, 1, 2, 3, 0);

    _MATRIX turn;
    turn.Identity();
    // The turn sends x to +z and z to -x, so the centre (2,1,1) becomes (-1,1,2) before the move
    // by 100.
    turn.RotateY(90);
    turn.SetTranslationXYZ(100, 0, 0);
    OBBOX turned;
    turned.FromMinMax(FVEC3{0, 0, 0}, FVEC3{4, 2, 2}, &turn);
    ExpectVec(turned.xAxis, 0, 0, 1);
    ExpectVec(turned.centre, 99, 1, 2);  // (2, 1, 1) turned, then moved

    OBBOX posed;
    // The pose's angle of -90 matches RotateY(90) below: its sign is opposite to the matrix
    // call's.
    posed.FromBoxAndPose(FVEC3{-1, -1, -1}, FVEC3{1, 1, 1}, FVEC3{5, 6, 7}, FVEC3{0, -90, 0});
    _MATRIX expectedPose;
    expectedPose.Identity();
    expectedPose.RotateY(90);
    FVEC3 axis;
    expectedPose.TransformNormal(FVEC3{1, 0, 0}, axis);
    ExpectVec(posed.xAxis, axis.x, axis.y, axis.z);
    ExpectVec(posed.centre, 5, 6, 7);
    EXPECT_EQ(TempMatrixInUse(), inUse);
}

TEST(OBBoxTest, ContainmentTolerances)
{
    OBBOX box;
    box.FromMinMax(FVEC3{-10, -10, -10}, FVEC3{10, 10, 10}, nullptr);
    EXPECT_EQ(box.ContainsPoint(FVEC3{15, 0, 0}), 1);  // the tolerance of 5
    EXPECT_EQ(box.ContainsPoint(FVEC3{15.1f, 0, 0}), 0);
    // The sphere test has no tolerance of 5: 13 - 3 reaches the face at 10, while 13.5 - 3 stops
    // short.
    EXPECT_EQ(box.TouchesSphere(BSPHERE{FVEC3{0, 13, 0}, 3}), 1);
    EXPECT_EQ(box.TouchesSphere(BSPHERE{FVEC3{0, 13.5f, 0}, 3}), 0);
    SeedRandomTables(2);
    for (int i = 0; i < 200; ++i) {
        FVEC3 p;
        box.RandomPoint(p);
        EXPECT_LE(std::fabs(p.x), 10.0001f);
        EXPECT_LE(std::fabs(p.y), 10.0001f);
    }
    FVEC3 angles;
    box.GetAngles(angles);
    ExpectVec(angles, 0, 0, 0);
}

TEST(OBBoxTest, IntersectSegment)
{
    const int inUse = TempMatrixInUse();
    _MATRIX turn;
    turn.Identity();
    turn.RotateY(90);
    turn.SetTranslationXYZ(50, 0, 0);
    OBBOX box;
    // The half length of 20 along the box's z is turned onto world x, so the box covers x from 30
    // to 70.
    box.FromMinMax(FVEC3{-10, -10, -20}, FVEC3{10, 10, 20}, &turn);  // long along world x
    FVEC3 point;
    ASSERT_EQ(box.IntersectSegment(FVEC3{0, 0, 0}, FVEC3{100, 0, 0}, point), 1);
    // Either end of the box, 30 or 70, is accepted here. Use IntersectSegmentNearest when the
    // entry point matters.
    EXPECT_NEAR(std::fabs(point.x - 50), 20, 1e-3f);

    int face = -1;
    float fraction = -1;
    ASSERT_EQ(box.IntersectSegmentNearest(FVEC3{0, 0, 0}, FVEC3{100, 0, 0}, point, face, fraction), 1);
    ExpectVec(point, 30, 0, 0, 1e-3f);
    // The pair is compared and not the exact face. Pair 2 is z here, whereas the axis-aligned box
    // has its z faces in pair 0.
    EXPECT_EQ(face / 2, 2);  // a face across the box's own z axis
    EXPECT_NEAR(fraction, 0.3f, 1e-5f);
    EXPECT_EQ(box.IntersectSegment(FVEC3{0, 50, 0}, FVEC3{100, 50, 0}, point), 0);
    EXPECT_EQ(TempMatrixInUse(), inUse);
}

}  // namespace
