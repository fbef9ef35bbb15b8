// Environment objects made by hand: turned flags, box corners, the box surface query on a
// hand-made polygon tree with surface groups, and render-effect set-ups that need device
// capabilities.
#include <gtest/gtest.h>

#include "RenderDeviceTestSupport.h"

#include "Core/AABBox.h"
#include "Core/FBSPTree.h"
#include "Core/MemTrack.h"
#include "render/RenderContext.h"
#include "render/SurfaceManager.h"
#include "render/VBufferObject.h"
#include "tools/evowriter/EvoSections.h"
#include "world/EnvObject.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one node per kind and links each to the next in the order given, so nodes[0] is the head
// of the chain. The vector owns the nodes while nextNode is a plain pointer, so the chain holds
// only as long as the vector lives.
std::vector<std::unique_ptr<CEnvObject>> NodeList(const std::vector<int32_t>& kinds) {
    std::vector<std::unique_ptr<CEnvObject>> nodes;
    for (int32_t kind : kinds) {
        MEM_OWNER("EnvObjectTest", "NodeList");
        nodes.push_back(std::make_unique<CEnvObject>());
        nodes.back()->Init(nullptr);
        nodes.back()->geometryKind = kind;
        // The node before the new one gets the link, so the first push links nothing and a list of
        // one kind has no chain.
        if (nodes.size() > 1) nodes[nodes.size() - 2]->nextNode = nodes.back().get();
    }
    return nodes;
}

// The flag is put on the second node only, then FlagTurned is called on the head. With mesh, mesh,
// skin it must spread to all three nodes. With a GEOM_VERTEXANIM node in the chain it must also be
// taken off the node that already had it.
TEST(EnvObjectTest, TurnedIsSetOnEveryNodeOrOnNone) {
    for (const auto& [kinds, turned] : std::vector<std::pair<std::vector<int32_t>, bool>>{
             {{GEOM_MESH, GEOM_MESH, GEOM_SKIN}, true},
             {{GEOM_MESH, GEOM_MESH3}, true},
             {{GEOM_MESH, GEOM_VERTEXANIM, GEOM_MESH}, false}}) {
        auto nodes = NodeList(kinds);
        nodes[1]->objectFlags |= OBJF_TURNED;
        nodes[0]->FlagTurned();
        for (const auto& n : nodes) EXPECT_EQ((n->objectFlags & OBJF_TURNED) != 0, turned);
        nodes[0]->nextNode = nullptr;
        // The links are cut before the vector destroys the nodes, so that no node still points at
        // one that is gone.
        for (auto& n : nodes) n->nextNode = nullptr;
    }
}

TEST(EnvObjectTest, NearestBoxCornerTakesTheLowerIndexOnATieAndNothingFar) {
    auto nodes = NodeList({GEOM_MESH});
    CEnvObject& o = *nodes[0];
    o.nodeBounds.minimum = FVEC3{-1, -1, -1};
    o.nodeBounds.maximum = FVEC3{1, 1, 1};
    FVEC3 corner;
    float d = 0;
    int index = -1;
    ASSERT_EQ(o.NearestBoxCorner(FVEC3{2, 2, 2}, corner, &d, &index), 1);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.z, 1.0f);
    // The distance comes back squared: from (2, 2, 2) to the corner (1, 1, 1) it is 1 + 1 + 1 = 3,
    // not 1.73.
    EXPECT_FLOAT_EQ(d, 3.0f);
    // Equally near to the corners on -x and +x: the lower index wins.
    ASSERT_EQ(o.NearestBoxCorner(FVEC3{0, -5, -5}, corner, &d, &index), 1);
    EXPECT_FLOAT_EQ(corner.x, -1.0f);
    const int tieIndex = index;
    // A shift of 0.001 towards +x ends the tie, so another index must come back. The distance
    // pointer may be null when the caller does not want it.
    ASSERT_EQ(o.NearestBoxCorner(FVEC3{0.001f, -5, -5}, corner, nullptr, &index), 1);
    EXPECT_NE(index, tieIndex);
    // Every corner 10000 or more away: none.
    EXPECT_EQ(o.NearestBoxCorner(FVEC3{10001, 0, 0}, corner, &d, &index), 0);
    // The corners on +x are about 9989 away, just inside the limit. From 10001 above, the nearest
    // is sqrt(10000 * 10000 + 2) away, just beyond it.
    EXPECT_EQ(o.NearestBoxCorner(FVEC3{9990, 0, 0}, corner, &d, &index), 1);
}

class BoxSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The surface manager is global, so the one in place is kept here and put back by
        // TearDown, before surfaces_ is destroyed with the fixture.
        saved_ = GetSurfaceManager();
        MEM_OWNER("BoxSurfaceTest", "SetUp");
        surfaces_ = std::make_unique<CSurfaceManager>();
        // The manager starts with its default surface 0; these become surfaces 1 to 4.
        for (int32_t group : {5, 8, 8, 9}) {
            _SURFACEPROP record;
            record.values[0] = group;
            surfaces_->Add(record);
        }
        SetSurfaceManager(surfaces_.get());

        // One node in the plane z = 0 holding a polygon of surface 2 (group 8) at x 0..10 and
        // one of surface 4 (group 9) at x 20..30; a child in front holds surface 1 (group 5) at
        // z = 50.
        evo::TreeNode root;
        root.c = 1.0f;
        root.same.push_back(evo::TreePolygon{2, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
        root.same.push_back(evo::TreePolygon{4, {{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}}});
        // The index of the child in the list given to TreeBlock, where root is 0 and far is 1.
        root.front = 1;
        evo::TreeNode far;
        far.c = 1.0f;
        // The plane is z + d = 0, so d is -50 for a node at z = 50.
        far.d = -50.0f;
        far.same.push_back(evo::TreePolygon{1, {{0, 0, 50}, {10, 0, 50}, {10, 10, 50}}});
        const std::vector<uint8_t> block = evo::TreeBlock({root, far});
        MEM_OWNER("BoxSurfaceTest", "SetUp");
        // The block goes into an array of its own because the vector ends with SetUp. The test
        // hands the array to Adopt and does not delete it itself.
        auto* bytes = new uint8_t[block.size()];
        std::memcpy(bytes, block.data(), block.size());
        std::string error;
        nodes_ = NodeList({GEOM_MESH});
        nodes_[0]->collisionTree = CFBSPTree::Adopt(bytes, static_cast<uint32_t>(block.size()), error);
        ASSERT_NE(nodes_[0]->collisionTree, nullptr) << error;
        identity_.Identity();
    }
    void TearDown() override {
        nodes_[0]->Free();
        SetSurfaceManager(saved_);
    }
    // The first group found is kept in a static member, so each query starts with a reset. Without
    // it, the result of one box would show in the checks of the next.
    int Query(const AABBOX& box, int32_t wanted, int* mixed) {
        CEnvObject::ResetBoxSurfaceQuery();
        *mixed = 0;
        return nodes_[0]->BoxSurfaceQuery(box, identity_, wanted, mixed);
    }

    CSurfaceManager* saved_ = nullptr;
    std::unique_ptr<CSurfaceManager> surfaces_;
    std::vector<std::unique_ptr<CEnvObject>> nodes_;
    _MATRIX identity_;
};

TEST_F(BoxSurfaceTest, GroupsOfTouchingPolygonsDecideAnswerAndMixedFlag) {
    int mixed = 0;
    EXPECT_EQ(Query(AABBOX(FVEC3{2, 2, -2}, FVEC3{8, 8, 2}), 8, &mixed), 1);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(CEnvObject::s_boxQueryFirstGroup, 8);

    // This box spans both polygons of the root. Group 8 is found, so the answer is 1, and group 9
    // beside it sets the mixed flag.
    EXPECT_EQ(Query(AABBOX(FVEC3{2, 2, -2}, FVEC3{28, 8, 2}), 8, &mixed), 1);
    EXPECT_EQ(mixed, 1);

    EXPECT_EQ(Query(AABBOX(FVEC3{22, 2, -2}, FVEC3{28, 8, 2}), 8, &mixed), 0);
    EXPECT_EQ(mixed, 0);
    // A polygon was touched but not one of the wanted group, which leaves -1. That differs from
    // the 999999 below, where the box touches no polygon at all.
    EXPECT_EQ(CEnvObject::s_boxQueryFirstGroup, -1);

    // The box in front of the root reaches only the far node.
    EXPECT_EQ(Query(AABBOX(FVEC3{2, 2, 45}, FVEC3{4, 4, 55}), 5, &mixed), 1);
    EXPECT_EQ(Query(AABBOX(FVEC3{2, 2, 20}, FVEC3{4, 4, 30}), 5, &mixed), 0);
    EXPECT_EQ(CEnvObject::s_boxQueryFirstGroup, 999999);

    EXPECT_EQ(nodes_[0]->BoxTouchesTree(AABBOX(FVEC3{22, 2, -2}, FVEC3{28, 8, 2}), identity_), 1);
    // The box cuts the plane z = 0 in the gap between the polygons, x 10 to 20, so crossing a
    // node's plane is not enough to count as touching.
    EXPECT_EQ(nodes_[0]->BoxTouchesTree(AABBOX(FVEC3{12, 2, -2}, FVEC3{18, 8, 2}), identity_), 0);
    // Connectors never collide.
    nodes_[0]->objectFlags |= OBJF_CONNECTOR;
    EXPECT_EQ(nodes_[0]->BoxTouchesTree(AABBOX(FVEC3{22, 2, -2}, FVEC3{28, 8, 2}), identity_), 0);
}

TEST(EnvObjectTest, RenderEffectSetUpsNeedTheirCapabilityBits) {
    // A card with one texture stage: no detail, reflection or dot3.
    NullRenderDevice device;
    ASSERT_EQ(device.Create(NullAdapterConfig("caps maxSimultaneousTextures 1\n")), 1);
    RenderObjects objects;
    objects.device = device.device.get();
    CRenderContext context(objects);
    auto nodes = NodeList({GEOM_MESH});
    CEnvObject& o = *nodes[0];
    o.renderContext = &context;
    o.mesh = g_VBufferObjectPool.New();
    o.mesh->Init(&context);
    // Checked first, because the refusals below say something about capability bits only if the
    // device really lacks all three.
    ASSERT_EQ(device.device->GetEffectMask() & (EFFECT_DETAIL | EFFECT_REFLECTIONS | EFFECT_DOT3), 0u);
    EXPECT_EQ(o.SetDot3Bump(nullptr, &o, nullptr), 0);
    EXPECT_EQ(o.SetReflect(nullptr, 0.5f, nullptr), 0);
    EXPECT_EQ(o.SetDetail(nullptr, 0, 1.0f, 0.0f, 1.0f, nullptr), 0);
    // A refused bump set-up must leave no flag behind on the node.
    EXPECT_EQ(o.objectFlags & OBJF_BUMPBASIS, 0u);
    // Freed while the context and the device are still in scope, since the mesh was initialised
    // with that context.
    o.Free();
}

}  // namespace
