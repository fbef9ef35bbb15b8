// Laying a barrel on an aim point: the barrel held off the spine (to the side, below, ahead) must
// pass through the point once the torso is turned to the answer, where turning the spine itself
// at the point would miss it by the barrel's offset.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Angles.h"
#include "ai/perception/BarrelLine.h"

namespace barrellinetest {

// How far the point lies from the line the barrel makes under the given torso angles.
float Miss(const FVEC3& pivot, const FVEC3& muzzle, const FVEC3& angles, const FVEC3& aim)
{
    const FVEC3 at = Vec3Add(pivot, barrelline::FromTorsoFrame(muzzle, angles));
    FVEC3 ahead;
    AnglesToDirection(FVEC3{angles.x, angles.y, 0.0f}, ahead);
    const FVEC3 to = Vec3Sub(aim, at);
    const float along = Vec3Dot(to, ahead);
    if (along < 0.0f) return Vec3Length(to) + 1.0e6f;  // behind the muzzle: no hit at all
    return Vec3Length(Vec3Sub(to, Vec3Scale(ahead, along)));
}

TEST(BarrelLineTest, TheBarrelNotTheSpinePassesThroughTheAimPoint)
{
    struct Case {
        const char* what;
        FVEC3 muzzle;
        FVEC3 aim;
    } cases[] = {
        {"held right, point ahead", {20.0f, -30.0f, 40.0f}, {0.0f, 140.0f, 600.0f}},
        {"held right, point to the left and up", {20.0f, -30.0f, 40.0f}, {-400.0f, 500.0f, 300.0f}},
        {"held left, point behind the right shoulder", {-25.0f, -10.0f, 50.0f}, {500.0f, 100.0f, -200.0f}},
        {"held right, point far below", {20.0f, -30.0f, 40.0f}, {100.0f, -900.0f, 1500.0f}},
    };
    const FVEC3 pivot{0.0f, 140.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FVEC3 angles = barrelline::AnglesOntoAim(pivot, c.muzzle, c.aim);
        EXPECT_LT(Miss(pivot, c.muzzle, angles, c.aim), 0.5f);
        FVEC3 spine;
        AnglesBetweenPoints(c.aim, pivot, spine);
        EXPECT_GT(Miss(pivot, c.muzzle, spine, c.aim), 5.0f) << "the spine's own line misses by the offset";
    }
}

// The frames turn an offset both ways; a point inside the muzzle's reach has no barrel line through
// it and is looked at from the pivot.
TEST(BarrelLineTest, FramesAreInversesAndAPointInsideTheReachIsAimedFromThePivot)
{
    const FVEC3 offset{12.0f, -7.0f, 30.0f};
    const FVEC3 angles{-20.0f, 135.0f, 0.0f};
    const FVEC3 back = barrelline::ToTorsoFrame(barrelline::FromTorsoFrame(offset, angles), angles);
    EXPECT_NEAR(back.x, offset.x, 1e-3f);
    EXPECT_NEAR(back.y, offset.y, 1e-3f);
    EXPECT_NEAR(back.z, offset.z, 1e-3f);
    const FVEC3 pivot{0.0f, 100.0f, 0.0f};
    const FVEC3 close{5.0f, 100.0f, 10.0f};
    const FVEC3 got = barrelline::AnglesOntoAim(pivot, offset, close);
    FVEC3 plain;
    AnglesBetweenPoints(close, pivot, plain);
    EXPECT_FLOAT_EQ(got.x, plain.x);
    EXPECT_FLOAT_EQ(got.y, plain.y);
}

}  // namespace barrellinetest
