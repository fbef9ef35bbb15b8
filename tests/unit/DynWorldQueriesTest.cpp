// The physics objects' world queries against a real world (two walled rooms): the world's
// triangles a moving model meets (through the meshes of the instances near it), the ground ray and
// the zone change after a move.
#include <gtest/gtest.h>

#include <memory>

#include "QueryTestSupport.h"
#include "WorldContactSupport.h"

#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynOwnerQuery.h"
#include "dynamics/DynWorldQueries.h"
#include "dynamics/DynamicsManager.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"

namespace dynworldqueriestest {

class DynWorldQueriesTest : public queryworld::QueryWorldTest {
protected:
    static constexpr FVEC3 kPlainBox{-800, 200, 300};
    static constexpr FVEC3 kMarkedBox{-200, 200, 300};

    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        // Two small boxes in mid-air in room A: one of surface 3, one whose polygons' field also
        // carries the bit 0x400.
        const FVEC3 half{20, 20, 20};
        CEnvInstance* plain = env_->CreateInstance("midAirPlain", maker_.Box(half), nullptr, kPlainBox, FVEC3{}, 0, 0);
        rooms_.roomA->AddChild(plain);
        CEnvInstance* marked =
            env_->CreateInstance("midAirMarked", maker_.Box(half, 0x403), nullptr, kMarkedBox, FVEC3{}, 0, 0);
        rooms_.roomA->AddChild(marked);
        Finish();
        MEM_OWNER("DynWorldQueriesTest", "SetUp");
        manager_ = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager_.get();
        manager_->AllocateLevelBuffers();
        probe_ = std::make_unique<worldcontacts::ContactProbe>(*manager_, rooms_.roomA);
    }
    void TearDown() override {
        probe_.reset();
        g_pDynamicsManager = nullptr;
        manager_.reset();
        QueryWorldTest::TearDown();
    }
    // The world contacts of a sphere (world units) whose instance has the flags.
    std::vector<worldcontacts::Contact> Contacts(const FVEC3& centre, float radius, uint32_t flags = 0) {
        probe_->Instance().flags = flags;
        return probe_->Contacts(worldcontacts::ContactProbe::SPHERE, radius * 0.01f, KitVec(Vec3Scale(centre, 0.01f)));
    }
    // A sphere of radius 20 centred here sinks 5 into the top of a mid-air box.
    static FVEC3 OnTop(const FVEC3& box) { return Vec3Add(box, FVEC3{0, 35, 0}); }
    int ContactCount(const FVEC3& centre, float radius, uint32_t flags = 0) {
        return static_cast<int>(Contacts(centre, radius, flags).size());
    }

    std::unique_ptr<CDynamicsManager> manager_;
    std::unique_ptr<worldcontacts::ContactProbe> probe_;
};

TEST_F(DynWorldQueriesTest, AModelMeetsTheFloorAndWhatStandsOnItAndNothingInMidAir) {
    EXPECT_EQ(ContactCount(FVEC3{-500, 150, 0}, 50.0f), 0) << "mid-air";
    const std::vector<worldcontacts::Contact> floor = Contacts(FVEC3{-500, 20, 0}, 50.0f);
    ASSERT_FALSE(floor.empty());
    EXPECT_EQ(floor[0].instance, env_->FindInstance("AFloor")) << "the contact carries the instance it touched";
    EXPECT_NEAR(floor[0].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(floor[0].penetration, 0.3f, 1e-3f);
    // Against the pillar's foot as well: the pillar's sides too.
    bool pillar = false;
    for (const auto& c : Contacts(FVEC3{-600, 20, 150}, 60.0f)) pillar = pillar || c.instance == rooms_.pillarA;
    EXPECT_TRUE(pillar);
}

TEST_F(DynWorldQueriesTest, NoWorldTrianglesBeforeTheLevelIsLoadedNorAfterItEnds) {
    manager_->ReleaseLevelBuffers();
    EXPECT_EQ(ContactCount(FVEC3{-500, 20, 0}, 50.0f), 0);
    EXPECT_EQ(manager_->GetWorldMeshes().Count(), 0);
    manager_->AllocateLevelBuffers();
    EXPECT_GT(ContactCount(FVEC3{-500, 20, 0}, 50.0f), 0);
}

// Every instance's polygons become one fixed mesh in world metres, made once; an instance that
// moves gets its mesh again from where it stands, a disabled (broken) one loses it.
TEST_F(DynWorldQueriesTest, InstanceMeshesAreMadeOnceAgainWhenMovedAndDroppedWhenBroken) {
    CWorldMeshCache& meshes = manager_->GetWorldMeshes();
    CEnvInstance* plain = env_->FindInstance("midAirPlain");
    ASSERT_NE(plain, nullptr);
    // The level's first step makes the mesh of every static instance.
    manager_->Step();
    const int builds = meshes.Builds();
    EXPECT_GT(builds, 2);
    EXPECT_EQ(meshes.Count(), builds);
    EXPECT_GT(ContactCount(OnTop(kPlainBox), 20.0f), 0);
    EXPECT_EQ(meshes.Builds(), builds);
    CWorldMeshCache::Entry* entry = meshes.Find(plain, plain->object);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(meshes.Builds(), builds) << "found, not built again";
    EXPECT_EQ(plat::PhysMeshTriangleCount(entry->mesh), 12) << "a box's six faces, two triangles each";
    for (int t = 0; t < 12; ++t) {
        const auto* owner = static_cast<const CDynamicsManager::OwnerEntry*>(plat::PhysMeshTriangleData(entry->mesh, t));
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->instance, plain);
    }
    // Moved 3 m along x: the old place is empty, the new one solid.
    const FVEC3 moved = Vec3Add(kPlainBox, FVEC3{300, 0, 0});
    plain->SetPosition(moved, 1);
    EXPECT_EQ(ContactCount(OnTop(kPlainBox), 20.0f), 0);
    EXPECT_GT(ContactCount(OnTop(moved), 20.0f), 0);
    EXPECT_EQ(meshes.Builds(), builds + 1);
    EXPECT_EQ(meshes.Count(), builds);
    plain->Disable();
    meshes.DropDisabled();  // as every step does first
    EXPECT_EQ(meshes.Count(), builds - 1);
    EXPECT_EQ(ContactCount(OnTop(moved), 20.0f), 0);
    plain->Enable();
    plain->SetPosition(kPlainBox, 1);
}

// The surface's second property word's 0x10, 0x20 and 0x40 hide a polygon from moving instances
// with the flags 0x80, 0x100 and 0x200 in turn (and only from those); the same bits of the first
// word (the shots' marks and footprints) hide nothing; a polygon whose field has the bit 0x400 is
// hidden from every one.
TEST_F(DynWorldQueriesTest, InstanceFlagsAgainstSurfaceFlagsAndTheFieldBit) {
    auto surfaces = std::make_unique<CSurfaceManager>();
    for (int i = 1; i <= 3; ++i) {
        surfaces->Add(_SURFACEPROP{});
    }
    CSurfaceManager* saved = GetSurfaceManager();
    SetSurfaceManager(surfaces.get());
    const struct {
        uint32_t instanceFlags;
        uint32_t surfaceFlags;
        bool kept;
    } cases[] = {
        {0x000, 0x70, true},  {0x080, 0x10, false}, {0x080, 0x60, true},  {0x100, 0x20, false},
        {0x100, 0x50, true},  {0x200, 0x40, false}, {0x200, 0x30, true},  {0x380, 0x00, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.instanceFlags << " against " << c.surfaceFlags);
        surfaces->GetSurface(3)->intValue = static_cast<int32_t>(c.surfaceFlags);
        surfaces->GetSurface(3)->flags = 0x70;
        // The meshes keep each polygon's surface flags as the level had them: a new surface
        // table is a new level.
        manager_->ReleaseLevelBuffers();
        manager_->AllocateLevelBuffers();
        EXPECT_EQ(ContactCount(OnTop(kPlainBox), 20.0f, c.instanceFlags) > 0, c.kept);
        EXPECT_EQ(ContactCount(OnTop(kMarkedBox), 20.0f, c.instanceFlags), 0) << "the field bit 0x400";
    }
    SetSurfaceManager(saved);
}

TEST_F(DynWorldQueriesTest, TheGroundRayNamesTheFloorAndItsPoint) {
    DynRayResult hit;
    CEnvInstance* zone = nullptr;
    ASSERT_EQ(DynCastRayThroughZones(rooms_.roomA, FVEC3{-500, 100, 0}, FVEC3{-500, -100, 0}, &hit, 0, &zone), 1);
    EXPECT_EQ(hit.instance, env_->FindInstance("AFloor"));
    EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
    EXPECT_EQ(DynCastRayThroughZones(rooms_.roomA, FVEC3{-500, 100, 0}, FVEC3{-500, 50, 0}, &hit, 0, nullptr), 0);
    EXPECT_EQ(hit.instance, nullptr);
}

TEST_F(DynWorldQueriesTest, WithoutAnEnvironmentTheWorldIsEmpty) {
    CEnvironment* saved = g_pEnvironment;
    g_pEnvironment = nullptr;
    DynRayResult hit;
    EXPECT_EQ(DynCastRayThroughZones(rooms_.roomA, FVEC3{-500, 100, 0}, FVEC3{-500, -100, 0}, &hit, 0, nullptr), 0);
    manager_->ReleaseLevelBuffers();
    manager_->AllocateLevelBuffers();
    EXPECT_EQ(ContactCount(FVEC3{-500, 20, 0}, 50.0f), 0);
    EXPECT_EQ(DynChangeZoneAfterMove(rooms_.pillarA, FVEC3{-100, 50, 0}, FVEC3{100, 50, 0}), 0);
    g_pEnvironment = saved;
}

}  // namespace dynworldqueriestest

namespace dynownerquerytest {

int RefusesToBlockOwnerQuery(const CEnvInstance* /*instance*/) { return 0; }

TEST(DynOwnerQueryTest, OwnersAreObstaclesUntilTheObjectsAnswerAndTheGapIsReportedOnce) {
    queryworld::QueryReportLog reports;
    ResetDynOwnerQueryReport();
    SetDynObstacleQuery(nullptr);
    CEnvInstance plain;
    CEnvInstance owned;
    owned.owner = reinterpret_cast<CHLO*>(&owned);
    EXPECT_EQ(DynOwnerActsAsObstacle(nullptr), 1);
    EXPECT_EQ(DynOwnerActsAsObstacle(&plain), 1);
    EXPECT_TRUE(reports.lines.empty()) << "an instance without an owner asks nothing";
    EXPECT_EQ(DynOwnerActsAsObstacle(&owned), 1);
    EXPECT_EQ(DynOwnerActsAsObstacle(&owned), 1);
    EXPECT_EQ(reports.lines.size(), 1u);
    SetDynObstacleQuery(&RefusesToBlockOwnerQuery);
    EXPECT_EQ(DynOwnerActsAsObstacle(&owned), 0);
    EXPECT_EQ(DynOwnerActsAsObstacle(&plain), 1);
    SetDynObstacleQuery(nullptr);
    owned.owner = nullptr;
}

}  // namespace dynownerquerytest
