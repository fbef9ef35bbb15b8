// The physics objects' world queries against a real world (two walled rooms): the sphere query
// that fills the manager's triangle list, the ground ray and the zone change after a move.
#include <gtest/gtest.h>

#include <memory>

#include "QueryTestSupport.h"

#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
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
        heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "DynWorldQueriesHeap");
        savedHeap_ = g_pGlobalHeap;
        g_pGlobalHeap = heap_.get();
        manager_ = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager_.get();
        manager_->AllocateLevelBuffers();
    }
    void TearDown() override {
        g_pDynamicsManager = nullptr;
        manager_.reset();
        g_pGlobalHeap = savedHeap_;
        heap_.reset();
        QueryWorldTest::TearDown();
    }
    // The triangles the sphere query hands the manager for a moving instance at the centre.
    int Triangles(const FVEC3& centre, float radius) {
        manager_->ResetQuery();
        CDynamicsManager::WorldQuery& query = manager_->Query();
        query.record = DynSphereQueryRecord{};
        query.instance = &moving_;
        query.object = nullptr;
        query.centre = centre;
        DynCollideSphere(rooms_.roomA, centre, radius, &CDynamicsManager::AddWorldPolygon, &query.record, 1.0f);
        return manager_->TriangleCount();
    }

    std::unique_ptr<CLinearBuffer> heap_;
    CLinearBuffer* savedHeap_ = nullptr;
    std::unique_ptr<CDynamicsManager> manager_;
    CEnvInstance moving_;
};

TEST_F(DynWorldQueriesTest, TheSphereQueryFeedsTheFloorsTrianglesAndNothingInMidAir) {
    EXPECT_EQ(Triangles(FVEC3{-500, 150, 0}, 50.0f), 0) << "mid-air";
    const int floor = Triangles(FVEC3{-500, 20, 0}, 50.0f);
    EXPECT_GT(floor, 0);
    EXPECT_LE(manager_->VertexCount(), CDynamicsManager::kMaxWorldVertices);
    // Against the pillar's foot as well: more polygons, never more than the list holds.
    EXPECT_GT(Triangles(FVEC3{-600, 20, 150}, 60.0f), floor);
}

// Surface flags 0x10, 0x20 and 0x40 hide a polygon from moving instances with the flags 0x80,
// 0x100 and 0x200 in turn (and only from those); a polygon whose field has the bit 0x400 is hidden
// from every one.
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
        surfaces->GetSurface(3)->flags = c.surfaceFlags;
        moving_.flags = c.instanceFlags;
        EXPECT_EQ(Triangles(kPlainBox, 40.0f) > 0, c.kept);
        EXPECT_EQ(Triangles(kMarkedBox, 40.0f), 0) << "the field bit 0x400";
    }
    moving_.flags = 0;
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
    EXPECT_EQ(Triangles(FVEC3{-500, 20, 0}, 50.0f), 0);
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
