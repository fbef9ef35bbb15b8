// Breakable glass: panes shattered from either side into a fan of shards and its splits, shards
// that drift, fall, bounce and vanish, loose shards, the shard prism, and the glass test of the
// ray casts.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "QueryTestSupport.h"

#include "Core/CrtRandom.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/VertexBuffer.h"
#include "render/SurfaceManager.h"
#include "tools/owenv/BlastRun.h"
#include "world/Glass.h"
#include "world/HitInfo.h"
#include "world/WorldRenderStats.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace glassshattertest {

// Writes panes as the text of a glass section, loads them into the environment's glass manager and
// then shatters, updates, draws and ray-casts them. All panes of a manager share one fixed ring of
// shards, whose size the tests choose to make it run out. The two low bits of a pane's flags are
// its state: 1 is intact, and 2 or 3 is broken, depending on the side that was hit. Drawing goes
// through an order table and an entry heap that a test hangs into the render context and takes out
// again before they are destroyed.
struct PaneText {
    std::vector<FVEC3> vertices;
    int split = 0;
    float floorBehind = -10000.0f, floorFront = -10000.0f;
    float speedBehind = 30.0f, speedFront = 40.0f;
    int flags = 0;
};

// A glass section of version 99 with the panes (colour, specular, power, reserved, splits, floors,
// speeds, thickness 2, plane, vertices, light 0, no reflection, flags).
std::string GlassSection(const std::vector<PaneText>& panes) {
    std::ostringstream out;
    // Fixed notation keeps numbers such as the default floor of -10000 in plain decimals, without
    // an exponent.
    out.setf(std::ios::fixed);
    out << "<GLAZIER> " << panes.size() << "\n";
    for (const PaneText& p : panes) {
        // The values have no names in the text, so their order and number must be just what Read
        // expects for version 99. A field added here shifts all the ones after it.
        out << "<PANE> 0.5 0.8 0.9 1.0  1 1 1 16  0 " << p.split << "  " << p.floorBehind << ' ' << p.floorFront << "  "
            << p.speedBehind << ' ' << p.speedFront << "  2  0 0 0 1  " << p.vertices.size();
        for (const FVEC3& v : p.vertices) out << ' ' << v.x << ' ' << v.y << ' ' << v.z;
        out << "  1 0  0.5 NOTEXTURE " << p.flags << " </PANE>\n";
    }
    out << "</GLAZIER>\n";
    return out.str();
}

// A window in the plane x = xPlane, y 250..350, z -50..50 (wound so that its normal is -x).
PaneText Window(float xPlane) {
    PaneText p;
    // The winding decides the normal, and so which side counts as the front. Changing the order of
    // the corners turns the sides round.
    p.vertices = {{xPlane, 250, -50}, {xPlane, 350, -50}, {xPlane, 350, 50}, {xPlane, 250, 50}};
    return p;
}

// A regular polygon of n corners, radius 100 around (0, 200, 0) in the plane z = 0.
PaneText Regular(int n) {
    PaneText p;
    for (int i = 0; i < n; ++i) {
        // The corners go round from angle 0. For n = 4 they are (100, 200), (0, 300), (-100, 200)
        // and (0, 100).
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        p.vertices.push_back(FVEC3{100.0f * std::cos(a), 200.0f + 100.0f * std::sin(a), 0.0f});
    }
    return p;
}

// Half the cross product of two edges. The absolute value makes the winding irrelevant, so the
// areas of shards can simply be added up.
float Area(const FVEC2 (&k)[3]) {
    return 0.5f * std::fabs((k[1].x - k[0].x) * (k[2].y - k[0].y) - (k[2].x - k[0].x) * (k[1].y - k[0].y));
}

class GlassShatterTest : public queryworld::QueryWorldTest {
protected:
    // The base class has to set up the environment and the maker before the rooms can be built
    // from them. The fixed seed starts each test at the same point of the random sequence.
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        CrtSrand(1);
    }
    // Sets up the manager with a ring of the given size, creates its geometry and reads the panes
    // from text. A second call within a test starts over: the pane count has to match the new list
    // alone. The reference is to the environment's manager, not to a copy.
    CGlazier& Glass(const std::vector<PaneText>& panes, uint32_t shards = 400) {
        env_->InitialiseGlassManager(shards);
        CGlazier& glass = *env_->GetGlassManager();
        glass.CreateGeometry();
        const std::string text = GlassSection(panes);
        const char* cursor = text.c_str();
        const int result = glass.Read(&cursor, text.c_str() + text.size(), 99);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(glass.GetPaneCount(), static_cast<int32_t>(panes.size()));
        return glass;
    }
    // Looks through the whole ring, since a pane's shards are known only by the index they carry.
    // The index equal to the pane count finds the loose shards. The pointers lead to slots of the
    // ring, not to copies.
    std::vector<CShard*> ShardsOf(CGlazier& glass, int32_t pane) {
        std::vector<CShard*> out;
        for (uint32_t i = 0; i < glass.GetShardCapacity(); ++i) {
            CShard* shard = glass.GetShard(static_cast<int>(i));
            if (shard->pane == pane) out.push_back(shard);
        }
        return out;
    }
};

TEST_F(GlassShatterTest, TheSideOfTheHitSetsStateSpeedAndFloor) {
    struct Case {
        int side;
        uint32_t state;
        float lowest, highest;  // drift speed along the normal
    };
    // Side 1 gives state 3 and a drift against the normal of at most speedFront, 40. Side -1 gives
    // state 2 and a drift along it of at most speedBehind, 30. Side 7 stands for any other value
    // and acts like -1.
    for (const Case& c : {Case{1, 3, -40.0f, 0.0f}, Case{-1, 2, 0.0f, 30.0f}, Case{7, 2, 0.0f, 30.0f}}) {
        CGlazier& glass = Glass({Regular(6)});
        ASSERT_EQ(glass.ShatterPane(0, c.side, nullptr), 6);
        EXPECT_EQ(glass.GetPane(0)->flags & 0x3u, c.state) << c.side;
        for (CShard* shard : ShardsOf(glass, 0)) {
            EXPECT_GE(shard->speed, c.lowest);
            EXPECT_LE(shard->speed, c.highest);
        }
    }

    // A shard bounces on the floor of its pane's state; one left rising slower than 50 units a
    // second by the bounce vanishes.
    CGlazier& glass = Glass({Regular(3)});
    CPane& pane = *glass.GetPane(0);
    // Two floors far apart show which one a state picks: state 3 uses floorFront and state 2 uses
    // floorBehind.
    pane.floorBehind = 500.0f;
    pane.floorFront = 100.0f;
    struct Bounce {
        uint32_t state;
        float floor;
    };
    for (const Bounce& b : {Bounce{3, 100.0f}, Bounce{2, 500.0f}}) {
        // Only the two state bits are replaced, and the pane's other flags stay.
        pane.flags = (pane.flags & ~0x3u) | b.state;
        // The shard is filled in by hand, upright and unrolled, so that its lowest corners are 10
        // below its position and the result does not depend on random numbers.
        CShard& shard = *glass.GetShard(0);
        shard.pane = 0;
        shard.facing = FVEC3{0, 0, 1};
        shard.roll = 0.0f;
        shard.corners[0] = FVEC2{-10, -10};
        shard.corners[1] = FVEC2{10, -10};
        shard.corners[2] = FVEC2{0, 10};
        shard.position = FVEC3{0, b.floor - 5.0f, 0};
        // A positive speed is downwards. This one is so large that the shard is still faster than
        // 50 after the bounce and stays in use.
        shard.fallSpeed = 1e6f;
        // A step of no time moves nothing, so only the floor test acts on the shard.
        glass.Update(0.0f);
        ASSERT_TRUE(shard.InUse()) << b.state;
        // The corners are local to the shard and reach the world only through its matrix, which
        // has to be brought up to date after the move.
        shard.UpdateMatrix(glass);
        float lowest = 1e30f;
        for (const FVEC2& k : shard.corners) {
            FVEC3 world;
            shard.matrix.TransformPoint(FVEC3{k.x, k.y, 0}, world);
            lowest = std::fmin(lowest, world.y);
        }
        // The bounce puts the lowest corner on the floor, not the shard's position.
        EXPECT_NEAR(lowest, b.floor, 1e-3f) << b.state;
        EXPECT_LE(shard.fallSpeed, 0.0f);

        shard.position = FVEC3{0, b.floor - 5.0f, 0};
        shard.fallSpeed = 99.0f;  // at most 49.5 back up
        glass.Update(0.0f);
        EXPECT_FALSE(shard.InUse());
    }
}

TEST_F(GlassShatterTest, APaneBreaksIntoItsFanAndSplitsCoveringItsArea) {
    struct Case {
        int corners, splits;
        uint32_t ring;
        int made;
    };
    // The fan gives one shard per corner and each split adds two: 5 + 2 * 3 = 11 and 8 + 2 * 6 =
    // 20. The ring limits this. With 7 shards there is room for the fan of 5 and one split, and
    // with 3 not even for the fan.
    for (const Case& c : {Case{4, 0, 400, 4}, Case{5, 3, 400, 11}, Case{8, 6, 400, 20}, Case{5, 3, 7, 7},
                          Case{5, 3, 3, 3}}) {
        SCOPED_TRACE(std::to_string(c.corners) + " corners, " + std::to_string(c.splits) + " splits, ring " +
                     std::to_string(c.ring));
        PaneText text = Regular(c.corners);
        text.split = c.splits;
        CGlazier& glass = Glass({text}, c.ring);
        const CPane& pane = *glass.GetPane(0);
        ASSERT_EQ(glass.ShatterPane(0, 1, nullptr), c.made);
        const std::vector<CShard*> shards = ShardsOf(glass, 0);
        ASSERT_EQ(static_cast<int>(shards.size()), c.made);
        // With fewer shards than corners part of the fan is missing, so the areas cannot add up to
        // the pane's.
        if (c.made < c.corners) continue;
        // A regular polygon is n triangles of area r * r * sin(2 pi / n) / 2. For four corners
        // that is 0.5 * 4 * 10000 * 1 = 20000.
        const float polygonArea = 0.5f * static_cast<float>(c.corners) * 100.0f * 100.0f *
                                  std::sin(6.2831853f / static_cast<float>(c.corners));
        float total = 0.0f;
        for (CShard* shard : shards) {
            total += Area(shard->corners);
            // Every corner lies back in the pane's plane, inside its circle.
            shard->UpdateMatrix(glass);
            for (const FVEC2& k : shard->corners) {
                FVEC3 world;
                shard->matrix.TransformPoint(FVEC3{k.x, k.y, 0}, world);
                EXPECT_NEAR(pane.polygon.plane.Distance(world), 0.0f, 1e-2f);
                EXPECT_LE(Vec3Length(Vec3Sub(world, FVEC3{0, 200, 0})), 100.01f);
            }
            EXPECT_EQ(shard->prism[0].colour, pane.colour.ToARGB());
        }
        // Splitting divides a shard without losing or doubling any of it, so the sum is the same
        // however many splits there were. The tolerance grows with the area because the error of
        // the floats does.
        EXPECT_NEAR(total, polygonArea, polygonArea * 1e-4f);
    }

    // A ring with every shard taken: the pane only changes its state.
    CGlazier& full = Glass({Regular(4), Regular(4)}, 4);
    ASSERT_EQ(full.ShatterPane(0, 1, nullptr), 4);
    // Zero means that the pane broke but no shard was free. It differs from the -1 that a bad pane
    // index gives.
    EXPECT_EQ(full.ShatterPane(1, -1, nullptr), 0);
    EXPECT_EQ(full.GetPane(1)->flags & 0x3u, 2u);
}

TEST_F(GlassShatterTest, TimedShardsVanishTogetherAfterOneSecondWithoutBouncing) {
    PaneText text = Regular(5);
    text.flags = PANEF_TIMED;
    text.floorFront = 10000.0f;  // far above: an untimed shard would bounce at once
    CGlazier& glass = Glass({text});
    ASSERT_EQ(glass.ShatterPane(0, 1, nullptr), 5);
    // For a timed pane floorBehind no longer holds the -10000 that was read from the text. After
    // the break it is the 1 second its shards have to live.
    EXPECT_FLOAT_EQ(glass.GetPane(0)->floorBehind, 1.0f);
    // Nine steps make 0.9 seconds, just short of the limit. The step of 0.15 then passes it at
    // 1.05, and all five shards go in the same update.
    for (int i = 0; i < 9; ++i) glass.Update(0.1f);
    EXPECT_EQ(glass.CountShardsInUse(), 5);
    glass.Update(0.15f);
    EXPECT_EQ(glass.CountShardsInUse(), 0);
}

TEST_F(GlassShatterTest, PanesNearAPointBreakTowardsItsSide) {
    Finish();
    CGlazier& glass = Glass({Window(-300), Window(-600), Window(-900)});
    const FVEC3 normal = glass.GetPane(0)->polygon.plane.normal;
    ASSERT_NEAR(std::fabs(normal.x), 1.0f, 1e-5f);
    // A negative radius reaches no pane, not even one nearer than its absolute value.
    EXPECT_EQ(glass.ShatterPanesNear(FVEC3{-450, 300, 0}, -200.0f), 0);
    // Between the first two panes, 150 from each: the third is out of reach.
    EXPECT_EQ(glass.ShatterPanesNear(FVEC3{-450, 300, 0}, 160.0f), 2);
    // A point on the side the normal points to gives state 3. The test works this out from the
    // normal it finds and does not assume the winding.
    const uint32_t expectFirst = normal.x < 0.0f ? 3u : 2u;  // the point lies on the -x side of pane 0
    EXPECT_EQ(glass.GetPane(0)->flags & 0x3u, expectFirst);
    // The second pane is wound the same way, but the point lies on its other side, so it gets the
    // opposite state.
    EXPECT_EQ(glass.GetPane(1)->flags & 0x3u, expectFirst == 3u ? 2u : 3u);
    EXPECT_EQ(glass.GetPane(2)->flags & 0x3u, 1u);
    EXPECT_EQ(glass.ShatterPanesNear(FVEC3{-450, 300, 0}, 160.0f), 0);  // broken panes stay broken
}

TEST_F(GlassShatterTest, LooseShardsAndBadRequests) {
    Finish();  // the world box reaches down to y -20
    CGlazier& glass = Glass({Regular(4)}, 6);
    // The record gives the place and the greatest drift speed of the loose shards.
    const CGlazier::SpawnRecord at{FVEC3{-500, 100, 0}, 10.0f};
    EXPECT_EQ(glass.SpawnShards(at, 0), 0);
    EXPECT_EQ(glass.SpawnShards(at, -3), 0);
    EXPECT_EQ(glass.SpawnShards(at, 4), 4);
    // Loose shards belong to the generic pane, which sits just behind the loaded ones: with one
    // pane read, its index is 1.
    for (CShard* shard : ShardsOf(glass, 1)) {
        // Corners that add up to zero put the centre of the triangle at the shard's own origin, so
        // that it turns about its middle.
        EXPECT_NEAR(shard->corners[0].x + shard->corners[1].x + shard->corners[2].x, 0.0f, 1e-3f);  // centred
        EXPECT_LE(std::fabs(shard->speed), 10.0f);
    }
    // Four of the six shards are taken, so a request for five gets the two that are left.
    EXPECT_EQ(glass.SpawnShards(at, 5), 2);  // no more than are free
    // At most 400 steps of 0.05, or 20 seconds. The bound keeps the test from hanging if a shard
    // were never freed.
    for (int step = 0; step < 400 && glass.CountShardsInUse() > 0; ++step) glass.Update(0.05f);
    EXPECT_EQ(glass.CountShardsInUse(), 0);  // freed at the world's floor

    filetest::ReportCatcher reports;
    // Below the range, the generic pane's index, and far above the range. None of them may change
    // a pane or take a shard.
    for (int bad : {-1, 1, 99}) EXPECT_EQ(glass.ShatterPane(bad, 1, nullptr), -1);
    EXPECT_TRUE(reports.Contains("does not exist"));
    EXPECT_EQ(glass.GetPane(1)->flags, PANEF_INTACT);  // the generic pane is no target
    EXPECT_EQ(glass.GetPane(0)->flags & 0x3u, 1u);
}

TEST_F(GlassShatterTest, TheShardPrism) {
    // A right triangle with legs of 10 and a thickness of 2 makes the positions and normals easy
    // to work out by hand.
    CShard shard;
    shard.corners[0] = FVEC2{0, 0};
    shard.corners[1] = FVEC2{10, 0};
    shard.corners[2] = FVEC2{0, 10};
    shard.FillPrism(2.0f, 0xAABBCCDDu);
    // The long side runs from (10, 0) to (0, 10), and its outward normal has two equal parts of
    // this size.
    const float r = std::sqrt(0.5f);
    // The 18 vertices are three for the face at z = 0, three for the face at the thickness, and
    // four for each of the three sides. Corners are repeated because every face needs its own
    // normal at them. The samples take in all five faces.
    const struct {
        int vertex;
        FVEC3 position, normal;
    } expected[] = {
        {0, {0, 0, 0}, {0, 0, -1}},  {2, {0, 10, 0}, {0, 0, -1}}, {3, {0, 10, 2}, {0, 0, 1}},
        {5, {0, 0, 2}, {0, 0, 1}},   {6, {0, 10, 0}, {r, r, 0}},  {8, {10, 0, 2}, {r, r, 0}},
        {10, {0, 10, 2}, {-1, 0, 0}}, {12, {0, 0, 0}, {-1, 0, 0}}, {14, {0, 0, 0}, {0, -1, 0}},
        {16, {10, 0, 2}, {0, -1, 0}},
    };
    for (const auto& e : expected) {
        const MeshVertex& v = shard.prism[e.vertex];
        EXPECT_NEAR(Vec3Length(Vec3Sub(v.position, e.position)), 0.0f, 1e-5f) << e.vertex;
        EXPECT_NEAR(Vec3Length(Vec3Sub(v.normal, e.normal)), 0.0f, 1e-5f) << e.vertex;
    }
    for (const MeshVertex& v : shard.prism) EXPECT_EQ(v.colour, 0xAABBCCDDu);
    // One triangle for each end face and then two for each side, eight in all. The order of the
    // three indices decides which way a triangle faces, so the list is compared exactly.
    const std::vector<uint16_t> indices(CShard::kPrismIndexList, CShard::kPrismIndexList + CShard::kPrismIndices);
    EXPECT_EQ(indices, (std::vector<uint16_t>{2, 1, 0, 5, 4, 3, 8, 7, 6, 9, 8, 6, 12, 11, 10, 13, 12, 10, 16, 15, 14,
                                              17, 16, 14}));
}

TEST_F(GlassShatterTest, ShardMeshesAreRewrittenAndDrawnWhileTheEntryHeapLasts) {
    CGlazier& glass = Glass({Regular(5)}, 8);
    // Each slot of the ring has its mesh from the start, before any shard is in use. Later breaks
    // rewrite the vertices and keep the 18 vertices and 24 indices.
    for (uint32_t i = 0; i < 8; ++i) {
        const CVertexBuffer* mesh = glass.GetShard(static_cast<int>(i))->mesh;
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertexCount, 18u);  // the placeholders are not welded together
        EXPECT_EQ(mesh->ListIndices().size(), 24u);
    }
    ASSERT_EQ(glass.ShatterPane(0, 1, nullptr), 5);
    // The meshes are looked at after an update has run on the new shards, when their vertices must
    // agree with the prisms.
    glass.Update(0.01f);
    for (CShard* shard : ShardsOf(glass, 0)) {
        // Reads the vertices the mesh holds now. Each Lock is matched by the Unlock at the end of
        // the loop body.
        const MeshVertex* vertices = shard->mesh->Lock();
        ASSERT_NE(vertices, nullptr);
        for (int v = 0; v < CShard::kPrismVertices; ++v) {
            EXPECT_NEAR(Vec3Length(Vec3Sub(vertices[v].position, shard->prism[v].position)), 0.0f, 1e-6f);
        }
        EXPECT_EQ(vertices[0].colour, glass.GetPane(0)->colour.ToARGB());
        shard->mesh->Unlock();
    }

    COrderTable table(100, nullptr, nullptr, nullptr);
    ASSERT_EQ(table.AllocBuckets(nullptr), 1);
    struct Case {
        uint32_t heapEntries;
        bool all;
    };
    // The large heap takes all five shards. Eight entries run out on the way, so some shards are
    // queued and the rest are left out without an error.
    for (const Case& c : {Case{COrderTableHeap::kWorldEntries, true}, Case{8, false}}) {
        COrderTableHeap heap(c.heapEntries);
        ASSERT_EQ(heap.AllocPool(nullptr), 1);
        // Render finds the heap and the table through the context, so both must be in place before
        // the call.
        context_->orderHeap = &heap;
        context_->orderTable = &table;
        table.Clear();
        const int queued = glass.Render();
        int meshes = 0;
        // The walk includes the bucket whose index is the count itself, so an entry put there is
        // not missed.
        for (uint32_t b = 0; b <= table.GetBucketCount(); ++b) {
            for (OrderEntry* e = table.GetBucketHead(b); e != nullptr; e = e->next) {
                // Entries of other kinds may lie in the same buckets, and the cast below holds
                // only for mesh entries.
                if (e->kind != ORDER_MESH) continue;
                const MeshEntry* mesh = static_cast<const MeshEntry*>(e);
                ++meshes;
                EXPECT_EQ(mesh->lights.count, 1);
                EXPECT_EQ(mesh->effect.kind, 7u);
                EXPECT_EQ(mesh->materialContext, nullptr);
            }
        }
        // The return value counts what really went into the table, not the shards in use.
        EXPECT_EQ(meshes, queued);
        if (c.all) {
            EXPECT_EQ(queued, 5);
        } else {
            EXPECT_GT(queued, 0);
            EXPECT_LT(queued, 5);
        }
        // The heap is local to this loop body, so the context must not keep its address beyond it.
        context_->orderHeap = nullptr;
        context_->orderTable = nullptr;
    }
}

// The pane's own mesh: the front face along the plane normal, the back face a thickness behind
// it facing the other way, fanned from the first corner of each face.
TEST_F(GlassShatterTest, AnIntactPaneIsDrawnAsItsTwoFacedMeshUntilItBreaks) {
    // Four corners give eight vertices: 0 to 3 are the front face and 4 to 7 the back face, in the
    // same order of corners.
    CGlazier& glass = Glass({Window(100.0f)}, 8);
    const CPane& pane = *glass.GetPane(0);
    ASSERT_NE(pane.mesh, nullptr);
    EXPECT_EQ(glass.GetPane(glass.GetPaneCount())->mesh, nullptr) << "the generic pane has no mesh";
    const CVertexBuffer& mesh = *pane.mesh;
    EXPECT_EQ(mesh.flags, CVertexBuffer::FLAG_ORDER_TABLE);
    ASSERT_EQ(mesh.vertexCount, 8u);
    // Both faces are fans from their first corner. The back one swaps the last two indices of each
    // triangle, 4 6 5 where the front has 0 1 2, so that it faces the other way.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    EXPECT_EQ(mesh.ListIndices(), indices);
    const FVEC3 normal = pane.polygon.plane.normal;
    EXPECT_NEAR(std::fabs(normal.x), 1.0f, 1e-5f);
    // Lock cannot be called on a const mesh. The cast is only there for reading, and nothing is
    // written through it.
    const MeshVertex* vertices = const_cast<CVertexBuffer&>(mesh).Lock();
    ASSERT_NE(vertices, nullptr);
    for (uint32_t i = 0; i < 4; ++i) {
        const FVEC3& corner = pane.polygon.vertices[i];
        EXPECT_NEAR(Vec3Length(Vec3Sub(vertices[i].position, corner)), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(Vec3Dot(vertices[i].normal, normal), 1.0f, 1e-5f) << i;
        // Thickness 2 against the normal.
        const FVEC3 back{100.0f - 2.0f * normal.x, corner.y, corner.z};
        EXPECT_NEAR(Vec3Length(Vec3Sub(vertices[4 + i].position, back)), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(Vec3Dot(vertices[4 + i].normal, normal), -1.0f, 1e-5f) << i;
        EXPECT_EQ(vertices[i].colour, pane.colour.ToARGB());
        EXPECT_EQ(vertices[4 + i].colour, pane.colour.ToARGB());
    }
    const_cast<CVertexBuffer&>(mesh).Unlock();

    COrderTable table(100, nullptr, nullptr, nullptr);
    COrderTableHeap heap(COrderTableHeap::kWorldEntries);
    ASSERT_EQ(table.AllocBuckets(nullptr), 1);
    ASSERT_EQ(heap.AllocPool(nullptr), 1);
    context_->orderHeap = &heap;
    context_->orderTable = &table;
    // Collects the meshes that are in the table at the time of the call. It holds the table by
    // reference, so the same function serves before and after the break.
    auto queuedMeshes = [&table]() {
        std::vector<const CVertexBuffer*> meshes;
        for (uint32_t b = 0; b <= table.GetBucketCount(); ++b) {
            for (OrderEntry* e = table.GetBucketHead(b); e != nullptr; e = e->next) {
                if (e->kind == ORDER_MESH) meshes.push_back(static_cast<const MeshEntry*>(e)->vertexBuffer);
            }
        }
        return meshes;
    };
    EXPECT_EQ(glass.Render(), 1);
    EXPECT_EQ(queuedMeshes(), std::vector<const CVertexBuffer*>{&mesh});

    // The entries of the first drawing are dropped from the table before the heap that holds them
    // starts again. Otherwise the intact pane's entry would still be found below.
    table.Clear();
    heap.Reset();
    ASSERT_GT(glass.ShatterPane(0, 1, nullptr), 0);
    const int shards = glass.CountShardsInUse();
    // One entry per shard and none for the pane, so the count equals the shards in use.
    EXPECT_EQ(glass.Render(), shards) << "a broken pane is drawn as its shards only";
    for (const CVertexBuffer* queued : queuedMeshes()) EXPECT_NE(queued, &mesh);
    context_->orderHeap = nullptr;
    context_->orderTable = nullptr;
}

// The world pass of a viewport queues the glass before it walks the zones, with or without a
// camera to walk them with.
TEST_F(GlassShatterTest, FindingTheVisibleZonesQueuesTheGlass) {
    Glass({Window(100.0f), Regular(5)}, 8);
    COrderTable table(100, nullptr, nullptr, nullptr);
    COrderTableHeap heap(COrderTableHeap::kWorldEntries);
    ASSERT_EQ(table.AllocBuckets(nullptr), 1);
    ASSERT_EQ(heap.AllocPool(nullptr), 1);
    context_->orderHeap = &heap;
    context_->orderTable = &table;
    // The counters are global, so what earlier drawing left in them is cleared first.
    g_WorldRenderStats = WorldRenderStats{};
    env_->FindVisibleZones();
    // Neither pane is broken, so each is queued once as its own mesh. The walk over the table then
    // has to find the same two entries.
    EXPECT_EQ(g_WorldRenderStats.glassQueued, 2u);
    int meshes = 0;
    for (uint32_t b = 0; b <= table.GetBucketCount(); ++b) {
        for (OrderEntry* e = table.GetBucketHead(b); e != nullptr; e = e->next) meshes += e->kind == ORDER_MESH ? 1 : 0;
    }
    EXPECT_EQ(meshes, 2);
    context_->orderHeap = nullptr;
    context_->orderTable = nullptr;
}

TEST_F(GlassShatterTest, RaysSeeIntactPanesOnly) {
    Finish();
    CGlazier& glass = Glass({Window(-300)});
    const FVEC3 normal = glass.GetPane(0)->polygon.plane.normal;
    // Both starts are 200 from the pane along its normal. A ray from one to the other is 400 long
    // and meets the glass at the fraction 0.5, whichever way the normal points.
    const FVEC3 frontStart{-300 + 200 * normal.x, 300, 0};
    const FVEC3 backStart{-300 - 200 * normal.x, 300, 0};
    struct Case {
        FVEC3 start, end;
        uint32_t flags;
        int hit;
        uint32_t front;
        float fraction;
    };
    // The front flag is set only for a ray that comes from the side of the normal. Each of the
    // three query flags alone is enough to leave the glass out. A start on the plane counts as a
    // hit at once, from behind, even when the ray has no length.
    const Case cases[] = {
        {frontStart, backStart, 0, 1, HITF_GLASSFRONT, 0.5f},
        {backStart, frontStart, 0, 1, 0, 0.5f},
        {frontStart, backStart, QUERYF_SKIPFLAGGED, 0, 0, 0},
        {frontStart, backStart, QUERYF_BOXSTART, 0, 0, 0},
        {frontStart, backStart, QUERYF_NOGLASS, 0, 0, 0},
        {FVEC3{-300, 300, 0}, backStart, 0, 1, 0, 0.0f},          // starts on the plane
        {FVEC3{-300, 300, 0}, FVEC3{-300, 300, 0}, 0, 1, 0, 0.0f},  // no length at all
        {FVEC3{-200, 500, 0}, FVEC3{-400, 500, 0}, 0, 0, 0, 0},  // past the pane's top
        {frontStart, FVEC3{-300 + 100 * normal.x, 300, 0}, 0, 0, 0, 0},  // stops short
    };
    for (const Case& c : cases) {
        _HITINFO result;
        // The distance is a fraction of the ray, so this start value is farther than any pane
        // could be.
        result.distance = 1e14f;
        EXPECT_EQ(env_->CastRayGlass(c.start, c.end, result, c.flags), c.hit) << c.flags << " " << c.start.x;
        if (c.hit == 0) continue;
        // The mask lets the front flag through as well, so a hit from behind fails here if that
        // flag is set by mistake.
        EXPECT_EQ(result.flags & 0x1c800u, 0xc800u | c.front);
        EXPECT_EQ(result.glassPane, 0);
        EXPECT_NEAR(result.distance, c.fraction, 1e-5f);
        EXPECT_NEAR(result.glassPoint.x, -300.0f, 1e-3f);
    }

    // A zoned cast ends at the pane ahead of the wall above the doorway behind it: the record is
    // the pane's alone, the wall's instance, polygon and point gone, as the whole-list cast's.
    _HITINFO hit;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-500, 300, 0}, FVEC3{-10, 300, 0}, hit, QUERYF_ZONED, nullptr),
              1);
    // The side depends on the pane's normal, so the front flag is taken from the result itself.
    // Every other bit must match, which shows that nothing of the wall is left in the flags.
    EXPECT_EQ(hit.flags, HITF_ZONED | HITF_GLASSPANE | HITF_GLASSPOINT | (hit.flags & HITF_GLASSFRONT));
    EXPECT_NEAR(hit.glassPoint.x, -300.0f, 1e-3f);
    // The ray runs 490 units from x -500 to -10 and meets the pane after 200, at about 0.408.
    EXPECT_NEAR(hit.distance, 200.0f / 490.0f, 1e-4f);
    EXPECT_EQ(hit.instance, nullptr);
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_FALSE(hit.triangle);
    _HITINFO listed;
    // The cast over the whole list of instances has to agree with the zoned one in flags, instance
    // and distance.
    ASSERT_EQ(env_->CastRayAllInstances(FVEC3{-500, 300, 0}, FVEC3{-10, 300, 0}, listed, 0), 1);
    EXPECT_EQ(listed.flags, hit.flags);
    EXPECT_EQ(listed.instance, nullptr);
    EXPECT_FLOAT_EQ(listed.distance, hit.distance);
    // Through CastRay the pane's hit is a hit (0) whose record has no hit point to give.
    env_->SetZoneMode(1);
    env_->SetViewInstance(rooms_.roomA);
    _HITINFO* shared = nullptr;
    // The sevens are a marker: if x is still 7 after the cast, no point was written.
    FVEC3 point{7, 7, 7};
    // CastRay answers 0 for a hit, unlike the casts above, which answer 1.
    ASSERT_EQ(env_->CastRay(rooms_.roomA, FVEC3{-500, 300, 0}, FVEC3{-10, 300, 0}, 0, &point, &shared, nullptr), 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->instance, nullptr);
    EXPECT_EQ(point.x, 7.0f);

    // A broken pane lets the ray through to the wall.
    glass.ShatterPane(0, 1, nullptr);
    _HITINFO after;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-500, 300, 0}, FVEC3{-10, 300, 0}, after, QUERYF_ZONED, nullptr),
              1);
    // The same ray as before now has an instance and no pane in its record, so only the state of
    // the pane made the difference.
    EXPECT_EQ(after.flags & HITF_GLASSPANE, 0u);
    EXPECT_NE(after.instance, nullptr);
}

TEST_F(GlassShatterTest, AnAttachedPaneIsTestedInItsInstanceAndAnswersInTheWorld) {
    Finish();
    CGlazier& glass = Glass({Window(-300)});
    CEnvInstance* carrier = env_->CreateInstance("carrier", nullptr, nullptr, FVEC3{0, 0, 500}, FVEC3{}, 0, 0);
    // The matrix has to take in the carrier's position before a ray can be brought into its space.
    carrier->UpdateMatrix(nullptr);
    CPane& pane = *glass.GetPane(0);
    // The pane's corners are now read as local to the carrier. The window at z -50 to 50 therefore
    // stands at z 450 to 550 in the world.
    pane.flags |= PANEF_ATTACHED;
    pane.attached = carrier;
    _HITINFO result;
    result.distance = 1e14f;
    // At world z 500 the ray passes through local z 0, the middle of the window.
    ASSERT_EQ(env_->CastRayGlass(FVEC3{-100, 300, 500}, FVEC3{-500, 300, 500}, result, 0), 1);
    EXPECT_NEAR(result.glassPoint.x, -300.0f, 1e-3f);
    EXPECT_NEAR(result.glassPoint.z, 500.0f, 1e-3f);  // back in the world
    _HITINFO miss;
    miss.distance = 1e14f;
    // This ray would meet the corners as they are stored, but in the carrier's space it runs at z
    // -500 and passes the pane by.
    EXPECT_EQ(env_->CastRayGlass(FVEC3{-100, 300, 0}, FVEC3{-500, 300, 0}, miss, 0), 0);

    // Shattered at a world point, the shards are placed around it in the instance's space.
    const FVEC3 point{-300, 300, 520};
    ASSERT_EQ(glass.ShatterPane(0, 1, &point), 4);
    for (CShard* shard : ShardsOf(glass, 0)) {
        // Shard positions stay in the carrier's space. The world point at z 520 is z 20 there, and
        // the pane reaches to 50 on either side.
        EXPECT_NEAR(shard->position.x, -300.0f, 1e-2f);
        EXPECT_LT(std::fabs(shard->position.z), 60.0f);
        shard->UpdateMatrix(glass);
        FVEC3 world;
        shard->matrix.GetTranslation(world);
        // The matrix adds the carrier's 500 again, so what is drawn is back in the world.
        EXPECT_NEAR(world.z, shard->position.z + 500.0f, 1e-2f);
    }
}

TEST_F(GlassShatterTest, ABlastRunShattersTheWindowDamagesCratesOneAFrameAndRepeatsWithItsSeed) {
    auto surfaces = std::make_unique<CSurfaceManager>();
    for (int i = 1; i <= 3; ++i) {
        _SURFACEPROP s;
        if (i == 3) {
            s.flags = 0x40;  // burnable
            s.words[0] = 0xFF604020u;
        }
        surfaces->Add(s);
    }
    // The surface manager is global. The old one is kept here and put back at the end, because the
    // one made above is destroyed with the test.
    CSurfaceManager* savedSurfaces = GetSurfaceManager();
    SetSurfaceManager(surfaces.get());
    std::vector<CEnvInstance*> crates;
    for (int i = 0; i < 3; ++i) {
        // The crates stand at x -450, -370 and -290. Each is 60 wide, which leaves gaps of 20.
        const float x = -450.0f + 80.0f * static_cast<float>(i);
        CEnvInstance* crate = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, ("crate" + std::to_string(i)).c_str(),
                                                   FVEC3{x - 30, 0, 100}, FVEC3{x + 30, 60, 160});
        crate->MakeDamagable();
        // Far more health than a blast of 50 can take away, so all three crates are still there
        // for the second run.
        crate->damage->health = 1e6f;
        crate->damage->blastRadius = -1.0f;
        crates.push_back(crate);
    }
    Finish();
    PaneText window = Window(-300);
    // The window is lowered to y 50 to 150, near the height of the blast at 40.
    window.vertices = {{-300, 50, -50}, {-300, 150, -50}, {-300, 150, 50}, {-300, 50, 50}};
    Glass({window});
    blastrun::Options options;
    options.position = FVEC3{-380, 40, 60};
    options.radius = 400.0f;
    options.damage = 50.0f;
    options.seconds = 0.5f;
    options.seed = 7;
    const std::string first = blastrun::Run(*env_, rooms_.roomA, options);
    ASSERT_FALSE(first.empty());
    int panes = 0, instances = 0, particles = 0, projectiles = 0, frames = 0;
    std::istringstream lines(first);
    std::string line;
    while (std::getline(lines, line)) {
        int frame = 0, shards = 0;
        unsigned pane = 0, instance = 0, particle = 0, projectile = 0, noise = 0;
        float spread = 0.0f;
        // All eight values must be read from each line, so a change in the printed format fails
        // here and does not pass as zeros in the sums.
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d spread %f instances %u panes %u shards %d particles %u projectiles %u noise %u",
                              &frame, &spread, &instance, &pane, &shards, &particle, &projectile, &noise),
                  8)
            << line;
        EXPECT_LE(instance, 1u) << line;  // one instance a frame at most
        panes += static_cast<int>(pane);
        instances += static_cast<int>(instance);
        particles += static_cast<int>(particle);
        projectiles += static_cast<int>(projectile);
        ++frames;
    }
    // Half a second printed as ten frames makes a frame 0.05 seconds.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(panes, 1);
    // Every crate is hit once. With at most one instance a frame, the three hits are spread over
    // three frames.
    EXPECT_EQ(instances, 3);
    EXPECT_GT(particles, 0);
    EXPECT_GT(projectiles, 0);
    const CPane& pane = *env_->GetGlassManager()->GetPane(0);
    EXPECT_EQ(pane.flags & 0x3u, pane.polygon.plane.normal.x < 0.0f ? 3u : 2u);  // the blast is on the -x side

    // The same seed on the same (restored) world prints the same frames.
    env_->GetGlassManager()->ResetPanes();
    // Clears what the first run left in the crates, so that its blast does not count as one they
    // have already had. The window is then read anew, since it was broken.
    for (CEnvInstance* crate : crates) crate->lastBlast = -1;
    Glass({window});
    // The whole text is compared, so the spread, the particles and the projectiles must repeat as
    // well as the hits.
    EXPECT_EQ(blastrun::Run(*env_, rooms_.roomA, options), first);
    SetSurfaceManager(savedSurfaces);
}

}  // namespace glassshattertest
