// Collision queries on a hand-built cube tree (sphere, sweep and segment queries with their
// edge cases), single-polygon tests, sphere and box sweeps, and vertex welding. The tree block
// is written from the tree format's node and polygon tables.
#include <gtest/gtest.h>

#include "EvoWriter.h"
#include "FileTestSupport.h"

#include "Core/Collision.h"
#include "Core/MemTrack.h"
#include "Core/VertexWeld.h"
#include "render/SurfaceManager.h"
#include "render/WorldTree.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using evo::TreeNode;
using evo::TreePolygon;

constexpr float kHalf = 100.0f;
// Surface 1 carries the derived collision bit 0x4, which the masked queries ignore, and in its
// first word the effect flags a round's mark, footprints and blood (0x20, 0x10, 0x800), which share
// bit values with query flags and must never make a query pass it.
constexpr uint16_t kMaskedSurface = 1;
constexpr uint32_t kMaskFlag = 0x4;
constexpr uint32_t kEffectFlags = 0x830;

// A cube of side 200 about the origin as a chain of six nodes: each node's plane is one face
// (normal outwards), its same-facing list holds that face, and its back child is the next face.
// The +x face uses surface `plusXSurface`.
std::vector<TreeNode> CubeNodes(uint16_t plusXSurface = 0)
{
    struct Face {
        FVEC3 n;
        std::vector<FVEC3> corners;
    };
    const float h = kHalf;
    const std::vector<Face> faces = {
        {{1, 0, 0}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}},
        {{-1, 0, 0}, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}},
        {{0, 1, 0}, {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}}},
        {{0, -1, 0}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}},
        {{0, 0, 1}, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}},
        {{0, 0, -1}, {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}}},
    };
    std::vector<TreeNode> nodes;
    for (size_t i = 0; i < faces.size(); ++i) {
        TreeNode node;
        node.a = faces[i].n.x;
        node.b = faces[i].n.y;
        node.c = faces[i].n.z;
        node.d = -h;
        node.same.push_back(TreePolygon{static_cast<uint16_t>(i == 0 ? plusXSurface : 0), faces[i].corners});
        node.back = i + 1 < faces.size() ? static_cast<int>(i + 1) : -1;
        nodes.push_back(node);
    }
    return nodes;
}

class CollisionTest : public filetest::FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        MEM_OWNER("CollisionTest", "SetUp");
        surfaces_ = std::make_unique<CSurfaceManager>();
        _SURFACEPROP masked;
        masked.derivedFlags = kMaskFlag;
        masked.flags = kEffectFlags;
        surfaces_->Add(masked);
        SetSurfaceManager(surfaces_.get());
    }
    void TearDown() override
    {
        SetSurfaceManager(nullptr);
        tree_.reset();
        surfaces_.reset();
        FileLayerTest::TearDown();
    }

    const CFBSPTree* LoadTree(const std::vector<TreeNode>& nodes)
    {
        ByteWriter w;
        evo::WriteTreeSection(w, evo::TreeBlock(nodes));
        evo::SectionFile file(w.Buffer());
        tree_.reset(ReadFBSPTree(file.handle()));
        return tree_.get();
    }

    std::unique_ptr<CSurfaceManager> surfaces_;
    std::unique_ptr<CFBSPTree> tree_;
};

std::vector<FBSPPolygon> g_touched;
void Collect(const FBSPPolygon& polygon, float, float, float, float, const BSPHERE&) { g_touched.push_back(polygon); }

std::vector<FBSPPolygon> SphereTouches(const CFBSPTree* tree, FVEC3 centre, float radius, uint32_t mask, int* hit)
{
    g_touched.clear();
    FBSPSetSphereCallback(&Collect);
    BSPHERE sphere;
    sphere.centre = centre;
    sphere.radius = radius;
    FBSPSphereQuery(tree, sphere, hit, mask);
    FBSPSetSphereCallback(nullptr);
    return g_touched;
}

TEST_F(CollisionTest, TreeReadMarksSurfacesAndCountsItsParts)
{
    const CFBSPTree* tree = LoadTree(CubeNodes(kMaskedSurface));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(surfaces_->GetSurface(kMaskedSurface)->flags & _SURFACEPROP::FLAG_USED_BY_TREE);
    EXPECT_TRUE(surfaces_->GetSurface(0)->flags & _SURFACEPROP::FLAG_USED_BY_TREE);
    FBSPTreeStats stats;
    tree->GetStats(stats);
    EXPECT_EQ(stats.nodeCount, 6u);
    EXPECT_EQ(stats.polygonCount, 6u);
    EXPECT_EQ(stats.vertexTotal, 24u);
    // Per node 32 bytes, plus its one list: (20 + 48) + 4 = 72, rounded to 80.
    EXPECT_EQ(stats.size, 6u * (32u + 80u));
}

TEST_F(CollisionTest, SingleNodeTreeAndZeroLinks)
{
    TreeNode root;
    root.b = 1.0f;
    const CFBSPTree* tree = LoadTree({root});
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Size(), 32u);
    EXPECT_FALSE(tree->Root().Front());
    EXPECT_FALSE(tree->Root().Back());
    EXPECT_FALSE(tree->Root().SameFacing());
}

TEST_F(CollisionTest, SphereQueryFindsTouchedFacesOnly)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    int hit = 0;
    auto touched = SphereTouches(tree, {105, 0, 0}, 10, 0, &hit);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(hit, 1);
    EXPECT_FLOAT_EQ(touched[0].Centre().x, kHalf);

    hit = 0;
    EXPECT_TRUE(SphereTouches(tree, {150, 0, 0}, 10, 0, &hit).empty());
    EXPECT_EQ(hit, 0);
    // In a corner the sphere straddles three faces.
    EXPECT_EQ(SphereTouches(tree, {95, 95, 95}, 10, 0, &hit).size(), 3u);
}

TEST_F(CollisionTest, SphereExactlyOnAPlaneStraddlesIt)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    int hit = 0;
    EXPECT_EQ(SphereTouches(tree, {110.0f, 0, 0}, 10.0f, 0, &hit).size(), 1u);
    EXPECT_EQ(SphereTouches(tree, {110.00005f, 0, 0}, 10.0f, 0, &hit).size(), 1u);
    EXPECT_TRUE(SphereTouches(tree, {110.01f, 0, 0}, 10.0f, 0, &hit).empty());
}

TEST_F(CollisionTest, MaskedSurfaceIsNeverReported)
{
    const CFBSPTree* tree = LoadTree(CubeNodes(kMaskedSurface));
    int hit = 0;
    EXPECT_EQ(SphereTouches(tree, {105, 0, 0}, 10, 0, &hit).size(), 1u);
    hit = 0;
    EXPECT_TRUE(SphereTouches(tree, {105, 0, 0}, 10, kMaskFlag, &hit).empty());
    EXPECT_EQ(hit, 0);

    EXPECT_TRUE(FBSPSegmentQuery(tree, {200, 0, 0}, {0, 0, 0}, 0));
    EXPECT_FALSE(FBSPSegmentQuery(tree, {200, 0, 0}, {0, 0, 0}, kMaskFlag));
    // A ray whose query flags share the effect bits (zoned casts carry 0x800) still meets it.
    EXPECT_TRUE(FBSPSegmentQuery(tree, {200, 0, 0}, {0, 0, 0}, kEffectFlags | 0x1000));

    SphereSweep sweep;
    BSPHERE start{{150, 0, 0}, 10};
    sweep.Set(start, {-100, 0, 0});
    FBSPSweepQuery(tree, sweep, kMaskFlag);
    EXPECT_EQ(sweep.hit, 0);
    // A surface number without a record is never skipped.
    EXPECT_EQ(PolygonIgnored(FBSPPolygon(), 0), 0);
}

TEST_F(CollisionTest, SegmentQueryHitsTheNearFaceWithItsPointAndT)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    const FBSPPolygon hit = FBSPSegmentQuery(tree, {200, 10, 20}, {0, 10, 20}, 0);
    ASSERT_TRUE(hit);
    const FBSPSegmentHit& result = FBSPLastSegmentHit();
    EXPECT_FLOAT_EQ(result.point.x, 100.0f);
    EXPECT_FLOAT_EQ(result.point.y, 10.0f);
    EXPECT_FLOAT_EQ(result.t, 0.5f);
    EXPECT_FLOAT_EQ(result.plane.normal.x, 1.0f);
    // Missing the cube entirely.
    EXPECT_FALSE(FBSPSegmentQuery(tree, {200, 150, 0}, {-200, 150, 0}, 0));
}

TEST_F(CollisionTest, SegmentInANodePlaneIsTestedAgainstItsPolygons)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    const FBSPPolygon hit = FBSPSegmentQuery(tree, {100.00005f, -50, 0}, {100.00005f, 50, 0}, 0);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(hit.Centre().x, kHalf);
}

TEST_F(CollisionTest, SegmentsNearAWallWithinTheMargin)
{
    // The +x face is the plane x = 100; the margin of the node planes is 0.0001.
    struct Case {
        const char* what;
        FVEC3 start, end;
        uint32_t mask;
        bool hit;
        float t;
        float x;
    };
    const Case cases[] = {
        {"stops just short", {101, 10, 20}, {100.00009f, 10, 20}, 0, false, 0, 0},
        {"stops just short, both lists", {101, 10, 20}, {100.00009f, 10, 20}, kSegmentBothListsBit, false, 0, 0},
        {"stops short beyond the margin", {101, 10, 20}, {100.0002f, 10, 20}, 0, false, 0, 0},
        {"ends just through", {101, 10, 20}, {99.99991f, 10, 20}, 0, true, 0.99991f, 100},
        {"starts just off the wall", {100.00009f, 10, 20}, {90, 10, 20}, 0, true, 0.000009f, 100},
        {"crosses", {101, 10, 20}, {99, 10, 20}, 0, true, 0.5f, 100},
        {"lies in the plane", {100.00005f, -50, 0}, {100.00005f, 50, 0}, 0, true, 0, 100.00005f},
        {"lies in the plane, both lists", {100.00005f, -50, 0}, {100.00005f, 50, 0}, kSegmentBothListsBit,
         true, 0, 100.00005f},
        {"lies in the plane beside the face", {100.00005f, 150, 0}, {100.00005f, 160, 0}, 0, false, 0, 0},
    };
    const CFBSPTree* tree = LoadTree(CubeNodes());
    for (const Case& c : cases) {
        const FBSPPolygon hit = FBSPSegmentQuery(tree, c.start, c.end, c.mask);
        ASSERT_EQ(static_cast<bool>(hit), c.hit) << c.what;
        if (!c.hit) continue;
        const FBSPSegmentHit& result = FBSPLastSegmentHit();
        EXPECT_FLOAT_EQ(hit.Centre().x, kHalf) << c.what;
        EXPECT_NEAR(result.t, c.t, 2e-5f) << c.what;
        EXPECT_NEAR(result.point.x, c.x, 2e-5f) << c.what;
        EXPECT_FLOAT_EQ(result.point.y, c.start.y + (c.end.y - c.start.y) * result.t) << c.what;
    }
}

TEST_F(CollisionTest, SegmentFromInsideNeedsTheBothListsBit)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    // Leaving through the +x face meets it from behind: only the both-lists mode tests it.
    EXPECT_FALSE(FBSPSegmentQuery(tree, {0, 0, 0}, {200, 0, 0}, 0));
    const FBSPPolygon hit = FBSPSegmentQuery(tree, {0, 0, 0}, {200, 0, 0}, kSegmentBothListsBit);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(FBSPLastSegmentHit().point.x, 100.0f);
}

// A terrain's tree is one plane with thousands of polygons in one list; the queries pass over
// runs of such a list that the sphere or the segment's crossing point cannot reach. Their
// answers must stay those of the list walked polygon by polygon.
TEST_F(CollisionTest, LongListsAnswerAsTheirPolygonsWalkedOneByOne)
{
    // Three levels of 12 x 12 squares of side 50: the ground (y 0, the root), a ceiling (y 300,
    // its front child) and a floor (y -300, its back child). Ground square 40 is masked; ground
    // square 3 gets a bound value that reaches anywhere, so every sphere's pre-test keeps it.
    constexpr int kSide = 12;
    constexpr float kCell = 50.0f;
    const float levels[3] = {0.0f, 300.0f, -300.0f};
    std::vector<TreeNode> nodes(3);
    for (int n = 0; n < 3; ++n) {
        nodes[n].b = 1.0f;
        nodes[n].d = -levels[n];
        for (int i = 0; i < kSide * kSide; ++i) {
            const float x0 = kCell * static_cast<float>(i % kSide), z0 = kCell * static_cast<float>(i / kSide);
            const float x1 = x0 + kCell, z1 = z0 + kCell, y = levels[n];
            nodes[n].same.push_back(TreePolygon{static_cast<uint16_t>(n == 0 && i == 40 ? kMaskedSurface : 0),
                                                {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}}});
        }
    }
    nodes[0].front = 1;
    nodes[0].back = 2;
    std::vector<uint8_t> block = evo::TreeBlock(nodes);
    const float reachAll = 1e8f;
    std::memcpy(block.data() + 3 * 32 + 3 * 68 + 16, &reachAll, 4);
    ByteWriter w;
    evo::WriteTreeSection(w, block);
    evo::SectionFile file(w.Buffer());
    tree_.reset(ReadFBSPTree(file.handle()));
    const CFBSPTree* tree = tree_.get();
    ASSERT_NE(tree, nullptr);
    std::vector<FBSPPolygon> lists[3];
    for (int n = 0; n < 3; ++n) {
        const FBSPNode node = n == 0 ? tree->Root() : (n == 1 ? tree->Root().Front() : tree->Root().Back());
        for (FBSPPolygon p = node.SameFacing(); p; p = NextPolygon(p)) lists[n].push_back(p);
        ASSERT_EQ(lists[n].size(), static_cast<size_t>(kSide * kSide));
    }

    struct SphereCase {
        FVEC3 centre;
        float radius;
    };
    const SphereCase spheres[] = {
        {{25, 0, 25}, 10},     {{310, 0, 290}, 60},    {{900, 0, 900}, 20},   {{300, 0, 300}, 1000},
        {{610, 0, -5}, 15},    {{300, 300, 300}, 40},  {{125, -300, 475}, 40}, {{400, 0, 50}, 0},
    };
    for (const SphereCase& c : spheres) {
        for (const uint32_t mask : {0u, kMaskFlag}) {
            // The planes the sphere reaches, in the order the tree is walked, each list's
            // polygons whose pre-test passes and whose surface is not masked.
            std::vector<FBSPPolygon> expected;
            for (int n = 0; n < 3; ++n) {
                if (std::fabs(c.centre.y - levels[n]) > c.radius) continue;
                for (const FBSPPolygon& p : lists[n]) {
                    const float d2 = Vec3LengthSq(Vec3Sub(c.centre, p.Centre()));
                    if (c.radius * c.radius + p.Bound() + 0.0001f >= d2 && !PolygonIgnored(p, mask)) expected.push_back(p);
                }
            }
            int hit = 0;
            EXPECT_EQ(SphereTouches(tree, c.centre, c.radius, mask, &hit), expected)
                << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.radius << " mask " << mask;
            EXPECT_EQ(hit, expected.empty() ? 0 : 1);
        }
    }

    // Straight down from above a level: the first polygon, level by level from the top, that
    // holds the point below the start (shared edges and corners, run boundaries, the grid's far
    // edge, outside, the masked square).
    const float points[][2] = {{25, 25},   {100, 100}, {400, 37.5f}, {600, 600}, {612, 300},
                               {225, 175}, {200, 175}, {250, 150},   {0, 0},     {599.99f, 0}};
    for (const auto& xz : points) {
        for (const float startY : {350.0f, 150.0f, -150.0f}) {
            for (const uint32_t mask : {0u, kMaskFlag}) {
                FBSPPolygon expected;
                for (const int n : {1, 0, 2}) {
                    if (levels[n] > startY || expected) continue;
                    const FVEC3 at{xz[0], levels[n], xz[1]};
                    for (const FBSPPolygon& p : lists[n]) {
                        if (PointInPolygon(FVEC3{0, 1, 0}, at, p) && !PolygonIgnored(p, mask)) {
                            expected = p;
                            break;
                        }
                    }
                }
                const FBSPPolygon hit = FBSPSegmentQuery(tree, {xz[0], startY, xz[1]}, {xz[0], -350, xz[1]}, mask);
                EXPECT_EQ(hit, expected) << xz[0] << " " << xz[1] << " from " << startY << " mask " << mask;
            }
        }
    }
}

// A terrain of 16 x 16 tiles of side 50, each at its own height and slope (some steep enough that
// their normal leans on x or z more than on y), each tile its own leaf under vertical split
// planes: big enough for the tree's x-z grid, which narrows the segment query to the nodes under
// it. Drops and short slanted segments, across the tiles, just either side of their borders and
// off the terrain, must hit what testing every tile finds first along the segment.
std::vector<TreeNode> TerrainNodes()
{
    constexpr int kSide = 16;
    constexpr float kTile = 50.0f;
    std::vector<TreeNode> nodes;
    auto build = [&](auto& self, int x0, int x1, int z0, int z1) -> int {
        const int at = static_cast<int>(nodes.size());
        nodes.emplace_back();
        if (x1 - x0 == 1 && z1 - z0 == 1) {
            const float cx = kTile * (static_cast<float>(x0) + 0.5f), cz = kTile * (static_cast<float>(z0) + 0.5f);
            const float base = 10.0f * static_cast<float>((x0 * 7 + z0 * 13) % 37);
            const float sx = (x0 + z0) % 5 == 0 ? 3.0f : 0.1f * static_cast<float>(x0 % 3 - 1);
            const float sz = (x0 * z0) % 7 == 3 ? -2.5f : 0.1f * static_cast<float>(z0 % 3 - 1);
            const FVEC3 n = Vec3Normalize(FVEC3{-sx, 1.0f, -sz});
            nodes[at].a = n.x;
            nodes[at].b = n.y;
            nodes[at].c = n.z;
            nodes[at].d = -Vec3Dot(n, FVEC3{cx, base, cz});
            std::vector<FVEC3> corners;
            for (const auto& [dx, dz] : {std::pair{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}) {
                const float x = cx + 0.5f * kTile * static_cast<float>(dx), z = cz + 0.5f * kTile * static_cast<float>(dz);
                corners.push_back(FVEC3{x, base + sx * (x - cx) + sz * (z - cz), z});
            }
            nodes[at].same.push_back(TreePolygon{0, corners});
            return at;
        }
        // Split on x or z at the middle tile: the front side is the higher coordinates.
        const bool onX = x1 - x0 >= z1 - z0;
        const int mid = onX ? (x0 + x1) / 2 : (z0 + z1) / 2;
        nodes[at].a = onX ? 1.0f : 0.0f;
        nodes[at].c = onX ? 0.0f : 1.0f;
        nodes[at].d = -kTile * static_cast<float>(mid);
        const int back = onX ? self(self, x0, mid, z0, z1) : self(self, x0, x1, z0, mid);
        const int front = onX ? self(self, mid, x1, z0, z1) : self(self, x0, x1, mid, z1);
        nodes[at].back = back;
        nodes[at].front = front;
        return at;
    };
    build(build, 0, kSide, 0, kSide);
    return nodes;
}

TEST_F(CollisionTest, SegmentsOnABigTerrainHitTheFirstTileAlongThem)
{
    const CFBSPTree* tree = LoadTree(TerrainNodes());
    ASSERT_NE(tree, nullptr);
    struct Tile {
        FPLANE plane;
        FBSPPolygon polygon;
    };
    std::vector<Tile> tiles;
    tree->ForEachNode([&](const FBSPNode& node) {
        for (FBSPPolygon p = node.SameFacing(); p; p = NextPolygon(p)) tiles.push_back(Tile{node.Plane(), p});
    });
    ASSERT_EQ(tiles.size(), 256u);
    // The grid is in use: a drop's column lists a handful of nodes, not the tree's 511.
    uint32_t listed[64];
    uint32_t count = 0;
    ASSERT_TRUE(tree->NodesUnderRectangle(410, 410, 230, 230, listed, 64, count));
    EXPECT_LT(count, 16u);

    std::vector<std::pair<FVEC3, FVEC3>> segments;
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 600; ++i) {
        const float x = -20.0f + 840.0f * next(), z = -20.0f + 840.0f * next();
        const float dx = i % 3 == 0 ? 60.0f * next() - 30.0f : 0.0f, dz = i % 3 == 0 ? 60.0f * next() - 30.0f : 0.0f;
        segments.push_back({FVEC3{x, 2000.0f, z}, FVEC3{x + dx, -2000.0f, z + dz}});
    }
    for (int k = 0; k <= 16; ++k) {
        for (const float off : {-2e-3f, 2e-3f}) {
            const float border = 50.0f * static_cast<float>(k) + off;
            segments.push_back({FVEC3{border, 2000.0f, 137.0f}, FVEC3{border, -2000.0f, 137.0f}});
            segments.push_back({FVEC3{611.0f, 2000.0f, border}, FVEC3{611.0f, -2000.0f, border}});
        }
    }
    for (const auto& [start, end] : segments) {
        FBSPPolygon expected;
        FVEC3 expectedPoint{};
        float best = 2.0f;
        for (const Tile& tile : tiles) {
            FVEC3 point;
            float t = 0.0f;
            if (tile.plane.IntersectSegment(start, end, point, t) && t < best && PointInPolygon(tile.plane.normal, point, tile.polygon)) {
                best = t;
                expected = tile.polygon;
                expectedPoint = point;
            }
        }
        const FBSPPolygon hit = FBSPSegmentQuery(tree, start, end, 0);
        EXPECT_EQ(hit, expected) << "from " << start.x << " " << start.z << " to " << end.x << " " << end.z;
        if (hit && hit == expected) {
            EXPECT_NEAR(FBSPLastSegmentHit().point.y, expectedPoint.y, 1e-2f);
        }
    }
}

TEST_F(CollisionTest, SweepStopsAtTheFaceAndNotAlongIt)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    SphereSweep sweep;
    sweep.Set(BSPHERE{{150, 0, 0}, 10}, {-100, 0, 0});
    FBSPSweepQuery(tree, sweep, 0);
    ASSERT_EQ(sweep.hit, 1);
    EXPECT_EQ(sweep.hitKind, SWEEPHIT_POLYGON);
    EXPECT_NEAR(sweep.hitDistance, 40.0f, 1e-3);
    EXPECT_NEAR(sweep.contactPoint.x, 100.0f, 1e-3);
    EXPECT_EQ(sweep.startedTouching, 0);
    EXPECT_TRUE(sweep.hitPolygon);

    // Moving parallel to the wall just outside it.
    SphereSweep along;
    along.Set(BSPHERE{{115, 0, 0}, 10}, {0, 50, 0});
    FBSPSweepQuery(tree, along, 0);
    EXPECT_EQ(along.hit, 0);
}

TEST_F(CollisionTest, SweepStartingOnAnEdgeReportsANegativeDistance)
{
    const CFBSPTree* tree = LoadTree(CubeNodes());
    SphereSweep sweep;
    sweep.Set(BSPHERE{{105, 105, 0}, 10}, {-10, 0, 0});
    FBSPSweepQuery(tree, sweep, 0);
    ASSERT_EQ(sweep.hit, 1);
    EXPECT_EQ(sweep.startedTouching, 1);
    EXPECT_LT(sweep.hitDistance, 0.0f);
    EXPECT_GE(sweep.hitDistance, -10.0f);
}

TEST(SphereSweepTest, SpheresThatOverlapGiveNoHitAndOthersMeetOnTheirSurface)
{
    SphereSweep sweep;
    sweep.Set(BSPHERE{{0, 0, 0}, 5}, {100, 0, 0});
    EXPECT_EQ(SweepSphere(BSPHERE{{8, 0, 0}, 5}, sweep, 0), 0);

    sweep.Set(BSPHERE{{0, 0, 0}, 5}, {100, 0, 0});
    ASSERT_EQ(SweepSphere(BSPHERE{{50, 0, 0}, 5}, sweep, 0), 1);
    EXPECT_NEAR(sweep.hitDistance, 40.0f, 1e-3);
    EXPECT_EQ(sweep.hitKind, SWEEPHIT_SPHERE);
    EXPECT_NEAR(sweep.contactPoint.x, 45.0f, 1e-3);
    // Too far for the move.
    sweep.Set(BSPHERE{{0, 0, 0}, 5}, {10, 0, 0});
    EXPECT_EQ(SweepSphere(BSPHERE{{50, 0, 0}, 5}, sweep, 0), 0);
}

TEST(SphereSweepTest, BoxSweepHitsTheNearestFace)
{
    AABBOX box(FVEC3{-10, -10, -10}, FVEC3{10, 10, 10});
    SphereSweep sweep;
    sweep.Set(BSPHERE{{50, 0, 0}, 5}, {-100, 0, 0});
    ASSERT_EQ(SweepBox(sweep, box, 0), 1);
    EXPECT_EQ(sweep.hitKind, SWEEPHIT_BOX_FACE);
    EXPECT_NEAR(sweep.hitDistance, 35.0f, 1e-3);
    EXPECT_NEAR(sweep.contactPoint.x, 10.0f, 1e-3);
    EXPECT_EQ(sweep.startedTouching, 0);
}

TEST(PolygonTestsTest, OutlinePointsFollowTheCrossingRuleAndAxisChoice)
{
    // A square in the x-y plane, normal along z.
    uint8_t record[20 + 48 + 4] = {};
    const float square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint16_t count = 4;
    std::memcpy(record, &count, 2);
    for (int i = 0; i < 4; ++i) std::memcpy(record + 20 + 12 * i, square[i], 12);
    const FBSPPolygon polygon(record);
    const FVEC3 z{0, 0, 1};
    EXPECT_EQ(PointInPolygon(z, {0.5f, 0.5f, 0}, polygon), 1);
    EXPECT_EQ(PointInPolygon(z, {1.0f, 0.5f, 0}, polygon), 1);  // edge of largest x: inside
    EXPECT_EQ(PointInPolygon(z, {0.0f, 0.5f, 0}, polygon), 0);  // edge of smallest x: outside
    EXPECT_EQ(PointInPolygon(z, {1.5f, 0.5f, 0}, polygon), 0);

    // |x| = |y| > |z| drops x: the square seen in (y, z) is a line, so nothing is inside.
    EXPECT_EQ(PointInPolygon({1, 1, 0.5f}, {0.5f, 0.5f, 0}, polygon), 0);
    // |z| equal to the larger of |x| and |y| does not drop z: x is dropped (|x| >= |y|).
    EXPECT_EQ(PointInPolygon({1, 0.5f, 1}, {0.5f, 0.5f, 0}, polygon), 0);
    EXPECT_EQ(PointInPolygon({0.5f, 0.25f, 1}, {0.5f, 0.5f, 0}, polygon), 1);

    FVEC3 closest;
    ClosestPointOnPolygonEdges(closest, polygon, {0.5f, 2.0f, 0});
    EXPECT_FLOAT_EQ(closest.x, 0.5f);
    EXPECT_FLOAT_EQ(closest.y, 1.0f);
    ClosestPointOnSegment(closest, {1, 1, 1}, {1, 1, 1}, {5, 5, 5});
    EXPECT_FLOAT_EQ(closest.x, 1.0f);

    BSPHERE sphere{{0.5f, 0.5f, 0.2f}, 0.3f};
    EXPECT_EQ(SphereTouchesPolygon(sphere, polygon), 1);
    sphere.centre.z = 0.4f;
    EXPECT_EQ(SphereTouchesPolygon(sphere, polygon), 0);
    FTriangle triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    EXPECT_EQ(SphereTouchesTriangle(BSPHERE{{0.2f, 0.2f, 0.1f}, 0.2f}, triangle), 1);
    EXPECT_EQ(SphereTouchesTriangle(BSPHERE{{0.9f, 0.9f, 0.1f}, 0.2f}, triangle), 0);
}

TEST(PolygonTestsTest, RayAndQuadraticHelpers)
{
    float t = 0.0f;
    ASSERT_EQ(SphereRayFirstHit(BSPHERE{{10, 0, 0}, 2}, {0, 0, 0}, {1, 0, 0}, t), 1);
    EXPECT_FLOAT_EQ(t, 8.0f);
    EXPECT_EQ(SphereRayFirstHit(BSPHERE{{10, 5, 0}, 2}, {0, 0, 0}, {1, 0, 0}, t), 0);
    float larger = 0, smaller = 0;
    ASSERT_EQ(SolveQuadraticRoots(1, -3, 2, larger, smaller), 1);
    EXPECT_FLOAT_EQ(larger, 2.0f);
    EXPECT_FLOAT_EQ(smaller, 1.0f);
    EXPECT_EQ(SolveQuadraticRoots(1, 0, 1, larger, smaller), 0);
}

TEST_F(CollisionTest, CorruptTreesAreRefusedWithAReport)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> (*make)();
    };
    const Case cases[] = {
        {"child link outside the block",
         [] {
             auto block = evo::TreeBlock(CubeNodes());
             const uint32_t bad = 100000;
             std::memcpy(block.data() + 24, &bad, 4);
             return block;
         }},
        {"loop back to the root's child",
         [] {
             auto block = evo::TreeBlock(CubeNodes());
             const uint32_t loop = 32;
             std::memcpy(block.data() + 5 * 32 + 24, &loop, 4);
             return block;
         }},
        {"misaligned list link",
         [] {
             auto block = evo::TreeBlock(CubeNodes());
             uint32_t link;
             std::memcpy(&link, block.data() + 16, 4);
             link += 2;
             std::memcpy(block.data() + 16, &link, 4);
             return block;
         }},
        {"polygon running past the block",
         [] {
             auto block = evo::TreeBlock(CubeNodes());
             uint32_t link;
             std::memcpy(&link, block.data() + 5 * 32 + 16, 4);
             const uint16_t huge = 60000;
             std::memcpy(block.data() + link, &huge, 2);
             return block;
         }},
        {"block smaller than a node", [] { return std::vector<uint8_t>(16, 0); }},
    };
    for (const Case& c : cases) {
        filetest::ReportCatcher reports;
        EXPECT_EQ(LoadTree(std::vector<TreeNode>{}), nullptr);  // an empty block is refused too
        ByteWriter w;
        evo::WriteTreeSection(w, c.make());
        evo::SectionFile file(w.Buffer());
        CFBSPTree* tree = ReadFBSPTree(file.handle());
        EXPECT_EQ(tree, nullptr) << c.what;
        EXPECT_TRUE(reports.Contains("FBSP tree")) << c.what;
        MEM_OWNER("CollisionTest", "Corrupt");
        delete tree;
    }
    // A section whose block is cut short.
    ByteWriter w;
    auto block = evo::TreeBlock(CubeNodes());
    w.U32(0);
    w.U32(static_cast<uint32_t>(block.size()));
    w.Bytes(block.data(), block.size() / 2);
    evo::SectionFile file(w.Buffer());
    EXPECT_EQ(ReadFBSPTree(file.handle()), nullptr);
}

TEST(VertexWeldTest, NearPositionsWeldAndColoursMustMatchExactly)
{
    MeshVertex array[3];
    int count = 0;
    MeshVertex a;
    a.position = {1, 2, 3};
    a.colour = 0xFF102030;
    EXPECT_EQ(AddUniqueVertex(a, array, &count, 3), 0);
    MeshVertex b = a;
    b.position.x += 5e-6f;
    EXPECT_EQ(AddUniqueVertex(b, array, &count, 3), 0);
    EXPECT_EQ(count, 1);
    MeshVertex c = a;
    c.colour ^= 1;
    EXPECT_EQ(AddUniqueVertex(c, array, &count, 3), 1);
    MeshVertex d = a;
    d.u = 0.5f;
    EXPECT_EQ(AddUniqueVertex(d, array, &count, 3), 2);
    MeshVertex e = a;
    e.v = 0.5f;
    EXPECT_EQ(AddUniqueVertex(e, array, &count, 3), kNoVertexIndex);
    EXPECT_EQ(count, 3);
}

}  // namespace
