// Decals: placement on a floor, texture coordinates from the projector, the angle and alpha
// rules, fading, growth, the ring and hiding with an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "render/DecalManager.h"
#include "render/Lights.h"

namespace {

using scene::SceneTest;

// A flat square of two triangles facing up (or, turned, a wall facing -z).
struct Slab {
    MeshVertex vertices[4];
    // Both triangles use the 0-2 diagonal, so a decal clipped from them has corners in common that
    // can be welded.
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};

    // The alpha byte of colour, its top 8 bits, matters to the tests: 0xFFFFFFFF is opaque,
    // 0x00FFFFFF fully transparent.
    Slab(float half, bool wall, uint32_t colour = 0xFFFFFFFF)
    {
        const float c[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            vertices[i].position = wall ? FVEC3{c[i][1] * half, c[i][0] * half, 0} : FVEC3{c[i][0] * half, 0, c[i][1] * half};
            vertices[i].normal = wall ? FVEC3{0, 0, -1} : FVEC3{0, 1, 0};
            vertices[i].colour = colour;
        }
    }
    // The source points into this slab's arrays, so the slab must outlive every use of it.
    DecalMeshSource Source() const { return DecalMeshSource{vertices, 4, indices, 6}; }
};

class DecalTest : public SceneTest {
protected:
    // Enabling has to come before the heap request, since a manager that was not enabled reports 0
    // there. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        SceneTest::SetUp();
        decals.SetEnabled(1);
        ASSERT_EQ(decals.GetHeapRequirements(), 1);
        identity.Identity();
    }
    // A decal of half size 5 pressed straight down onto whatever is at y = 0.
    CDecalGroup* Press(const DecalMeshSource& source, int angleTest, CEnvInstance* instance = nullptr,
                       const _MATRIX* world = nullptr)
    {
        // Build sets the volume up afresh, so a test that changes clip's fields can't go through
        // Press and repeats these steps itself.
        clip.Build(FVEC3{0, 10, 0}, FVEC3{0, -1, 0}, 5.0f, 20.0f, 0.0f);
        // AddDecal only counts between BeginDecal and Commit. Commit returns null when no triangle
        // was taken, so callers check the group before using it.
        decals.BeginDecal(&lights);
        // The world parameter hides the fixture's own world member, which other tests read for
        // light setups; here it is only the mesh's matrix, identity when null.
        decals.AddDecal(&clip, instance, &source, 1, nullptr, nullptr, identity, world ? *world : identity, 0, angleTest,
                        0xFFFFFFFF);
        return decals.Commit();
    }

    CLights lights{8, 0};
    CDecalManager decals;
    CDecalClipVolume clip;
    _MATRIX identity;
};

TEST_F(DecalTest, FloorDecalIsClippedToTheBoxWithCentredTextureCoordinates)
{
    const Slab floor(50.0f, false);
    CDecalGroup* group = Press(floor.Source(), 1);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->firstPart, nullptr);
    const CDecalPart& part = *group->firstPart;
    EXPECT_EQ(part.next, nullptr);
    EXPECT_EQ(part.indexCount % 3, 0u);
    EXPECT_GE(part.vertexCount, 4u);
    EXPECT_LE(part.vertexCount, 6u);  // welded: the two clipped triangles share their diagonal
    // The extremes start swapped so that the vertices replace both. As an example of the mapping,
    // x = 2.5 gives u = 0.5 + 0.25 * 0.9 = 0.725.
    float minU = 1, maxU = 0;
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        const MeshVertex& v = part.vertices[i];
        EXPECT_LE(std::fabs(v.position.x), 5.0f + 1e-4f);
        EXPECT_LE(std::fabs(v.position.z), 5.0f + 1e-4f);
        minU = std::min(minU, v.u);
        maxU = std::max(maxU, v.u);
        // The box edge maps to 0.05 and 0.95; the centre would be 0.5.
        EXPECT_NEAR(v.u, 0.5f + v.position.x / 10.0f * 0.9f, 1e-4f);
    }
    // The check in the loop would also hold for a decal covering only part of the box; these two
    // require vertices on both edges.
    EXPECT_NEAR(minU, 0.05f, 1e-4f);
    EXPECT_NEAR(maxU, 0.95f, 1e-4f);
    EXPECT_EQ(group->active, 1u);
}

TEST_F(DecalTest, WallsFailTheAngleTestAndTransparentTrianglesTakeNothing)
{
    const Slab wall(50.0f, true);
    // The wall's normal is at right angles to the downward projection, so it can't pass the angle
    // test.
    EXPECT_EQ(Press(wall.Source(), 1), nullptr);
    // The angle test is off for this floor, leaving the zero vertex alpha as the reason for the
    // null result.
    const Slab clear(50.0f, false, 0x00FFFFFF);
    EXPECT_EQ(Press(clear.Source(), 0), nullptr);
    EXPECT_EQ(decals.GetGroupCount(), 0);
    // A disabled manager does nothing at all.
    CDecalManager off;
    EXPECT_EQ(off.GetHeapRequirements(), 0);
    off.BeginDecal(&lights);
    EXPECT_EQ(off.Commit(), nullptr);
}

TEST_F(DecalTest, FadeWithNoDurationEndsAtTheDelay)
{
    const Slab floor(50.0f, false);
    CDecalGroup* group = Press(floor.Source(), 1);
    ASSERT_NE(group, nullptr);
    // SetFade takes the delay and then the duration in seconds, while the clock steps in
    // milliseconds: 1900 is just before the 2 s delay ends, 2100 just after.
    group->SetFade(2.0f, 0.0f);
    clocks.Step(1900);
    decals.Render();
    EXPECT_EQ(group->active, 1u);
    EXPECT_EQ(gfx->draws.size(), 1u);
    clocks.Step(200);
    // Ageing happens in Render, so stepping the clock alone would leave the group active.
    decals.Render();
    EXPECT_EQ(group->active, 0u);
    EXPECT_EQ(group->firstPart->visible, 0u);
    // Earlier draws are dropped so that the last check sees this Render alone.
    ClearRecords();
    decals.Render();
    EXPECT_TRUE(gfx->draws.empty());
}

TEST_F(DecalTest, FadeLowersTheAlphaOverItsDuration)
{
    const Slab floor(50.0f, false);
    CDecalGroup* group = Press(floor.Source(), 1);
    ASSERT_NE(group, nullptr);
    group->SetFade(1.0f, 2.0f);
    // One second of delay and one of the two fading seconds have passed, so alpha is 255 * 0.5 =
    // 127.5; the tolerance of 1 accepts rounding either way.
    clocks.Step(2000);  // half-way through the fade
    decals.Render();
    EXPECT_NEAR(static_cast<float>(group->firstPart->vertices[0].colour >> 24), 127.0f, 1.0f);
}

TEST_F(DecalTest, GrowingDecalsShrinkTheirTextureTowardTheTarget)
{
    const Slab floor(50.0f, false);
    clip.Build(FVEC3{0, 10, 0}, FVEC3{0, -1, 0}, 5.0f, 20.0f, 0.0f);
    // The growth fields must be set after Build and before AddDecal.
    clip.startSize = 2.5f;
    clip.growth = 0.5f;
    decals.BeginDecal(&lights);
    const DecalMeshSource source = floor.Source();
    decals.AddDecal(&clip, nullptr, &source, 1, nullptr, nullptr, identity, identity, 0, 1, 0xFFFFFFFF);
    CDecalGroup* group = decals.Commit();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->currentSize, 10.0f);
    // The long delay keeps fading out of this test.
    group->SetFade(100.0f, 1.0f);
    // Render rewrites the vertices in place, so the starting u is saved first.
    const float u = group->firstPart->vertices[0].u;
    clocks.Step(100);
    decals.Render();
    // Coordinates are pulled toward the centre 0.5, which enlarges the image on unchanged
    // geometry. With a frame time of 0.1 s, e is 0.95 and u = 0.05 becomes 0.0725.
    const float e = 1.0f - clocks.game.GetFrameTime() * 0.5f;
    EXPECT_NEAR(group->firstPart->vertices[0].u, (u - 0.5f) * e + 0.5f, 1e-5f);
}

TEST_F(DecalTest, RemovingAnInstanceHidesOnlyItsParts)
{
    const Slab floor(50.0f, false);
    // These made-up addresses serve only as identities to compare; dereferencing one would crash.
    CEnvInstance* first = reinterpret_cast<CEnvInstance*>(0x100);
    CEnvInstance* second = reinterpret_cast<CEnvInstance*>(0x200);
    clip.Build(FVEC3{0, 10, 0}, FVEC3{0, -1, 0}, 5.0f, 20.0f, 0.0f);
    // Two AddDecal calls within one Begin/Commit pair give a single group with one part per
    // instance.
    decals.BeginDecal(&lights);
    const DecalMeshSource source = floor.Source();
    decals.AddDecal(&clip, first, &source, 1, nullptr, nullptr, identity, identity, 0, 1, 0xFFFFFFFF);
    decals.AddDecal(&clip, second, &source, 1, nullptr, nullptr, identity, identity, 0, 1, 0xFFFFFFFF);
    CDecalGroup* group = decals.Commit();
    ASSERT_NE(group, nullptr);
    // The record lists the parts in the order they were built.
    ASSERT_NE(group->firstPart->next, nullptr);
    EXPECT_EQ(group->firstPart->instance, first);
    decals.HideDecalsOf(first);
    EXPECT_EQ(group->firstPart->visible, 0u);
    EXPECT_EQ(group->firstPart->next->visible, 1u);
    decals.Render();
    // Only the second instance's part is left to draw, and lights are set up once, for that part
    // alone.
    EXPECT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(world.lightSetups, 1);
    // Parts of instances not drawn in this pass are passed over.
    world.notDrawn.push_back(second);
    ClearRecords();
    decals.Render();
    EXPECT_TRUE(gfx->draws.empty());
}

TEST_F(DecalTest, RenderDrawsWithDepthBiasAndClampAndRestores)
{
    const Slab floor(50.0f, false);
    ASSERT_NE(Press(floor.Source(), 1), nullptr);
    decals.Render();
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(gfx->draws[0].type, plat::PT_TRIANGLELIST);
    EXPECT_EQ(gfx->draws[0].fvf, CRenderDevice::kMeshFvf);
    EXPECT_TRUE(Traced(scene::RenderStateLineFor(plat::RS_ZBIAS, 2)));
    EXPECT_TRUE(Traced("SetTextureStageState 0 13 3"));
    // The trace shows what was set during drawing, while GetState shows what Render leaves behind
    // for whatever is drawn next.
    EXPECT_EQ(device.GetState(plat::RS_ZBIAS), 0u);
    EXPECT_EQ(device.GetState(plat::RS_ZWRITEENABLE), 1u);
    EXPECT_TRUE(Traced("SetTextureStageState 0 13 1"));
}

TEST_F(DecalTest, TheRingDropsTheOldestDecals)
{
    const Slab floor(50.0f, false);
    CDecalGroup* first = Press(floor.Source(), 1);
    ASSERT_NE(first, nullptr);
    const int perDecal = 1;
    int made = 0;
    // Each press must succeed even once the ring is full, by giving up older groups. The pointer
    // first is not used after this loop, as its group may be gone.
    for (int i = 0; i < 400; ++i) made += Press(floor.Source(), 1) ? perDecal : 0;
    EXPECT_EQ(made, 400);
    // With the first press, 401 groups were made, so a lower count proves that some were dropped;
    // the lower bound rules out a ring that keeps hardly any.
    EXPECT_LT(decals.GetGroupCount(), 401);
    EXPECT_GT(decals.GetGroupCount(), 10);
    // Every group still listed is whole.
    for (int i = 0; i < decals.GetGroupCount(); ++i) ASSERT_NE(decals.GetGroup(i)->firstPart, nullptr);
    decals.Reset();
    EXPECT_EQ(decals.GetGroupCount(), 0);
}

}  // namespace
