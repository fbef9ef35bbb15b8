// Zone octrees: the walks (segment, sphere, frustum), the ray-start nudge, and the ".OCT" loader
// with its instance table, on hand-made trees and hostile files.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "OcTreeReference.h"
#include "QueryTestSupport.h"
#include "WorldTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "tests/support/WorldFuzzReaders.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "render/Frustum.h"
#include "render/RenderCamera.h"
#include "world/OcTree.h"
#include "world/Zone.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace octreetest {

// ---- A writer of ".OCT" records, from the file's tables ----

struct OctNodeRecord {
    uint32_t leafWord = 0;
    uint32_t childOffset = 0;
    float halfSize = 0.0f;
    FVEC3 centre{};
};

struct OctZoneRecord {
    std::vector<OctNodeRecord> nodes;
    // Leaf data in the order written (pre-order of the tree): one list of indices per node.
    std::vector<std::vector<uint32_t>> leaves;
    // Written instead of nodes.size() when set.
    bool overrideCount = false;
    uint32_t count = 0;
};

std::vector<uint8_t> WriteOct(const std::vector<OctZoneRecord>& zones) {
    ByteWriter w;
    w.U32(0x2e4f4354u);  // header word: any value
    for (const OctZoneRecord& zone : zones) {
        w.U32(zone.overrideCount ? zone.count : static_cast<uint32_t>(zone.nodes.size()));
        for (const OctNodeRecord& n : zone.nodes) {
            w.U32(n.leafWord);
            w.U32(n.childOffset);
            w.F32(n.halfSize);
            w.F32(n.centre.x);
            w.F32(n.centre.y);
            w.F32(n.centre.z);
        }
        for (const std::vector<uint32_t>& leaf : zone.leaves) {
            w.U32(static_cast<uint32_t>(leaf.size()));
            for (uint32_t index : leaf) w.U32(index);
        }
    }
    return w.Buffer();
}

// A root of half size 2 at the centre with eight children of half size 1 (nodes 1 to 8 in
// child-index order); leaf data: root, then children 0 to 7.
OctZoneRecord NineNodeZone(const FVEC3& centre, std::vector<std::vector<uint32_t>> childLeaves) {
    OctZoneRecord zone;
    zone.nodes.push_back(OctNodeRecord{0xdeadbeefu, 24, 2.0f, centre});
    for (int i = 0; i < 8; ++i) {
        const FVEC3 c{centre.x + ((i & 1) ? 1.0f : -1.0f), centre.y + ((i & 2) ? 1.0f : -1.0f),
                      centre.z + ((i & 4) ? 1.0f : -1.0f)};
        zone.nodes.push_back(OctNodeRecord{0, 0, 1.0f, c});
    }
    zone.leaves.push_back({});
    childLeaves.resize(8);
    for (auto& leaf : childLeaves) zone.leaves.push_back(leaf);
    return zone;
}

// ---- Trees made in memory ----

// Fills node (and below it, to the given depth) as a uniform tree taking nodes from next.
void FillUniform(COcTree* node, COcTree*& next, int depth) {
    if (depth == 0) return;
    node->children = next;
    next += 8;
    const float h = node->halfSize * 0.5f;
    for (int i = 0; i < 8; ++i) {
        COcTree& child = node->children[i];
        child.halfSize = h;
        child.centre = FVEC3{node->centre.x + ((i & 1) ? h : -h), node->centre.y + ((i & 2) ? h : -h),
                             node->centre.z + ((i & 4) ? h : -h)};
        FillUniform(&child, next, depth - 1);
    }
}

uint32_t UniformNodeCount(int depth) {
    uint32_t count = 1;
    uint32_t level = 1;
    for (int d = 0; d < depth; ++d) count += (level *= 8);
    return count;
}

struct UniformTree {
    CZone zone;
    UniformTree(int depth, float halfSize, const FVEC3& centre) {
        zone.MakeOcTree(UniformNodeCount(depth));
        COcTree* root = zone.octree;
        root->halfSize = halfSize;
        root->centre = centre;
        COcTree* next = root + 1;
        FillUniform(root, next, depth);
    }
    ~UniformTree() { zone.RemoveOcTree(); }
    COcTree* Root() { return zone.octree; }
};

void RecordLeaf(COcTree* leaf, void* user) { static_cast<std::vector<COcTree*>*>(user)->push_back(leaf); }

std::vector<COcTree*> Segment(COcTree* root, const FVEC3& a, const FVEC3& b) {
    std::vector<COcTree*> visited;
    root->WalkSegment(a, b, RecordLeaf, &visited);
    return visited;
}

bool Contains(const COcTree* cell, const FVEC3& p) {
    return std::fabs(p.x - cell->centre.x) <= cell->halfSize && std::fabs(p.y - cell->centre.y) <= cell->halfSize &&
           std::fabs(p.z - cell->centre.z) <= cell->halfSize;
}

// Cells of one size that share a face: their centres differ by one edge along one axis.
bool ShareAFace(const COcTree* a, const COcTree* b) {
    const float edge = a->halfSize * 2.0f;
    const float d[3] = {std::fabs(a->centre.x - b->centre.x), std::fabs(a->centre.y - b->centre.y),
                        std::fabs(a->centre.z - b->centre.z)};
    int moved = 0;
    for (float v : d) {
        if (std::fabs(v - edge) < 1e-3f) ++moved;
        else if (v > 1e-3f) return false;
    }
    return moved == 1;
}

using ReportLog = queryworld::QueryReportLog;

// ---- Walks ----

TEST(OcTreeWalkTest, SegmentWalkVisitsCellsInOrderAndStops) {
    UniformTree tree(2, 8.0f, FVEC3{});  // 4 x 4 x 4 cells of edge 4
    COcTree* root = tree.Root();

    struct Case {
        const char* what;
        FVEC3 a, b;
        size_t cells;  // expected count; 0 means none
    };
    const Case cases[] = {
        {"outside by 0.2, parallel to a face", {-10, 8.2f, 1}, {10, 8.2f, 1}, 0},
        {"wholly beyond the cube", {20, 20, 20}, {30, 30, 30}, 0},
        {"outside by 0.05: within the tolerance", {-10, 8.05f, 1}, {10, 8.05f, 1}, 4},
        {"inside one leaf", {1, 1, 1}, {3, 3, 1.5f}, 1},
        {"a point", {1, 1, 1}, {1, 1, 1}, 1},
        {"along x through the cube", {-7, 1, 1}, {7, 1, 1}, 4},
        {"from outside to inside", {-20, 1, 1}, {1, 1, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<COcTree*> visited = Segment(root, c.a, c.b);
        EXPECT_EQ(visited.size(), c.cells);
    }

    // A diagonal visits face neighbours one after another, from the start's cell to the end's.
    const FVEC3 a{-7.5f, -6.9f, 1.3f};
    const FVEC3 b{7.2f, 6.1f, -5.7f};
    const std::vector<COcTree*> visited = Segment(root, a, b);
    ASSERT_GE(visited.size(), 4u);
    EXPECT_TRUE(Contains(visited.front(), a));
    EXPECT_TRUE(Contains(visited.back(), b));
    for (size_t i = 1; i < visited.size(); ++i) {
        EXPECT_TRUE(ShareAFace(visited[i - 1], visited[i])) << "step " << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(visited[i], visited[j]) << "cell visited twice";
    }
}

TEST(OcTreeWalkTest, SegmentWalkStopsAfter151CellsPastTheFirst) {
    UniformTree tree(6, 64.0f, FVEC3{});  // 64 cells of edge 2 along each axis
    const FVEC3 a{-63.3f, -63.7f, -63.1f};
    const FVEC3 b{63.1f, 62.9f, 63.6f};
    const std::vector<COcTree*> visited = Segment(tree.Root(), a, b);
    EXPECT_EQ(visited.size(), 1u + kOcTreeMaxSegmentCells);
    for (size_t i = 1; i < visited.size(); ++i) EXPECT_TRUE(ShareAFace(visited[i - 1], visited[i])) << "step " << i;
    // A shorter segment through the same cells reaches its end's cell.
    const FVEC3 mid{-20.2f, -20.7f, -20.4f};
    const std::vector<COcTree*> shorter = Segment(tree.Root(), a, mid);
    ASSERT_FALSE(shorter.empty());
    EXPECT_LT(shorter.size(), 1u + kOcTreeMaxSegmentCells);
    EXPECT_TRUE(Contains(shorter.back(), mid));
}

TEST(OcTreeWalkTest, SphereWalkEntersNodesWithTheMargin) {
    UniformTree tree(1, 2.0f, FVEC3{});
    COcTree* root = tree.Root();
    struct Case {
        float x;
        std::vector<int> children;  // child indices visited (y = z = -1)
    };
    // Bounds of child 0 on x: -2.5 + 1e-4 .. 0.5 + 1e-4; of child 1: -0.5 + 1e-4 .. 2.5 + 1e-4.
    const Case cases[] = {
        {-2.49995f, {}},      // just below the root's lower bound (moved up by the margin)
        {-2.4998f, {0}},
        {2.50005f, {1}},      // beyond the cube but within the upper bound (moved up by the margin)
        {2.5002f, {}},
        {0.50005f, {0, 1}},
        {-0.49995f, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::vector<COcTree*> visited;
        COcTree::SetWalkSphere(FVEC3{c.x, -1.0f, -1.0f}, 0.5f, RecordLeaf, &visited);
        root->WalkSphere();
        std::vector<int> indices;
        for (COcTree* leaf : visited) indices.push_back(static_cast<int>(leaf - root->children));
        EXPECT_EQ(indices, c.children);
    }
    COcTree::SetWalkSphere(FVEC3{}, 0.0f, nullptr, nullptr);
}

TEST(OcTreeWalkTest, FrustumWalkSkipsOutsideAndFlagsStraddlingLeaves) {
    UniformTree tree(1, 2.0f, FVEC3{});
    COcTree* root = tree.Root();
    COcTreeLeaf leaves[8];
    for (int i = 0; i < 8; ++i) root->children[i].leaf = &leaves[i];
    root->children[3].leaf = nullptr;  // a cell with no instances is not reported

    struct Visit {
        int child;
        int straddles;
    };
    struct Recorder {
        COcTree* root;
        std::vector<Visit> visits;
        static void Leaf(COcTree* leaf, void* user) {
            auto* self = static_cast<Recorder*>(user);
            self->visits.push_back(Visit{static_cast<int>(leaf - self->root->children), COcTree::LeafStraddles()});
        }
    };
    // x >= 1.8: the x < 0 children lie wholly outside (distance -2.8 below -1.732); the others cross.
    const FVEC4 cutting[] = {{1.0f, 0.0f, 0.0f, -1.8f}};
    Recorder cut{root, {}};
    root->WalkFrustum(OcTreeFrustum{1, cutting}, [&cut](COcTree& leaf, bool) { Recorder::Leaf(&leaf, &cut); });
    ASSERT_EQ(cut.visits.size(), 3u);  // children 1, 5, 7 (3 has no leaf)
    const int expectedCut[] = {1, 5, 7};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cut.visits[i].child, expectedCut[i]);
        EXPECT_EQ(cut.visits[i].straddles, 1);
    }
    // x >= -5 and y <= 5: every leaf lies wholly inside.
    const FVEC4 wide[] = {{1.0f, 0.0f, 0.0f, 5.0f}, {0.0f, -1.0f, 0.0f, 5.0f}};
    Recorder all{root, {}};
    root->WalkFrustum(OcTreeFrustum{2, wide}, [&all](COcTree& leaf, bool) { Recorder::Leaf(&leaf, &all); });
    ASSERT_EQ(all.visits.size(), 7u);
    for (const Visit& v : all.visits) EXPECT_EQ(v.straddles, 0);
    for (int i = 0; i < 8; ++i) root->children[i].leaf = nullptr;
}

// The walk leaves out the planes a cell lies well inside of when it goes down to the cell's
// children; it must still report the same leaves, in the same order and with the same straddling,
// as testing every node against every plane. Frustum-like volumes of six to ten planes cut a
// tree three levels deep at random.
TEST(OcTreeWalkTest, FrustumWalkMeetsTheLeavesAFullTestMeets) {
    UniformTree tree(3, 8.0f, FVEC3{1.0f, -2.0f, 3.0f});
    std::vector<COcTreeLeaf> leaves(512);
    std::vector<COcTree*> leafNodes;
    struct Collect {
        static void Down(COcTree* node, std::vector<COcTree*>& out) {
            if (node->children == nullptr) {
                out.push_back(node);
                return;
            }
            for (int i = 0; i < 8; ++i) Down(&node->children[i], out);
        }
    };
    Collect::Down(tree.Root(), leafNodes);
    ASSERT_EQ(leafNodes.size(), 512u);
    for (size_t i = 0; i < leafNodes.size(); ++i) leafNodes[i]->leaf = &leaves[i];

    using Visits = octreereference::Visits;
    struct Reference {
        static void Leaf(COcTree* leaf, void* user) {
            static_cast<Visits*>(user)->emplace_back(leaf, COcTree::LeafStraddles());
        }
    };
    uint32_t seed = 4242;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    size_t straddled = 0, inside = 0;
    for (int round = 0; round < 200; ++round) {
        const int count = 6 + round % 5;
        FVEC4 planes[10];
        for (int i = 0; i < count; ++i) {
            FVEC3 n{next(-1, 1), next(-1, 1), next(-1, 1)};
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (length < 1e-3f) n = FVEC3{1, 0, 0};
            else n = FVEC3{n.x / length, n.y / length, n.z / length};
            // Planes that leave the tree's middle inside, cutting it at various depths.
            planes[i] = FVEC4{n.x, n.y, n.z, next(0.0f, 14.0f) - (n.x * 1.0f - n.y * 2.0f + n.z * 3.0f)};
        }
        Visits expected, actual;
        octreereference::WalkFrustum(tree.Root(), planes, count, expected);
        tree.Root()->WalkFrustum(OcTreeFrustum{count, planes}, [&actual](COcTree& leaf, bool straddles) {
            // The answer handed over and the shared flag agree.
            EXPECT_EQ(straddles ? 1 : 0, COcTree::LeafStraddles());
            Reference::Leaf(&leaf, &actual);
        });
        ASSERT_EQ(actual, expected) << "round " << round;
        for (const auto& visit : expected) (visit.second ? straddled : inside) += 1;
    }
    // The volumes both cut leaves and hold leaves whole.
    EXPECT_GT(straddled, 1000u);
    EXPECT_GT(inside, 1000u);
    for (COcTree* node : leafNodes) node->leaf = nullptr;
}

TEST(OcTreeWalkTest, NudgeMovesPointsOffCellEdgesOnXAndZ) {
    COcTree root;
    root.halfSize = 8000.0f;
    root.centre = FVEC3{100.0f, 7.0f, -50.0f};
    struct Case {
        const char* what;
        FVEC3 point;
        FVEC3 expected;
        int moved;
    };
    const Case cases[] = {
        {"1600 k + 50 right on x", {100.0f + 3200.0f + 50.0f, 7.0f, 750.0f}, {3350.1f, 7.0f, 750.0f}, 1},
        {"50 left on x (truncates to 0)", {50.0f, 7.0f, 750.0f}, {50.1f, 7.0f, 750.0f}, 1},
        {"1650 left on x (truncates to -1)", {100.0f - 1650.0f, 7.0f, 750.0f}, {-1550.0f, 7.0f, 750.0f}, 0},
        {"mid-cell", {900.0f, 7.0f, 750.0f}, {900.0f, 7.0f, 750.0f}, 0},
        {"edge on z, y untouched", {900.0f, 1600.0f, -50.0f + 1610.0f}, {900.0f, 1600.0f, 1560.1f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FVEC3 p = c.point;
        EXPECT_EQ(root.NudgePointOffCellEdge(p), c.moved);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
    }
}

TEST(OcTreeWalkTest, DrawCellsOutlinesTheLeavesTheCameraMaySee) {
    UniformTree tree(1, 2.0f, FVEC3{});  // eight leaves of half size 1 around (+-1, +-1, +-1)
    CRenderCamera::ClearCurrent();
    EXPECT_EQ(tree.Root()->DrawCells(), 0);
    CRenderCamera camera;
    camera.MakeCurrent();
    CFrustum& frustum = *camera.GetFrustum();
    frustum.planeCount = 1;
    frustum.planes[0].Set(FVEC3{1, 0, 0}, -2.0f);  // x >= 2: only the +x leaves' spheres reach it
    EXPECT_EQ(tree.Root()->DrawCells(), 4);
    frustum.planes[0].Set(FVEC3{1, 0, 0}, -5.0f);
    EXPECT_EQ(tree.Root()->DrawCells(), 0);
    CRenderCamera::ClearCurrent();
}

// ---- Loading ----

class OcTreeLoadTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("OcTreeLoadTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        env_->SetLevelName("Demo");
        // Main list, newest first: hall (zone), crate, tower (zone), lamp.
        lamp_ = env_->CreateInstance("lamp", nullptr, nullptr, FVEC3{}, FVEC3{}, 1, 0);
        tower_ = env_->CreateInstance("tower", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
        crate_ = env_->CreateInstance("crate", nullptr, nullptr, FVEC3{}, FVEC3{}, 2, 0);
        hall_ = env_->CreateInstance("hall", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
        tower_->CreateZone();
        hall_->CreateZone();
    }
    void TearDown() override {
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }

    // Hall first (newest), then tower; indices: hall 0, crate 1, tower 2, lamp 3.
    std::vector<OctZoneRecord> GoodZones() const {
        return {NineNodeZone(FVEC3{10, 0, 0}, {{1}, {}, {1, 3}, {}, {}, {}, {}, {0, 99}}),
                NineNodeZone(FVEC3{-10, 0, 0}, {{}, {3}})};
    }
    int Load(const std::vector<uint8_t>& bytes) {
        worldtest::WriteFile("Demo.OCT", bytes);
        return env_->LoadOcTrees();
    }

    std::unique_ptr<CEnvironment> env_;
    CEnvInstance* lamp_ = nullptr;
    CEnvInstance* tower_ = nullptr;
    CEnvInstance* crate_ = nullptr;
    CEnvInstance* hall_ = nullptr;
};

TEST_F(OcTreeLoadTest, NineNodeTreesResolveChildrenBoxesAndLeaves) {
    ASSERT_EQ(Load(WriteOct(GoodZones())), 1);
    CZone* hall = hall_->zone;
    ASSERT_NE(hall->octree, nullptr);
    EXPECT_EQ(hall->octreeNodeCount, 9u);
    COcTree* root = hall->octree;
    EXPECT_EQ(root->children, root + 1);
    EXPECT_EQ(root->GetLeaf(), nullptr);  // the leaf word of the file is not trusted
    EXPECT_FLOAT_EQ(hall->boxMinimum.x, 8.0f);
    EXPECT_FLOAT_EQ(hall->boxMaximum.x, 12.0f);
    EXPECT_FLOAT_EQ(hall->boxMinimum.y, -2.0f);
    EXPECT_FLOAT_EQ(root->children[7].centre.z, 1.0f);

    const COcTreeLeaf* first = root->children[0].GetLeaf();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->count, 1u);
    EXPECT_EQ(first->instances[0], crate_);
    EXPECT_EQ(root->children[1].GetLeaf(), nullptr);
    const COcTreeLeaf* third = root->children[2].GetLeaf();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->instances[0], crate_);
    EXPECT_EQ(third->instances[1], lamp_);
    // An index beyond the instance count links to a null entry.
    const COcTreeLeaf* last = root->children[7].GetLeaf();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->instances[0], hall_);
    EXPECT_EQ(last->instances[1], nullptr);

    COcTree* tower = tower_->zone->octree;
    ASSERT_NE(tower, nullptr);
    EXPECT_FLOAT_EQ(tower_->zone->boxMinimum.x, -12.0f);
    ASSERT_NE(tower->children[1].GetLeaf(), nullptr);
    EXPECT_EQ(tower->children[1].GetLeaf()->instances[0], lamp_);
    EXPECT_EQ(tower->FindLeaf(FVEC3{-9.5f, -1, -1}), &tower->children[1]);

    // Table indices follow the main list from its head; the table is gone after loading.
    EXPECT_EQ(hall_->tableIndex, 0);
    EXPECT_EQ(lamp_->tableIndex, 3);
    EXPECT_EQ(env_->GetTableInstance(0), nullptr);
    EXPECT_EQ(g_OcTreeMemory, 18 * 24);
    hall_->zone->RemoveOcTree();
    EXPECT_EQ(hall_->zone->octree, nullptr);
    EXPECT_EQ(g_OcTreeMemory, 9 * 24);
}

// A level's set-up makes game objects (a flock's birds) after the world was read and before its
// octrees are: pushed in front of the world's instances, they must not shift the indices the file
// gives, nor take a zone's record.
TEST_F(OcTreeLoadTest, InstancesMadeAfterTheWorldWasReadLeaveTheLeavesAlone) {
    env_->MarkWorldInstances();
    CEnvInstance* bird = env_->CreateInstance("bird", nullptr, nullptr, FVEC3{}, FVEC3{}, 2, 0);
    hall_->AddChild(bird);
    CEnvInstance* post = env_->CreateInstance("post", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);  // free-standing
    ASSERT_EQ(Load(WriteOct(GoodZones())), 1);
    const COcTree* hall = hall_->zone->octree;
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(hall->children[2].GetLeaf(), nullptr);
    EXPECT_EQ(hall->children[0].GetLeaf()->instances[0], crate_);
    EXPECT_EQ(hall->children[2].GetLeaf()->instances[1], lamp_);
    EXPECT_EQ(hall->children[7].GetLeaf()->instances[0], hall_);
    ASSERT_NE(tower_->zone->octree, nullptr);
    EXPECT_EQ(tower_->zone->octree->children[1].GetLeaf()->instances[0], lamp_);
    EXPECT_EQ(hall_->tableIndex, 0);
    EXPECT_EQ(bird->tableIndex, -1);
    EXPECT_TRUE(post->zone == nullptr || post->zone->octree == nullptr);
}

TEST_F(OcTreeLoadTest, InstanceTableLivesInTheGlobalHeapUnderAMark) {
    CLinearBuffer heap(4096, "OcTreeTestHeap");
    CLinearBuffer* saved = g_pGlobalHeap;
    g_pGlobalHeap = &heap;
    env_->BuildInstanceTable();
    EXPECT_EQ(heap.MarkCount(), 1);
    EXPECT_GT(heap.Used(), 0u);
    EXPECT_EQ(env_->GetInstanceTableCount(), 4);
    EXPECT_EQ(env_->GetTableInstance(1), crate_);
    EXPECT_EQ(env_->GetTableInstance(4), nullptr);
    env_->FreeInstanceTable();
    EXPECT_EQ(heap.MarkCount(), 0);
    EXPECT_EQ(heap.Used(), 0u);
    g_pGlobalHeap = saved;
}

TEST_F(OcTreeLoadTest, HostileFilesAreRefusedWithAReport) {
    struct Case {
        const char* what;
        std::function<void(std::vector<OctZoneRecord>&)> spoil;
        const char* report;
    };
    const Case cases[] = {
        {"node count past the end", [](auto& z) { z[1].overrideCount = true; z[1].count = 12; }, "node count 12"},
        {"node count 0", [](auto& z) { z[0].overrideCount = true; z[0].count = 0; }, "node count 0"},
        {"huge node count", [](auto& z) { z[0].overrideCount = true; z[0].count = 0xffffffffu; }, "node count 4294967295"},
        {"misaligned child offset", [](auto& z) { z[0].nodes[0].childOffset = 25; }, "not a multiple of 24"},
        {"children outside the block", [](auto& z) { z[0].nodes[0].childOffset = 48; }, "outside the zone's nodes"},
        {"children far outside the block", [](auto& z) { z[0].nodes[0].childOffset = 0xfffffff0u; }, "outside"},
        {"a child pointing at itself", [](auto& z) { z[0].nodes[1].childOffset = 24; }, "points back"},
        {"a leaf count past the end", [](auto& z) { z[1].leaves[8] = {}; z[1].leaves.pop_back(); }, "leaf count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OctZoneRecord> zones = GoodZones();
        c.spoil(zones);
        ReportLog log;
        EXPECT_EQ(Load(WriteOct(zones)), 0);
        EXPECT_TRUE(log.Has(c.report)) << (log.lines.empty() ? "no report" : log.lines.back());
        EXPECT_EQ(hall_->zone->octree, nullptr);
        EXPECT_EQ(tower_->zone->octree, nullptr);
        EXPECT_EQ(g_OcTreeMemory, 0);
    }
    // A leaf count of 0xffffffff: the tower's root record, 40 bytes before the end.
    std::vector<uint8_t> bytes = WriteOct(GoodZones());
    for (size_t i = 0; i < 4; ++i) bytes[bytes.size() - 40 + i] = 0xff;
    ReportLog log;
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_TRUE(log.Has("leaf count 4294967295"));
    EXPECT_EQ(hall_->zone->octree, nullptr);
}

TEST_F(OcTreeLoadTest, AncestorsAndSharedChildrenAreRefused) {
    // 17 nodes: root -> 1..8, node 1 -> 9..16; then node 9 points back at 1, or node 2 shares 9..16.
    auto deep = [] {
        OctZoneRecord zone = NineNodeZone(FVEC3{10, 0, 0}, {});
        zone.nodes[1].childOffset = 9 * 24;
        for (int i = 0; i < 8; ++i) zone.nodes.push_back(OctNodeRecord{0, 0, 0.5f, zone.nodes[1].centre});
        zone.leaves.assign(17, {});
        return zone;
    };
    {
        std::vector<OctZoneRecord> zones{deep(), NineNodeZone(FVEC3{-10, 0, 0}, {})};
        ASSERT_EQ(Load(WriteOct(zones)), 1);
        EXPECT_EQ(hall_->zone->octree->children[0].children, hall_->zone->octree + 9);
    }
    struct Case {
        const char* what;
        int node;
        uint32_t offset;
        const char* report;
    };
    const Case cases[] = {
        {"a grandchild pointing at an ancestor", 9, 24, "points back"},
        {"two nodes sharing children", 2, 9 * 24, "shares children"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OctZoneRecord> zones{deep(), NineNodeZone(FVEC3{-10, 0, 0}, {})};
        zones[0].nodes[static_cast<size_t>(c.node)].childOffset = c.offset;
        ReportLog log;
        EXPECT_EQ(Load(WriteOct(zones)), 0);
        EXPECT_TRUE(log.Has(c.report));
        EXPECT_TRUE(log.Has("zone #0x"));  // the zone is named
        EXPECT_EQ(hall_->zone->octree, nullptr);
    }
}

TEST_F(OcTreeLoadTest, MissingFileOrAnyCutFails) {
    EXPECT_EQ(env_->LoadOcTrees(), 0);  // no file at all
    const std::vector<uint8_t> good = WriteOct(GoodZones());
    ReportLog log;
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(Load(bytes), 0) << "cut at " << cut;
        ASSERT_EQ(hall_->zone->octree, nullptr);
        ASSERT_EQ(tower_->zone->octree, nullptr);
    }
    EXPECT_EQ(g_OcTreeMemory, 0);
    EXPECT_EQ(Load(good), 1);
}

TEST(OcTreeFuzzEntryTest, ReadsZonesUntilOneIsRefused) {
    std::vector<OctZoneRecord> zones{NineNodeZone(FVEC3{}, {{1, 2}}), NineNodeZone(FVEC3{5, 5, 5}, {})};
    const std::vector<uint8_t> bytes = WriteOct(zones);
    EXPECT_EQ(FuzzOcTreeReader(bytes.data(), bytes.size()), 2);
    ReportLog quiet;
    EXPECT_EQ(FuzzOcTreeReader(bytes.data(), bytes.size() - 1), 1);
    EXPECT_EQ(g_OcTreeMemory, 0);
}

}  // namespace octreetest
