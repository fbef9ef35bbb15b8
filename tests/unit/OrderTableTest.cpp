// The order table and its entry heap, ribbons, and the late renderer.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "SceneTestSupport.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"

namespace {

// Lends every test the base fixture's device, heap and table, plus a light list attached to the
// device. Base set-up runs first and base tear-down last, so the lights are attached and detached
// while the base fixture is up.
class OrderTableTest : public scene::OrderTableSceneTest {
protected:
    void SetUp() override
    {
        OrderTableSceneTest::SetUp();
        device.SetLights(&lights);
    }
    void TearDown() override
    {
        device.SetLights(nullptr);
        // Hooks are set through a static call and would outlast the table, so an empty set
        // replaces them before the next test runs.
        COrderTable::SetHooks(COrderTableHooks{});
        OrderTableSceneTest::TearDown();
    }
    // The same state is written each time with a different value, so the value serves as a label
    // that shows in the device trace which entry was drawn when.
    RenderStateEntry* StateEntry(uint32_t value)
    {
        RenderStateEntry* entry = heap.AllocEntry<RenderStateEntry>(ORDER_RENDER_STATE);
        entry->state = plat::RS_TEXTUREFACTOR;
        entry->value = value;
        return entry;
    }
    // The texture-factor values that reached the device, in order.
    std::vector<std::string> Factors() const { return Lines("SetRenderState 60 "); }
};

TEST_F(OrderTableTest, EmptyTableTouchesNothing)
{
    table.Render();
    EXPECT_TRUE(gfx->TraceLines().empty());
}

// Two entries share bucket 5 and one sits in bucket 50. Drawing walks from bucket 50 down, and
// insertion puts a new entry at the head of its bucket, so the labels come out as 3, 2, 1.
TEST_F(OrderTableTest, FarBucketsFirstAndLastInsertedFirstWithinABucket)
{
    table.Insert(5, StateEntry(1));
    table.Insert(5, StateEntry(2));
    table.Insert(50, StateEntry(3));
    EXPECT_EQ(table.GetLowestUsed(), 5u);
    EXPECT_EQ(table.GetHighestUsed(), 50u);
    table.Render();
    const std::vector<std::string> factors = Factors();
    ASSERT_EQ(factors.size(), 3u);
    EXPECT_EQ(factors[0], "SetRenderState 60 3");
    EXPECT_EQ(factors[1], "SetRenderState 60 2");
    EXPECT_EQ(factors[2], "SetRenderState 60 1");
    EXPECT_TRUE(Traced(scene::RenderStateLineFor(plat::RS_ALPHABLENDENABLE, 1)));
    table.Clear();
    EXPECT_EQ(table.GetBucketHead(5), nullptr);
    // An empty table is marked by a lowest used bucket above the highest, so a loop from one to
    // the other does nothing.
    EXPECT_GT(table.GetLowestUsed(), table.GetHighestUsed());
}

TEST_F(OrderTableTest, BucketsMeasureStraightDistanceAndClampAtTheFar)
{
    // With 100 buckets over a far distance of 1000, each bucket covers 10 units: 100 / 10 = 10.
    EXPECT_EQ(table.GetBucket(FVEC3{0, 0, 100}), 10);
    EXPECT_EQ(table.GetBucket(FVEC3{100, 0, 0}), 10);  // to the side: the same distance
    // The far distance itself gives 100, one more than the last index, 99. GetBucket() returns
    // that number as it is; the clamp is made by Insert().
    EXPECT_EQ(table.GetBucket(FVEC3{0, 0, 1000}), 100);
    // Beyond the last bucket (or negative) lands in the last one.
    table.Insert(static_cast<uint32_t>(table.GetBucket(FVEC3{0, 0, 5000})), StateEntry(7));
    // As an unsigned number -3 becomes 4294967293, so the upper clamp catches negative buckets
    // too.
    table.Insert(static_cast<uint32_t>(-3), StateEntry(8));
    EXPECT_EQ(table.GetHighestUsed(), 99u);
    ASSERT_NE(table.GetBucketHead(99), nullptr);
    // Both clamped entries must be chained in bucket 99, not one in place of the other.
    EXPECT_NE(table.GetBucketHead(99)->next, nullptr);
}

TEST_F(OrderTableTest, DistantAndBrokenPointsGetTheBucketPastTheLast)
{
    // The count itself, so that producers that skip far points skip these too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The points fail in different ways: 1e15 gives a bucket number too large for an int, 1e30 and
    // -3e38 overflow a float when squared, and a NaN makes every ordered comparison false.
    for (const FVEC3& point : {FVEC3{0, 0, 1e15f}, FVEC3{0, 0, 1e30f}, FVEC3{-3e38f, 0, 0}, FVEC3{nan, 0, 0}}) {
        EXPECT_EQ(table.GetBucket(point), 100) << point.x << " " << point.z;
    }
    // A ribbon point far past the far plane (reciprocal w near zero) goes to the last bucket
    // and fades out in the fog; its neighbours keep their place and colour.
    device.SetFog(0, 500.0f, 1000.0f, 0.0f);
    RibbonPoint points[3];
    const FVEC3 where[3] = {{0, 0, 200}, {0, 0, 1e30f}, {10, 0, 200}};
    for (int i = 0; i < 3; ++i) {
        points[i].kind = ORDER_RIBBON;
        points[i].position = where[i];
        points[i].width = 1.0f;
        points[i].colour = 0xFF00FF00;
        points[i].nextPoint = i < 2 ? &points[i + 1] : nullptr;
    }
    // The points themselves are linked into the buckets, as the address check below shows, so the
    // array must live as long as the table may still draw it.
    table.InsertRibbon(points);
    ASSERT_EQ(table.GetBucketHead(99), &points[1]);
    // Fog ends at 1000, so the distant point loses its whole alpha, FF to 00, while the green
    // stays. The neighbour at 200 lies before the fog's start at 500 and keeps its alpha.
    EXPECT_EQ(points[1].colour, 0x0000FF00u);
    EXPECT_EQ(table.GetLowestUsed(), 19u);  // 200 of 1000, a shade short by the fast reciprocal
    EXPECT_EQ(table.GetBucketHead(19), &points[0]);
    EXPECT_EQ(points[0].colour, 0xFF00FF00u);
}

TEST_F(OrderTableTest, SmallHeapStopsAtItsEndAndEarlierEntriesStillDraw)
{
    COrderTableHeap small(16);
    ASSERT_EQ(small.AllocPool(nullptr), 1);
    // The size is given in units of 64 bytes: 16 * 64 = 1024.
    EXPECT_EQ(small.Size(), 1024u);
    int made = 0;
    // AllocEntry() returns null once the pool is full, which ends the loop. The value counts up
    // from 0, so it also numbers the entries.
    while (RenderStateEntry* entry = small.AllocEntry<RenderStateEntry>(ORDER_RENDER_STATE)) {
        entry->state = plat::RS_TEXTUREFACTOR;
        entry->value = static_cast<uint32_t>(made++);
        table.Insert(1, entry);
    }
    // At 24 bytes an entry, 42 fit and take 1008 bytes; the remaining 16 are too few for another.
    EXPECT_EQ(made, static_cast<int>(1024 / sizeof(RenderStateEntry)));
    const size_t used = small.Used();
    EXPECT_EQ(small.Alloc(sizeof(RenderStateEntry)), nullptr);
    // A refused allocation must leave the fill mark where it was.
    EXPECT_EQ(small.Used(), used);
    // Drawing has to come before Reset(), because the buckets still point into this pool.
    table.Render();
    EXPECT_EQ(Factors().size(), static_cast<size_t>(made));
    small.Reset();
    EXPECT_EQ(small.Used(), 0u);
}

TEST_F(OrderTableTest, EntriesThatHoldAMatrixSitOnItsAlignment)
{
    // A 24-byte entry first leaves the top off a 16-byte boundary.
    ASSERT_NE(StateEntry(1), nullptr);
    _MATRIX placed;
    placed.Identity();
    placed.SetTranslationXYZ(4, 5, 6);
    for (int i = 0; i < 3; ++i) {
        ShadowEntry* shadow = heap.AllocEntry<ShadowEntry>(ORDER_SHADOW);
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(shadow) % alignof(_MATRIX), 0u);
        shadow->matrix = placed;
        // These 8 bytes push the top off the 16-byte boundary again, so the next shadow entry
        // needs padding as well.
        ASSERT_NE(heap.Alloc(8), nullptr);
    }
    // The padding counts against the pool: an entry that only fits unpadded is refused.
    COrderTableHeap small(1);
    ASSERT_EQ(small.AllocPool(nullptr), 1);
    ASSERT_NE(small.Alloc(8), nullptr);
    // After 8 bytes the next 16-byte boundary is 16, and 16 + 56 = 72 exceeds the 64-byte pool,
    // although 8 + 56 would just fit. The next request ends at exactly 16 + 48 = 64, which also
    // shows that the refusal used nothing up.
    EXPECT_EQ(small.Alloc(56, 16), nullptr);
    EXPECT_NE(small.Alloc(48, 16), nullptr);
    EXPECT_EQ(small.Used(), 64u);
}

TEST_F(OrderTableTest, RibbonOfNPointsInsertsNMinusOneSegments)
{
    RibbonPoint points[5];
    for (int i = 0; i < 5; ++i) {
        points[i].kind = ORDER_RIBBON;
        points[i].position = FVEC3{static_cast<float>(i * 10), 0, 200};
        points[i].width = 4.0f;
        points[i].colour = 0xFFFFFFFF;
        points[i].nextPoint = i < 4 ? &points[i + 1] : nullptr;
    }
    table.InsertRibbon(points);
    int inserted = 0;
    for (uint32_t b = 0; b < table.GetBucketCount(); ++b) {
        for (OrderEntry* e = table.GetBucketHead(b); e; e = e->next) ++inserted;
    }
    // Each entry stands for the segment from one point to the next, so the fifth point closes the
    // fourth segment and gets no entry of its own.
    EXPECT_EQ(inserted, 4);
    // The end points get no sideways offset, so the ribbon narrows to a point at both ends. It
    // runs horizontally, so the offset of an inner point shows in y.
    EXPECT_EQ(points[0].offsetX, 0.0f);
    EXPECT_EQ(points[0].offsetY, 0.0f);
    EXPECT_EQ(points[4].offsetX, 0.0f);
    EXPECT_EQ(points[4].offsetY, 0.0f);
    EXPECT_NE(points[2].offsetY, 0.0f);
    EXPECT_NEAR(points[1].width, 1.0f / 200.0f, 1e-6f);  // the width now holds the reciprocal w
    table.Render();
    EXPECT_EQ(gfx->draws.size(), 4u);
    EXPECT_EQ(gfx->draws[0].type, plat::PT_TRIANGLESTRIP);
}

TEST_F(OrderTableTest, FarPlaneRibbonPointBehindTheCamera)
{
    RibbonPoint points[3];
    const FVEC3 where[3] = {{0, 0, 100}, {0, 0, -100}, {10, 0, 100}};
    for (int i = 0; i < 3; ++i) {
        points[i].kind = ORDER_RIBBON;
        points[i].flags = RibbonPoint::FAR_PLANE;
        points[i].position = where[i];
        points[i].width = 2.0f;
        points[i].nextPoint = i < 2 ? &points[i + 1] : nullptr;
    }
    table.InsertRibbon(points);
    // A point behind the camera cannot be projected, so its position and width are all set to -1
    // as a mark. The points in front are pushed to depth 1, with the reciprocal of the far
    // distance, 1/1000, as their width.
    EXPECT_EQ(points[1].position.x, -1.0f);
    EXPECT_EQ(points[1].position.y, -1.0f);
    EXPECT_EQ(points[1].position.z, -1.0f);
    EXPECT_EQ(points[1].width, -1.0f);
    EXPECT_EQ(points[0].position.z, 1.0f);
    EXPECT_FLOAT_EQ(points[0].width, 1.0f / 1000.0f);
}

TEST_F(OrderTableTest, RibbonClippingAgainstTheViewport)
{
    RibbonPoint p, q;
    p.position = FVEC3{-0.5f, 1.0f, 0.5f};
    q.position = FVEC3{-0.2f, 1.0f, 0.5f};
    EXPECT_EQ(COrderTable::ClipRibbonSegment(p, q), 0);  // wholly left
    p.position = FVEC3{-1.0f, 1.0f, 0.5f};
    p.width = 0.2f;
    q.position = FVEC3{1.0f, 1.0f, 0.5f};
    q.width = 0.4f;
    ASSERT_EQ(COrderTable::ClipRibbonSegment(p, q), 1);
    // The left edge cuts the segment from x = -1 to x = 1 at its middle, so the width becomes 0.2
    // + 0.5 * (0.4 - 0.2) = 0.3.
    EXPECT_FLOAT_EQ(p.position.x, 0.0f);
    // The reciprocal w moves along the segment like x, y and z.
    EXPECT_FLOAT_EQ(p.width, 0.3f);
    EXPECT_FLOAT_EQ(q.position.x, 1.0f);
    // An end behind the camera is brought onto the camera plane.
    p.position = FVEC3{1.0f, 1.0f, 0.5f};
    p.width = -0.1f;
    q.width = 0.3f;
    // From -0.1 to 0.3 the reciprocal w crosses zero a quarter of the way along, and the near end
    // moves there.
    ASSERT_EQ(COrderTable::ClipRibbonSegment(p, q), 1);
    EXPECT_NEAR(p.width, 0.0f, 1e-6f);
}

TEST_F(OrderTableTest, TranslucentMeshesGetTheirLightsAndEffect)
{
    for (int i = 0; i < 3; ++i) lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, i);
    // The hook captures nothing, so it can report back only through statics. They outlive a run of
    // the test, hence the reset of the count.
    static int calls;
    static const RenderEffect* seenEffect;
    static int seenLights;
    calls = 0;
    COrderTableHooks hooks;
    hooks.drawMesh = [](CVertexBuffer*, const void*, const RenderEffect* effect) {
        ++calls;
        seenEffect = effect;
        // The light count is read inside the hook because it has to be right at the moment of the
        // draw, not just afterwards.
        seenLights = g_pRenderDevice->GetLights()->GetObjectLightCount();
    };
    COrderTable::SetHooks(hooks);
    // Light 1 is left out on purpose, so the trace can tell a chosen light from one that merely
    // exists.
    static const uint8_t ids[2] = {0, 2};
    _MATRIX matrix;
    matrix.Identity();
    matrix.SetTranslation(FVEC3{1, 2, 3});
    MeshEntry* mesh = heap.AllocEntry<MeshEntry>(ORDER_MESH);
    mesh->matrix = matrix;
    mesh->flags = MeshEntry::HAS_EFFECT;
    mesh->effect.kind = 24;
    mesh->lights = OrderLightList{2, ids};
    table.Insert(3, mesh);
    table.Render();
    EXPECT_EQ(calls, 1);
    ASSERT_NE(seenEffect, nullptr);
    EXPECT_EQ(seenEffect->kind, 24u);
    EXPECT_EQ(seenLights, 2);
    EXPECT_FLOAT_EQ(device.GetWorldMatrix()._43, 3.0f);
    EXPECT_TRUE(Traced("LightEnable 2 1"));
    EXPECT_FALSE(Traced("LightEnable 1 1"));
    // Unknown kinds are passed over.
    OrderEntry* odd = heap.AllocEntry<RenderStateEntry>(21);
    table.Insert(4, odd);
    table.Render();
    // Render() does not empty the table, so the mesh is drawn a second time; the unknown entry
    // adds no call.
    EXPECT_EQ(calls, 2);
}

TEST_F(OrderTableTest, LateRendererQueuesThirtyTwo)
{
    CLateRenderer late;
    CEnvInstance* instances[33];
    for (int i = 0; i < 33; ++i) {
        // These are made-up addresses, so neither the queue nor the test world may look behind
        // them; they are just passed on and compared.
        instances[i] = reinterpret_cast<CEnvInstance*>(static_cast<uintptr_t>(0x1000 + i * 16));
        late.Add(instances[i], i % 2);
    }
    // The queue holds 32, and the 33rd instance is dropped.
    EXPECT_EQ(late.GetCount(), 32);
    late.Render();
    ASSERT_EQ(world.drawnInstances.size(), 32u);
    EXPECT_EQ(world.drawnInstances[0], instances[0]);
    // The second argument of Add() was i % 2, so instance 0 is drawn in mode 2 and instance 1 in
    // mode 0.
    EXPECT_EQ(world.drawModes[0], 2);  // not crossing a plane: drawn without the volume test
    EXPECT_EQ(world.drawModes[1], 0);
    EXPECT_EQ(late.GetCount(), 0);
    EXPECT_EQ(late.IsRendering(), 0);
}

}  // namespace
