// The ray box test's modes: a start inside the grown box, parallel planes, the nearest crossing,
// any crossing without a record, and start-inside only.
#include <gtest/gtest.h>

#include "Core/AABBox.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/RayCandidate.h"

namespace raycandidatetest {

// Checks ray clipping against one cube, then the lookup of a hit region on a placed instance. Both
// run mainly from tables of literal cases, and the cube is rebuilt by value for each clipping
// test, so no state passes between tests. In the clipping table the returned answer and the
// recorded hit are separate columns, because a crossing can be answered without being recorded.
BoundRecord UnitBox() {
    // The box -10..10 on every axis, its planes facing inwards as an object file stores them.
    const AABBOX box(FVEC3{-10, -10, -10}, FVEC3{10, 10, 10});
    BoundRecord bounds;
    bounds.minimum = box.min;
    bounds.maximum = box.max;
    for (int i = 0; i < 6; ++i) bounds.planes[i] = box.planes[i];
    bounds.Derive();
    return bounds;
}

TEST(RayBoxClipTest, ModeTable) {
    const BoundRecord box = UnitBox();
    struct Case {
        const char* what;
        FVEC3 start, end;
        int mode;
        int answer;
        int32_t hit;
        float t;
        FVEC3 point;
    };
    // Expected distances are fractions of the segment: from x -30 to 30 is 60 long and the face at
    // -10 comes after 20, giving 20/60; from y 40 to -40 the face at 10 comes after 30 of 80,
    // giving 0.375. Starts at 10.5 and -10.9 count as inside and a ray at y 12 misses, yet
    // crossings are still expected on the original face, not the grown one.
    const Case cases[] = {
        {"start inside the grown box, mode 0", {10.5f, 0, 0}, {50, 0, 0}, RAYBOX_NEAREST, 1, 1, 0.0f, {10.5f, 0, 0}},
        {"start inside the grown box, mode 1", {-10.9f, 3, 3}, {-50, 0, 0}, RAYBOX_STARTINSIDE, 1, 1, 0.0f, {-10.9f, 3, 3}},
        {"start inside the grown box, mode 2", {0, 0, 0}, {1, 1, 1}, RAYBOX_ANY, 1, 1, 0.0f, {0, 0, 0}},
        {"nearest crossing from outside", {-30, 0, 0}, {30, 0, 0}, RAYBOX_NEAREST, 1, 1, 20.0f / 60.0f, {-10, 0, 0}},
        {"crossing from the other side", {0, 40, 0}, {0, -40, 0}, RAYBOX_NEAREST, 1, 1, 0.375f, {0, 10, 0}},
        {"mode 2 answers without a record", {-30, 0, 0}, {30, 0, 0}, RAYBOX_ANY, 1, 0, kRayNoEntry, {}},
        {"mode 1 from outside gives nothing", {-30, 0, 0}, {30, 0, 0}, RAYBOX_STARTINSIDE, 0, 0, kRayNoEntry, {}},
        {"short of the box", {-30, 0, 0}, {-20, 0, 0}, RAYBOX_NEAREST, 0, 0, kRayNoEntry, {}},
        {"passing beside the box (parallel planes ignored)", {-30, 12, 0}, {30, 12, 0}, RAYBOX_NEAREST, 0, 0, kRayNoEntry, {}},
        {"grazing within the grown box", {-30, 10.5f, 0}, {30, 10.5f, 0}, RAYBOX_NEAREST, 1, 1, 20.0f / 60.0f, {-10, 10.5f, 0}},
        {"a point outside", {-30, 0, 0}, {-30, 0, 0}, RAYBOX_NEAREST, 0, 0, kRayNoEntry, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RayCandidate out;
        out.entryDistance = -5.0f;  // every answer writes the box fields
        EXPECT_EQ(RayBoxClip(box, c.start, c.end, out, c.mode), c.answer);
        EXPECT_EQ(out.boxHit, c.hit);
        EXPECT_NEAR(out.entryDistance, c.t, 1e-5f);
        // Rows without a recorded hit leave their point empty, so it is compared only when a hit
        // is expected.
        if (c.hit) {
            EXPECT_NEAR(out.entryPoint.x, c.point.x, 1e-4f);
            EXPECT_NEAR(out.entryPoint.y, c.point.y, 1e-4f);
            EXPECT_NEAR(out.entryPoint.z, c.point.z, 1e-4f);
        }
    }
}

// Floats near 10 lie about 9.5e-7 apart, so the end is held as roughly -10.00000095; a literal
// much closer to -10 would round onto the face and lose the case.
TEST(RayBoxClipTest, EndJustShortOfAFaceStillCrossesWithinTheTolerance) {
    const BoundRecord box = UnitBox();
    RayCandidate out;
    // The face lies at t = 1 + 5e-7 / 20: within the tolerance, clamped to 1.
    EXPECT_EQ(RayBoxClip(box, FVEC3{-30, 0, 0}, FVEC3{-10.0000005f, 0, 0}, out, RAYBOX_NEAREST), 1);
    EXPECT_FLOAT_EQ(out.entryDistance, 1.0f);
}

TEST(FindHitRegionAtTest, FirstNodeWhoseBoxHoldsThePointWithinTheMargin) {
    CEnvObject head;
    head.nodeBounds.minimum = FVEC3{-1, 4, -1};
    head.nodeBounds.maximum = FVEC3{1, 6, 1};
    CEnvObject body;
    body.nodeBounds.minimum = FVEC3{-2, 0, -2};
    body.nodeBounds.maximum = FVEC3{2, 5, 2};  // overlaps the head: the head is listed first
    // The entry without an object must be passed over, so 7 is never expected. Region 0 is a real
    // result, which is why a miss is -1. At height 4.5 both boxes hold the point and list order
    // decides.
    HitRegionEntry entries[] = {{nullptr, 7}, {&head, 0}, {&body, 3}};
    CEnvObject whole;
    whole.hitRegions = entries;
    whole.hitRegionCount = 3;
    CEnvInstance instance;
    instance.object = &whole;
    instance.worldMatrix.Identity();
    instance.worldMatrix.SetTranslationXYZ(100, 0, 0);
    // The inverse is set by hand and must stay the exact opposite of the world matrix: world x 102
    // becomes 2, the body's edge.
    instance.inverseMatrix.Identity();
    instance.inverseMatrix.SetTranslationXYZ(-100, 0, 0);
    struct Case {
        FVEC3 point;
        int32_t region;
    };
    const Case cases[] = {
        {{100, 4.5f, 0}, 0},
        {{100, 2, 0}, 3},
        {{102.00005f, 2, 0}, 3},   // within the margin
        {{102.0005f, 2, 0}, -1},   // beyond it
        {{0, 2, 0}, -1},           // the instance's placement counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x);
        EXPECT_EQ(instance.FindHitRegionAt(c.point), c.region);
    }
    // The count stays at 3, so the null list alone must produce the miss.
    whole.hitRegions = nullptr;
    EXPECT_EQ(instance.FindHitRegionAt(FVEC3{100, 2, 0}), -1);
}

}  // namespace raycandidatetest
