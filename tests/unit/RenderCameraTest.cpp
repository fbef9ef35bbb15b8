// The render camera and its view volume: construction, projections, frustum building, the
// sphere, point, line and polygon tests, and projection to the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestSupport.h"
#include "render/Frustum.h"
#include "render/RenderCamera.h"

namespace {

using scene::SceneTest;

// Checks the render camera and its view volume with positions simple enough to work out by hand.
// Where only the plane tests matter, a small axis-aligned box takes the place of the camera's
// volume, so the answer can be read off its faces. The visibility tests set the view and then call
// UpdateFrustum before they ask, since the planes have to follow the new view; projection and the
// billboard matrix are used straight after SetView. Near and far distances are shared between
// cameras, so a projection set on one can matter to another.
class RenderCameraTest : public SceneTest {};

TEST_F(RenderCameraTest, NewCameraLooksDownZFromTheOrigin)
{
    CRenderCamera fresh;
    EXPECT_EQ(fresh.GetFov(), 70.0f);
    EXPECT_EQ(fresh.GetReferenceFov(), 70.0f);
    EXPECT_EQ(fresh.nearDistance, 8.0f);
    EXPECT_EQ(fresh.GetFarDistance(), 10000.0f);
    const CFrustum& volume = *fresh.GetFrustum();
    EXPECT_EQ(volume.planeCount, 6);
    EXPECT_EQ(volume.cornerCount, 8);
    // Normals point into the volume, and a point is inside when normal * point + d is not
    // negative. Plane 4 goes through the camera itself (d = 0) and not through the near distance
    // of 8; plane 5 gives -10000 + 10000 = 0 at the far distance.
    EXPECT_NEAR(volume.planes[4].normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(volume.planes[4].d, 0.0f, 1e-6f);
    EXPECT_NEAR(volume.planes[5].normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(volume.planes[5].d, 10000.0f, 1e-3f);
}

TEST_F(RenderCameraTest, NegativeNearAndFarKeepTheSharedValues)
{
    CRenderCamera a;
    ASSERT_EQ(a.SetProjection(60.0f, 4.0f, 5000.0f), 1);
    const float q = a.projection._33;
    CRenderCamera b;
    ASSERT_EQ(b.SetProjection(60.0f, 4.0f, 5000.0f), 1);
    // The negative distances leave near at 4 and far at 5000, so the depth terms must equal those
    // of the first camera although the angle is now 70.
    ASSERT_EQ(b.SetProjection(70.0f, -1.0f, -1.0f), 1);
    EXPECT_EQ(CRenderCamera::SharedNear(), 4.0f);
    EXPECT_FLOAT_EQ(b.projection._33, q);
    // With this term a point at depth 4 comes out at 4q - 4q = 0, the near end of the depth range.
    EXPECT_FLOAT_EQ(b.projection._43, -4.0f * q);
    // Too narrow a range or too small an angle keeps the previous matrix.
    const _MATRIX before = b.projection;
    // The range is only 0.005 deep. The call answers 0 and must leave the matrix of the last good
    // call in place.
    EXPECT_EQ(b.SetProjection(70.0f, 10.0f, 10.005f), 0);
    EXPECT_EQ(b.projection._11, before._11);
    EXPECT_EQ(b.SetProjection(0.5f, 8.0f, 10000.0f), 0);
}

TEST_F(RenderCameraTest, SphereAgainstAPlaneRejectsOnlyWhenWhollyOutside)
{
    CFrustum box;
    box.BuildFromBox(FVEC3{-10, -10, -10}, FVEC3{10, 10, 10}, nullptr);
    struct Case {
        float x, radius;
        int result, crossing;
    };
    const Case cases[] = {
        {10.5f, 1.0f, 1, 1},  // centre 0.5 outside, radius 1: touches
        {10.5f, 0.4f, 0, 0},  // radius 0.4: wholly outside
        {0.0f, 1.0f, 1, 0},   // inside, touching nothing
        {9.5f, 1.0f, 1, 1},   // inside, crossing the face
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a 1 left by the case before cannot be taken for this
        // one's answer.
        int crossing = 0;
        BSPHERE sphere;
        // The centre stays on the x axis, 10 units from the y and z faces, so only the face at x =
        // 10 decides.
        sphere.centre = FVEC3{c.x, 0, 0};
        sphere.radius = c.radius;
        EXPECT_EQ(box.TestSphere(sphere, &crossing), c.result) << c.x << " " << c.radius;
        EXPECT_EQ(crossing, c.crossing) << c.x << " " << c.radius;
    }
}

TEST_F(RenderCameraTest, PointsOnAPlaneAreInsideAndBehindIsTheCameraPlane)
{
    CFrustum box;
    box.BuildFromBox(FVEC3{-1, -1, -1}, FVEC3{1, 1, 1}, nullptr);
    EXPECT_EQ(box.TestPoint(FVEC3{1, 0, 0}), 1);
    // Starts at an index no plane has, so a value of 0 or more proves that the rejecting plane was
    // stored.
    int plane = -1;
    EXPECT_EQ(box.TestPoint(FVEC3{1.001f, 0, 0}, &plane), 0);
    EXPECT_GE(plane, 0);

    camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    camera->UpdateFrustum();
    EXPECT_EQ(camera->IsBehind(FVEC3{0, 0, -0.001f}), 1);
    // Nearer than the near distance but still not behind, because the dividing plane runs through
    // the camera.
    EXPECT_EQ(camera->IsBehind(FVEC3{0, 0, 0.001f}), 0);
    EXPECT_EQ(camera->IsPointVisible(FVEC3{0, 0, 100}), 1);
    EXPECT_EQ(camera->IsPointVisible(FVEC3{0, 0, 20000}), 0);
    // 1000 to the side at a depth of 100 is about 84 degrees off the axis, far outside the view
    // angle.
    EXPECT_EQ(camera->IsPointVisible(FVEC3{1000, 0, 100}), 0);
}

TEST_F(RenderCameraTest, FrustumFollowsTheCameraYaw)
{
    // A yaw of 90 turns the view from +z to +x, so the two points below swap their answers.
    camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 90, 0});
    camera->UpdateFrustum();
    EXPECT_NEAR(camera->forward.x, 1.0f, 1e-5f);
    EXPECT_EQ(camera->IsPointVisible(FVEC3{100, 0, 0}), 1);
    EXPECT_EQ(camera->IsPointVisible(FVEC3{0, 0, 100}), 0);
    // The far corners lie on the far plane.
    const CFrustum& volume = *camera->GetFrustum();
    for (int i = 4; i < 8; ++i) EXPECT_NEAR(volume.corners[i].x, 10000.0f, 0.5f);
}

TEST_F(RenderCameraTest, ParallelLineOutsideIsRejectedWhateverItsLength)
{
    CFrustum box;
    box.BuildFromBox(FVEC3{-1, -1, -1}, FVEC3{1, 1, 1}, nullptr);
    for (float length : {1.0f, 100.0f, 1e6f}) {
        // The line runs along z at x = 5, parallel to the x faces and 4 beyond the nearer one, so
        // no length can bring it into the box.
        EXPECT_EQ(box.TestLine(FVEC3{5, 0, 0}, FVEC3{0, 0, 1}, length), 0) << length;
        EXPECT_EQ(box.TestLine(FVEC3{0, 0, -0.5f}, FVEC3{0, 0, 1}, length), 1) << length;
    }
    // A zero direction leaves just the start point, which alone decides the result.
    EXPECT_EQ(box.TestLine(FVEC3{0, 0, 0}, FVEC3{0, 0, 0}, 10.0f), 1);
    EXPECT_EQ(box.TestLine(FVEC3{3, 0, 0}, FVEC3{0, 0, 0}, 10.0f), 0);
}

TEST_F(RenderCameraTest, ClippingKeepsInsidePolygonsAndCutsCrossingOnes)
{
    CFrustum box;
    box.BuildFromBox(FVEC3{-1, -1, -1}, FVEC3{1, 1, 1}, nullptr);
    MeshVertex triangle[3];
    triangle[0].position = FVEC3{-0.5f, -0.5f, 0};
    triangle[1].position = FVEC3{0.5f, -0.5f, 0};
    triangle[2].position = FVEC3{0, 0.5f, 0};
    for (MeshVertex& v : triangle) v.colour = 0xFF102030;
    MeshVertex out[CFrustum::kDecalClipCapacity];
    ASSERT_EQ(box.ClipPolygon(triangle, 3, out), 3);
    for (int i = 0; i < 3; ++i) {
        // The clipper may start the outline at another corner, so each result is looked up among
        // the inputs instead of being compared by index.
        bool found = false;
        for (const MeshVertex& t : triangle) {
            if (Vec3LengthSq(Vec3Sub(t.position, out[i].position)) < 1e-10f) found = true;
        }
        EXPECT_TRUE(found);
    }
    // A triangle across one face gains a corner; texture coordinates follow, the colour is
    // copied from the inside vertex.
    triangle[1].position = FVEC3{3, -0.5f, 0};
    triangle[1].u = 1.0f;
    const int n = box.ClipPolygon(triangle, 3, out);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(out[i].position.x, 1.0f + 1e-5f);
        EXPECT_EQ(out[i].colour, 0xFF102030u);
    }
    // Wholly outside: nothing.
    for (MeshVertex& v : triangle) v.position.x += 10.0f;
    EXPECT_EQ(box.ClipPolygon(triangle, 3, out), 0);
    // A polygon larger than the clipper takes is refused, not overrun.
    MeshVertex many[CFrustum::kMaxDecalPolygon + 1];
    EXPECT_EQ(box.ClipPolygon(many, CFrustum::kMaxDecalPolygon + 1, out), 0);
}

TEST_F(RenderCameraTest, ProjectionToTheScreen)
{
    camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    FVEC3 screen;
    float rhw = 0.0f;
    camera->ProjectToScreen(FVEC3{0, 0, 100}, screen, &rhw);
    const plat::Viewport& viewport = device.GetCurrentViewport();
    EXPECT_NEAR(screen.x, viewport.width * 0.5f, 1e-3f);
    EXPECT_NEAR(screen.y, viewport.height * 0.5f, 1e-3f);
    // The value is one over the depth: 1 / 100.
    EXPECT_NEAR(rhw, 0.01f, 1e-6f);
    // Up on the screen is up in the world; sx, sy run from 0 to 2.
    FVEC4 projected[2];
    const FVEC3 points[2] = {{0, 0, 100}, {0, 10, 100}};
    camera->ProjectPoints(points, 2, projected);
    EXPECT_NEAR(projected[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(projected[0].y, 1.0f, 1e-5f);
    // The higher point gets the smaller y, as screen y grows downwards from the centre value 1.
    EXPECT_LT(projected[1].y, 1.0f);
}

TEST_F(RenderCameraTest, BillboardMatrixUndoesTheView)
{
    camera->SetView(FVEC3{5, 6, 7}, FVEC3{20, 30, 0});
    camera->SetBillboardMatrix(FVEC3{1, 2, 3});
    // A quad corner one unit along the billboard's x must come out along the camera's right.
    FVEC3 world;
    camera->GetBillboardMatrix()->TransformPoint(FVEC3{1, 0, 0}, world);
    // Taking the billboard's position away leaves only the turned unit axis. A product of 1 with
    // right and 0 with forward shows that it kept its length and faces the camera.
    const FVEC3 along = Vec3Sub(world, FVEC3{1, 2, 3});
    EXPECT_NEAR(Vec3Dot(along, camera->right), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3Dot(along, camera->forward), 0.0f, 1e-4f);
}

}  // namespace
