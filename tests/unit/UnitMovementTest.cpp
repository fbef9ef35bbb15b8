// Units sent about a small hand-made world: a 16-leaf quad tree over -400..400 with a wall across
// x 0..200 that leaves a gap at its north end, a blocked leaf in the north-west corner, and one
// route marker per walkable leaf. Movement orders, the scan, confinement to search regions, route
// following, stuck recovery, formation points, leaps, intercepts and clamping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/HLOGrunt.h"
#include "objects/MovementStates.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "tools/owenv/NavText.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace unitmovementtest {

// Leaves (half 100) in the tree's child order; flags 3 walkable with a marker, 0 blocked.
const char kWalledTree[] =
    "node 0 0 1 0 0 400\n"
    "node 0 0 5 -200 -200 200\nnode 0 0 9 200 -200 200\nnode 0 0 13 -200 200 200\nnode 0 0 17 200 200 200\n"
    "node 3 0 - -300 -300 100\nnode 3 1 - -100 -300 100\nnode 3 2 - -300 -100 100\nnode 3 3 - -100 -100 100\n"
    "node 0 0 - 100 -300 100\nnode 3 4 - 300 -300 100\nnode 0 0 - 100 -100 100\nnode 3 5 - 300 -100 100\n"
    "node 3 6 - -300 100 100\nnode 3 7 - -100 100 100\nnode 0 0 - -300 300 100\nnode 3 8 - -100 300 100\n"
    "node 0 0 - 100 100 100\nnode 3 10 - 300 100 100\nnode 3 9 - 100 300 100\nnode 3 11 - 300 300 100\n"
    "markers 12\nblocked 4\n";
// The index is the marker number that the walkable leaves carry in kWalledTree, and each position
// is that leaf's centre. The two tables must be changed together.
const FVEC3 kMarkers[12] = {{-300, 0, -300}, {-100, 0, -300}, {-300, 0, -100}, {-100, 0, -100}, {300, 0, -300}, {300, 0, -100},
                            {-300, 0, 100},  {-100, 0, 100},  {-100, 0, 300},  {100, 0, 300},   {300, 0, 100},  {300, 0, 300}};
// Each link is listed once and LayWorld adds it in both directions. The pair 8-9 is the one link
// between the west and east sides, so the way from marker 3 to marker 5 runs 3, 7, 8, 9, 11, 10,
// 5.
const int kLinks[][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {2, 6}, {3, 7}, {6, 7}, {7, 8}, {8, 9}, {9, 11}, {11, 10}, {10, 5}, {5, 4}};

// Record appends to both lists, so index i means the same event in each as long as they are
// cleared together.
std::vector<int> g_events;
std::vector<std::vector<int32_t>> g_eventWords;
// Stands in the level table as its event handler. It copies the block's words, as many as the
// event's info says, so the tests can read them after the call has returned.
int Record(int code, int* block)
{
    g_events.push_back(code);
    g_eventWords.emplace_back(block, block + GetLevelEventInfo(code).wordCount);
    return 0;
}

// A soldier with a body in the world, for the formation points.
class PlacedSoldier : public CHLOGrunt {
public:
    // Made directly instead of through manager_, so the test owns it. Instance is left for the
    // test to set wherever a position is needed.
    explicit PlacedSoldier(int32_t id) : CHLOGrunt(1, id, 100.0f) {}
};

class UnitMovementTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so the failure has
        // to be checked here.
        if (HasFatalFailure()) return;
        // Makes the manager build a CHLOTestUnit for the soldier kind. Unit() relies on it when it
        // casts what CreateHLO returns, so this has to come before the first unit.
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        // The game clock is a global that outlives the fixture; TearDown puts the old one back.
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        // Starts the game at 5 s, so that a time stamp still at 0 lies well in the past.
        clock_->AdvanceMs(5000);
        // A waypoint text with nothing but its end word; the 9 is that word's length, so the
        // second argument points just past it.
        const char* empty = "ENDWAYPTS";
        const char* cursor = empty;
        waypoints_.Read(&cursor, empty + 9, 60, 0);
        g_pWaypointManager = &waypoints_;
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        g_eventWords.clear();
        LayWorld(true);
        g_pRegionManager = &regions_;
    }
    void TearDown() override {
        // The units go first, while the clock, tree, markers and router they may use are still in
        // place. The manager can be null if the base set-up failed.
        if (manager_ != nullptr) manager_->PurgeHLOs();
        // The players are globals too, and must not keep pointers to units that have just been
        // purged.
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_pQuadTree = nullptr;
        g_pMarkerManager = nullptr;
        g_pRouter = nullptr;
        g_pRegionManager = nullptr;
        g_pLevelTable = nullptr;
        g_pWaypointManager = nullptr;
        g_pGameClock = savedClock_;
        ObjectWorldTest::TearDown();
    }
    // The tree, the markers (with the wall's gap linked or not) and a router.
    void LayWorld(bool gapLinked) {
        // The text is turned into the binary form and read back by the game's own tree parser, so
        // the tests run on a tree loaded in the usual way. A second call replaces the tree,
        // markers and router, and has to come before the units that are to use them.
        navtext::TreeFile file;
        std::string error;
        ASSERT_TRUE(navtext::ParseQtd(kWalledTree, file, error)) << error;
        const std::vector<uint8_t> bytes = navtext::WriteQtd(file);
        tree_ = ParseQuadTree(bytes.data(), bytes.size(), &error);
        ASSERT_NE(tree_, nullptr) << error;
        g_pQuadTree = tree_.get();
        markers_ = std::make_unique<CMarkerManager>(12u);
        for (uint32_t i = 0; i < 12; ++i) {
            markers_->SetMarkerPosition(i, kMarkers[i]);
            markers_->GetMarker(i)->flags = RMF_QUADTREE;
        }
        for (const auto& l : kLinks) {
            // Leaving out 8-9 splits the markers into 0 to 8 in the west and 9, 10, 11, 5 and 4 in
            // the east, with no route between them.
            if (!gapLinked && ((l[0] == 8 && l[1] == 9) || (l[0] == 9 && l[1] == 8))) continue;
            markers_->AddLinkWithKind(static_cast<uint16_t>(l[0]), static_cast<uint16_t>(l[1]), -1);
            markers_->AddLinkWithKind(static_cast<uint16_t>(l[1]), static_cast<uint16_t>(l[0]), -1);
        }
        // The globals are pointed at the new objects straight after they are built, since
        // assigning the unique_ptr has destroyed the old ones.
        g_pMarkerManager = markers_.get();
        router_ = std::make_unique<CRouter>(12u);
        g_pRouter = router_.get();
    }
    // Makes a unit through the manager and readies it for orders. Returns null if nothing was made
    // or if the object is not a unit.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at) {
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = 1;
        CHLO* made = manager_->CreateHLO(*def);
        // Recorded events name a unit by its ID, so one that is still -1 gets a free number.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        auto* unit = made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
        if (unit != nullptr) {
            // The route needs its memory before the first order, and an unforced order is refused
            // unless the unit can move.
            unit->MoveInfo.AllocMemory();
            unit->SetCanMove(1);
        }
        return unit;
    }
    // At the default 20 ms, 50 frames are one second of game time; the frame counts in the tests
    // follow from that.
    void Frames(int count, uint32_t ms = 20) {
        for (int i = 0; i < count; ++i) {
            clock_->AdvanceMs(ms);
            // As the level's frame does: the marker costs decay and the sight tests restart.
            markers_->Update();
            manager_->Update();
        }
    }
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    static int Count(int code) {
        int n = 0;
        for (int c : g_events) n += c == code ? 1 : 0;
        return n;
    }
    void AddSphere(const char* name, const FVEC3& centre, float radius) {
        _REGION r;
        r.kind = REGION_SPHERE;
        // Units name their search regions by this same hash of the name.
        r.nameHash = CalcHash(name);
        r.sphere.centre = centre;
        r.sphere.radius = radius;
        regions_.Add(r);
    }

    CHandTimeSource time_;
    // Reads its time from time_, so it is declared after it and destroyed before it.
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CWaypointManager waypoints_;
    LevelFuncs table_{};
    // The fixture owns the tree, markers and router; the globals the movement code uses merely
    // point at them.
    std::unique_ptr<CQuadTree> tree_;
    std::unique_ptr<CMarkerManager> markers_;
    std::unique_ptr<CRouter> router_;
    CRegionManager regions_;
};

// ---- Orders ----

TEST_F(UnitMovementTest, OrdersAsOneTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        FVEC3 from, to;
        int canMove, force;
        int answer;
        int32_t action;
        bool routed;  // a route over markers (else a straight one, or none)
    } cases[] = {
        {"clear line", {-300, 0, -300}, {-100, 0, -100}, 1, 0, 1, FOLLOW_ROUTE, false},
        {"wall with a detour", {-100, 0, -100}, {300, 0, -100}, 1, 0, 1, FOLLOW_ROUTE, true},
        {"goal in a blocked leaf", {-100, 0, -100}, {-300, 0, 300}, 1, 0, 1, ROUTE_SCANNING, false},
        {"outside the tree", {-100, 0, -100}, {900, 0, 0}, 1, 0, 0, HOLD_POSITION, false},
        {"NaN target", {-100, 0, -100}, {nan, 0, 0}, 1, 0, 0, HOLD_POSITION, false},
        {"orders not accepted", {-300, 0, -300}, {-100, 0, -100}, 0, 0, 0, HOLD_POSITION, false},
        {"orders not accepted, forced", {-300, 0, -300}, {-100, 0, -100}, 0, 1, 1, FOLLOW_ROUTE, false},
    };
    // The tree ends at 400, so x 900 is outside it. The blocked leaf at (-300, 300) is inside but
    // has no marker, so that order is accepted and a scan has to look for one.
    for (const Case& c : cases) {
        CHLOTestUnit* u = Unit(c.what, c.from);
        ASSERT_NE(u, nullptr);
        u->SetCanMove(c.canMove);
        // Gives each case a frame time of its own, because route searches are limited per frame.
        clock_->AdvanceMs(20);
        EXPECT_EQ(u->MoveTo(&c.to, 0xFFFF, c.force), c.answer) << c.what;
        EXPECT_EQ(u->Action, c.action) << c.what;
        if (c.action == FOLLOW_ROUTE) {
            EXPECT_EQ(u->DestinationKind, 2) << c.what;
            // A straight route has at most one point, while a way over the markers has more.
            EXPECT_EQ(u->MoveInfo.GetLength() > 1, c.routed) << c.what;
        }
    }
}

TEST_F(UnitMovementTest, TheFourthRoutedOrderOfAFrameWaitsAndTheUpdateRoutesItLater) {
    std::vector<CHLOTestUnit*> units;
    // All five stand at x -100 with z from -100 to -60, inside marker 3's leaf, and the target is
    // behind the wall, so each order needs a marker search.
    for (int i = 0; i < 5; ++i) units.push_back(Unit("Walker", FVEC3{-100.0f, 0, -100.0f + 10.0f * static_cast<float>(i)}));
    const FVEC3 target{300, 0, -100};
    clock_->AdvanceMs(20);
    // The answer is 1 for the waiting units too; whether a route exists yet shows in Action.
    for (CHLOTestUnit* u : units) EXPECT_EQ(u->MoveTo(&target, 0xFFFF, 0), 1);
    EXPECT_EQ(units[2]->Action, FOLLOW_ROUTE);
    EXPECT_EQ(units[3]->Action, WAITING_FOR_ROUTER);
    EXPECT_EQ(units[4]->Action, WAITING_FOR_ROUTER);
    EXPECT_NEAR(units[4]->MoveInfo.GetDestination().x, 300.0f, 0.01f) << "the order is kept for the retry";
    Frames(1);
    EXPECT_EQ(units[3]->Action, FOLLOW_ROUTE) << "re-issued by the unit update next frame";
    EXPECT_EQ(units[4]->Action, FOLLOW_ROUTE);
    EXPECT_GT(units[4]->MoveInfo.GetLength(), 1u);
}

TEST_F(UnitMovementTest, TheSameTargetWithinFiftyOnlyNotesTheRequestTime) {
    CHLOTestUnit* u = Unit("Walker", FVEC3{-100, 0, -100});
    const FVEC3 target{300, 0, -100};
    clock_->AdvanceMs(20);
    ASSERT_EQ(u->MoveTo(&target, 0xFFFF, 0), 1);
    // Length, steering point and destination are compared after the second order to show that the
    // route itself was left alone.
    const uint32_t length = u->MoveInfo.GetLength();
    const FVEC3 steering = *u->MoveInfo.GetWaypoint();
    clock_->AdvanceMs(3000);
    // 40 from the first target, so within the 50 that count as the same place.
    const FVEC3 near{300, 0, -60};
    EXPECT_EQ(u->MoveTo(&near, 0xFFFF, 0), 1);
    EXPECT_EQ(u->LastRouteRequest, GameMilliseconds());
    EXPECT_EQ(u->MoveInfo.GetLength(), length);
    EXPECT_EQ(u->MoveInfo.GetWaypoint()->x, steering.x);
    EXPECT_EQ(u->MoveInfo.GetDestination().z, -100.0f) << "the route keeps its first destination";
    // Re-planning every frame raises marker costs at most once a second.
    const float cost = markers_->GetMarker(9)->costFactor;
    const FVEC3 other{300, 0, -300};
    clock_->AdvanceMs(20);
    ASSERT_EQ(u->MoveTo(&other, 0xFFFF, 0), 1);
    EXPECT_EQ(markers_->GetMarker(9)->costFactor, cost) << "within 1000 ms of the last request";
}

TEST_F(UnitMovementTest, APartialRouteAnswersZeroWhileTheUnitWalksIt) {
    // Cuts the east side off before the unit is made, so the best the router can offer is part of
    // the way.
    LayWorld(false);
    CHLOTestUnit* u = Unit("Walker", FVEC3{-100, 0, -100});
    const FVEC3 target{300, 0, -100};
    clock_->AdvanceMs(20);
    // A 0 here does not mean the unit stands still: the checks below find it following a route.
    // Callers that need to know have to look at Action or LastRouterStatus.
    EXPECT_EQ(u->MoveTo(&target, 0xFFFF, 0), 0);
    EXPECT_EQ(u->LastRouterStatus, ROUTE_PARTIAL);
    EXPECT_EQ(u->Action, FOLLOW_ROUTE) << "the unit walks what there is";
    EXPECT_EQ(u->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
}

TEST_F(UnitMovementTest, AUnitConfinedToTwoOverlappingRegionsStopsShortOfTheirUnionsExit) {
    // Two spheres along z = -300: x -400..-200 and -250..-50; the target lies beyond both.
    AddSphere("RegionA", FVEC3{-300, 0, -300}, 100.0f);
    AddSphere("RegionB", FVEC3{-150, 0, -300}, 100.0f);
    CHLOTestUnit* u = Unit("Dog", FVEC3{-350, 0, -300});
    // The hash is unsigned and the region list takes it as a signed number, hence the cast.
    ASSERT_EQ(u->AddSearchRegion(static_cast<int32_t>(CalcHash("RegionA"))), 1);
    ASSERT_EQ(u->AddSearchRegion(static_cast<int32_t>(CalcHash("RegionB"))), 1);
    const FVEC3 target{-20, 0, -300};
    EXPECT_EQ(u->MoveTo(&target, 0xFFFF, 0), 1);
    // Together the spheres cover x -400 to -50 along this line. The way to -20 leaves them at -50,
    // and 200 back from there is -250, which lies in both spheres.
    EXPECT_NEAR(u->MoveInfo.GetDestination().x, -250.0f, 0.5f) << "200 before the union's exit at -50";
    EXPECT_NEAR(u->Destination.x, -250.0f, 0.5f);
    // Outside both with a target outside both: the unit stays where it is.
    CHLOTestUnit* out = Unit("Stray", FVEC3{-100, 0, -100});
    // Region A ends 100 from (-300, -300). The unit is about 283 from that centre and the target
    // 200, so both are outside. The order is still answered with 1, but no route is made.
    out->AddSearchRegion(static_cast<int32_t>(CalcHash("RegionA")));
    const FVEC3 away{-300, 0, -100};
    EXPECT_EQ(out->MoveTo(&away, 0xFFFF, 0), 1);
    EXPECT_NEAR(out->Destination.x, -100.0f, 0.5f);
    EXPECT_EQ(out->MoveInfo.GetLength(), 0u);
}

// ---- The scan and route following ----

TEST_F(UnitMovementTest, AScanFindsTheGoalMarkerRoutesAndTheWalkEndsWithEventTwelve) {
    CHLOTestUnit* u = Unit("Walker", FVEC3{-100, 0, -100});
    // In the blocked north-west leaf, which has no marker of its own.
    const FVEC3 target{-300, 20, 300};
    ASSERT_EQ(u->MoveTo(&target, 0xFFFF, 0), 1);
    ASSERT_EQ(u->Action, ROUTE_SCANNING);
    EXPECT_EQ(u->MoveInfo.GetScanPhase(), 2u) << "the start marker was known";
    // The scan is spread over frames, so the test runs it until the action changes; the limit of
    // 100 keeps a stalled scan from hanging the test.
    int frames = 0;
    while (u->Action == ROUTE_SCANNING && frames < 100) Frames(1), ++frames;
    ASSERT_EQ(u->Action, FOLLOW_ROUTE) << "phase " << u->MoveInfo.GetScanPhase();
    EXPECT_EQ(u->DestinationKind, 2);
    // A player's unit reaching phase 3 is held instead.
    CHLOTestUnit* player = Unit("Player", FVEC3{-300, 0, -300});
    // From here on this unit counts as the player's, which is what changes the scan's outcome. The
    // link is undone below before the next walk.
    g_localPlayers[0].controlledUnit = player;
    ASSERT_EQ(player->MoveTo(&target, 0xFFFF, 1), 1);
    frames = 0;
    while (player->Action == ROUTE_SCANNING && frames < 100) Frames(1), ++frames;
    EXPECT_EQ(player->Action, HOLD_POSITION);
    g_localPlayers[0].controlledUnit = nullptr;

    // The routed walk round the wall ends in event 12 with the unit near its target.
    CHLOTestUnit* walker = Unit("Detour", FVEC3{-100, 0, -100});
    const FVEC3 goal{300, 0, -100};
    ASSERT_EQ(walker->MoveTo(&goal, 0xFFFF, 0), 1);
    // Matches the ID in the event's first word, because the units from the earlier parts are still
    // in the world and can raise event 12 themselves.
    auto arrived = [&] {
        for (size_t i = 0; i < g_events.size(); ++i)
            if (g_events[i] == 12 && g_eventWords[i][0] == walker->ID) return true;
        return false;
    };
    // Both lists are cleared so that their indices keep matching in the search above.
    g_events.clear();
    g_eventWords.clear();
    float northmost = -1000.0f;
    frames = 0;
    // At most 1500 frames, or 30 s of game time.
    while (!arrived() && frames < 1500) {
        Frames(1), ++frames;
        northmost = std::max(northmost, At(walker).z);
    }
    ASSERT_TRUE(arrived());
    EXPECT_LT(Vec3Length(Vec3Sub(At(walker), goal)), 120.0f);
    // The wall fills x 0 to 200 from z -400 up to 200, so a z beyond 200 shows that the unit went
    // round its north end.
    EXPECT_GT(northmost, 200.0f) << "through the gap in the wall's north end";
}

TEST_F(UnitMovementTest, AScanFromABlockedLeafFindsTheStartMarkerFirstAndStopsAtPhaseFourWithNoRoute) {
    // In the wall's leaf: no start marker, so the scan begins at phase 1.
    CHLOTestUnit* u = Unit("Walled", FVEC3{100, 0, -100});
    // The unit must not start with a remembered marker, or the scan could skip phase 1, the search
    // for the start marker.
    u->MoveInfo.ClearNearestMarker();
    const FVEC3 target{300, 0, -100};
    ASSERT_EQ(u->MoveTo(&target, 0xFFFF, 0), 1);
    ASSERT_EQ(u->Action, ROUTE_SCANNING);
    EXPECT_EQ(u->MoveInfo.GetScanPhase(), 1u);
    int frames = 0;
    while (u->Action == ROUTE_SCANNING && frames < 100) Frames(1), ++frames;
    EXPECT_EQ(u->Action, FOLLOW_ROUTE);
    EXPECT_TRUE(u->MoveInfo.HasNearestMarker()) << "the source scan's marker became the nearest";

    // With every marker isolated the scans find none and the search has no route: phase 4, the
    // unit left scanning until its AI orders something else.
    for (uint32_t i = 0; i < 12; ++i) markers_->GetMarker(i)->flags |= RMF_ISOLATED;
    CHLOTestUnit* lost = Unit("Lost", FVEC3{100, 0, -100});
    lost->MoveInfo.ClearNearestMarker();
    ASSERT_EQ(lost->MoveTo(&target, 0xFFFF, 0), 1);
    frames = 0;
    while (lost->MoveInfo.GetScanPhase() != 4 && frames < 100) Frames(1), ++frames;
    EXPECT_EQ(lost->MoveInfo.GetScanPhase(), 4u);
    EXPECT_EQ(lost->LastRouterStatus, ROUTE_NONE);
    // Five more frames show that phase 4 is a resting state: the action does not change by itself.
    Frames(5);
    EXPECT_EQ(lost->Action, ROUTE_SCANNING);
}

// ---- Saved on the way ----

// A unit saved on its way is ordered there again by the load, from where it stands: its unit part
// read into a fresh unit at the same place, as a load into a fresh level start does. It goes on
// to where it was going, and a patrol routed to its waypoint goes on round its patrol from there.
TEST_F(UnitMovementTest, AUnitSavedOnItsWayIsOrderedAgainToWhereItWasGoing) {
    // At the same place as the target of the first and third cases, so one destination check
    // serves them all. Its link to the second waypoint gives the patrol somewhere to go on to.
    const int32_t beyond = waypoints_.AddWaypoint(FVEC3{300, 0, -100}, FVEC3{});
    const int32_t next = waypoints_.AddWaypoint(FVEC3{300, 0, -300}, FVEC3{});
    waypoints_.SetLinks(beyond, next, -1, 0);
    struct Case {
        const char* what;
        FVEC3 target;
        int32_t action;  // the saved unit's
    } cases[] = {
        {"a patrol routed round the wall to its waypoint", {300, 0, -100}, FOLLOW_ROUTE},
        {"scanning for a goal in a blocked leaf", {-300, 20, 300}, ROUTE_SCANNING},
        {"waiting for the router", {300, 0, -100}, WAITING_FOR_ROUTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHLOTestUnit* saved = Unit("Saved", FVEC3{-100, 0, -100});
        ASSERT_NE(saved, nullptr);
        clock_->AdvanceMs(20);
        if (c.action == FOLLOW_ROUTE) {
            // RouteToWaypoint turns the patrol into a routed walk, so Action becomes FOLLOW_ROUTE
            // while the waypoint stays the goal. The 20 frames, 0.4 s, put the unit on its way
            // before it is saved.
            saved->SetWaypoint(beyond);
            saved->SetAction(0, FOLLOW_WAYPOINTS);
            ASSERT_EQ(saved->RouteToWaypoint(), 1);
            Frames(20);
        } else if (c.action == WAITING_FOR_ROUTER) {
            while (router_->CanSearch() != 0) router_->Search(0, 1, 1);
            // The router's searches for this frame have been used up just above, so this order has
            // to wait.
            ASSERT_EQ(saved->MoveTo(&c.target, 0xFFFF, 0), 1);
        } else {
            ASSERT_EQ(saved->MoveTo(&c.target, 0xFFFF, 0), 1);
        }
        ASSERT_EQ(saved->Action, c.action);
        // Exactly the size of a unit's saved part; the Ok() check below shows that it was not
        // overrun.
        std::vector<uint8_t> part(kUnitSaveSize);
        ByteWriter out(part.data(), part.size());
        saved->SaveUnit(out);
        ASSERT_TRUE(out.Ok());
        // Noted before the unit is switched off, to compare with what the load restores.
        const int32_t toWaypoint = saved->WaypointRoutePending;
        // Switched off once its bytes are written, so the loaded unit takes its place instead of
        // acting beside it.
        saved->Activate(0);

        CHLOTestUnit* loaded = Unit("Loaded", At(saved));
        ByteReader in(part.data(), part.size());
        // The action, the pending waypoint and the destination are checked straight after the
        // load, before a frame runs, so they come from the restore itself.
        loaded->RestoreUnit(in);
        EXPECT_EQ(loaded->Action, c.action);
        EXPECT_EQ(loaded->WaypointRoutePending, toWaypoint);
        EXPECT_LT(Vec3Length(Vec3Sub(loaded->MoveInfo.GetDestination(), c.target)), 0.01f) << "the order it had";
        // A scanning or waiting unit needs some frames to get its route; the patrol has one
        // already and skips the loop.
        int frames = 0;
        while (loaded->Action != FOLLOW_ROUTE && frames < 100) Frames(1), ++frames;
        ASSERT_EQ(loaded->Action, FOLLOW_ROUTE);
        EXPECT_LT(Vec3Length(Vec3Sub(loaded->MoveInfo.GetDestination(), c.target)), 0.01f) << "routed there";
        // The walk to the waypoint and beyond concerns the patrol case alone.
        if (c.action != FOLLOW_ROUTE) continue;
        g_events.clear();
        g_eventWords.clear();
        frames = 0;
        while (loaded->Waypoint == beyond && frames < 1500) Frames(1), ++frames;
        EXPECT_EQ(loaded->Waypoint, next) << "the patrol goes on from the waypoint";
        EXPECT_EQ(loaded->Action, FOLLOW_WAYPOINTS);
        bool reached = false;
        // Event 10 carries the unit's ID in its first word and the waypoint it reached in its
        // second.
        for (size_t i = 0; i < g_events.size(); ++i)
            reached = reached || (g_events[i] == 10 && g_eventWords[i][0] == loaded->ID && g_eventWords[i][1] == beyond);
        EXPECT_TRUE(reached) << "event 10 for the waypoint reached";
    }
}

// ---- Stuck units ----

TEST_F(UnitMovementTest, StuckTimeGrowsOnlyWhileObstructedDecaysTwiceAsFastAndIsCapped) {
    struct Case {
        const char* what;
        int32_t action;
        int result;
        float achieved;
        int frames;
        float start, expect;
    } cases[] = {
        {"full achievement never accumulates", FOLLOW_ROUTE, 2, 1.0f, 100, 0.0f, 0.0f},
        {"nothing achieved for 2 s", FOLLOW_ROUTE, 2, 0.0f, 100, 0.0f, 2.0f},
        {"following waypoints counts too", FOLLOW_WAYPOINTS, 2, 0.0f, 50, 0.0f, 1.0f},
        {"holding never accumulates", HOLD_POSITION, 2, 0.0f, 100, 0.0f, 0.0f},
        {"unobstructed decays twice as fast", FOLLOW_ROUTE, 0, 0.0f, 25, 2.0f, 1.0f},
        {"decay stops at 0", FOLLOW_ROUTE, 0, 0.0f, 100, 1.0f, 0.0f},
        {"capped at 4", FOLLOW_ROUTE, 2, 0.0f, 300, 0.0f, 4.0f},
    };
    // At 20 ms a frame, 100 obstructed frames add 2 s. Decay is twice as fast, so 25 frames (0.5
    // s) bring 2.0 down to 1.0, and 100 frames would take 4 s off 1.0 but stop at 0. The last case
    // would reach 6 s and is capped at 4.
    for (const Case& c : cases) {
        CHLOTestUnit* u = Unit(c.what, FVEC3{-300, 0, -300});
        // Action is written directly, so no state change runs and the time depends on the table's
        // values alone.
        u->Action = c.action;
        u->StuckTime = c.start;
        for (int i = 0; i < c.frames; ++i) {
            clock_->AdvanceMs(20);
            u->UpdateStuckTime(c.result, c.achieved);
        }
        EXPECT_NEAR(u->StuckTime, c.expect, 0.01f) << c.what;
    }
}

TEST_F(UnitMovementTest, StuckOnTheLastLegHoldsWithEventTwelveElsewhereItIsStuckWhilstRouting) {
    CHLOTestUnit* last = Unit("Last", FVEC3{-300, 0, -300});
    const FVEC3 near{-100, 0, -100};
    ASSERT_EQ(last->MoveTo(&near, 0xFFFF, 0), 1);
    // Set by hand instead of letting the unit run against something; 2.5 s is enough for the next
    // update to treat it as stuck.
    last->StuckTime = 2.5f;
    g_events.clear();
    Frames(1);
    EXPECT_EQ(last->Action, HOLD_POSITION);
    EXPECT_EQ(last->MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE);
    EXPECT_EQ(last->MoveEnded, 1);
    // An ASSERT, because the next line reads the words of the first recorded event.
    ASSERT_EQ(Count(12), 1);
    EXPECT_EQ(g_eventWords[0][0], last->ID);

    CHLOTestUnit* routed = Unit("Routed", FVEC3{-100, 0, -100});
    const FVEC3 far{300, 0, -100};
    ASSERT_EQ(routed->MoveTo(&far, 0xFFFF, 0), 1);
    // More than two points means markers still lie ahead, so this unit is not on its last leg and
    // OnStuck takes the other branch.
    ASSERT_GT(routed->MoveInfo.GetLength(), 2u);
    EXPECT_EQ(routed->OnStuck(), 1);
    EXPECT_EQ(routed->Action, STUCK_WHILST_ROUTING);
    // Kept so that the unit can go back to its route after the recovery.
    EXPECT_EQ(routed->PreviousAction, FOLLOW_ROUTE);
}

TEST_F(UnitMovementTest, AnUnseenStuckUnitIsPutAtItsGoalASeenOneReplansAfterTwoSeconds) {
    CHLOTestUnit* unseen = Unit("Unseen", FVEC3{-100, 0, -100});
    const FVEC3 far{300, 0, -100};
    ASSERT_EQ(unseen->MoveTo(&far, 0xFFFF, 0), 1);
    ASSERT_EQ(unseen->OnStuck(), 1);
    // Read before the frame that moves the unit, to compare with where it ends up.
    const FVEC3 goal = unseen->Destination;
    Frames(1);
    EXPECT_NEAR(At(unseen).x, goal.x, 0.5f) << "no camera and no player: nobody sees it";
    EXPECT_NEAR(At(unseen).z, goal.z, 0.5f);
    EXPECT_EQ(unseen->Action, FOLLOW_ROUTE) << "back to its previous state";

    // The player's unit stands in clear sight of the goal: the unit waits out 2000 ms and re-plans.
    CHLOTestUnit* player = Unit("Player", FVEC3{300, 0, -300});
    // Being seen by the player's unit is what rules out the jump to the goal in this half of the
    // test.
    g_localPlayers[0].controlledUnit = player;
    CHLOTestUnit* seen = Unit("Seen", FVEC3{-100, 0, -100});
    ASSERT_EQ(seen->MoveTo(&far, 0xFFFF, 0), 1);
    ASSERT_EQ(seen->OnStuck(), 1);
    const FVEC3 stood = At(seen);
    // 50 frames are 1000 ms, half the wait. The further 51 bring it to 2020 ms, just past the
    // limit of 2000.
    Frames(50);
    EXPECT_EQ(seen->Action, STUCK_WHILST_ROUTING);
    EXPECT_NEAR(At(seen).x, stood.x, 0.01f) << "seen: never moved";
    Frames(51);
    EXPECT_EQ(seen->Action, FOLLOW_ROUTE) << "re-planned after 2000 ms";
    EXPECT_NEAR(seen->MoveInfo.GetDestination().x, 300.0f, 0.5f);
}

TEST_F(UnitMovementTest, ARandomWalkProbesThirtyTwoDirectionsAndTakesTheLaterOfEqualOnes) {
    CHLOTestUnit* u = Unit("Walker", FVEC3{-300, 0, -300});
    // From z -300 to 2700 is 3000, which at speed 100 would take 30 s; the walk time is cut to 1.5
    // s.
    u->CurrentSpeed = 100.0f;
    u->MoveInfo.SetRouteDestination(FVEC3{-300, 0, 2700});
    EXPECT_FLOAT_EQ(u->GetRandomWalkTime(), 1.5f) << "3000 away at speed 100, capped";
    // Dividing by a speed of 0 must not leak into the result: it is the same 1.5 s.
    u->CurrentSpeed = 0.0f;
    EXPECT_FLOAT_EQ(u->GetRandomWalkTime(), 1.5f) << "a sitting unit";
    u->SetAction(1, ROUTING_RANDOM_DIR);
    ASSERT_EQ(u->ProbeIndex, 0);
    // One direction is probed per call, 11.25 degrees apart, and the answer stays 0 until all 32
    // are done.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(u->UpdateRandomDirection(), 0);
    }
    EXPECT_EQ(u->ProbeIndex, 32);
    // Nothing is hit over the floor: every direction is 5000 long; the last one probed that is
    // not straight behind (yaw 0, so 180 is left out) is index 31 at 348.75 degrees.
    const FVEC3 here = At(u);
    // With x first, atan2 gives a yaw that is 0 along +z. Its range is -180 to 180, so 348.75
    // comes out as -11.25, hence the 360 taken off below.
    const float yaw = std::atan2(u->Destination.x - here.x, u->Destination.z - here.z) * 57.29578f;
    EXPECT_NEAR(yaw, 348.75f - 360.0f, 0.05f);
    EXPECT_EQ(u->UpdateRandomDirection(), 1) << "walks on until the end time";
}

// ---- Formations ----

TEST_F(UnitMovementTest, FormationPointsFollowTheLeadersHeadingAndTheLeastWalking) {
    std::vector<std::unique_ptr<PlacedSoldier>> soldiers;
    auto make = [&](int32_t id, const FVEC3& at) {
        soldiers.push_back(std::make_unique<PlacedSoldier>(id));
        // The pointer stays good while the vector grows, because the vector moves the unique_ptrs
        // and not the soldiers.
        PlacedSoldier* s = soldiers.back().get();
        const FVEC3 one{1, 1, 1};
        s->Instance = env_->CreateInstance("Soldier", env_->FindOrLoadModel(-1, "Crate"), &one, at, FVEC3{}, 0, 0);
        return s;
    };
    // The leader stands at height 40 and the followers at 0, so a point at 40 must have taken its
    // height from the leader.
    PlacedSoldier* leader = make(1, FVEC3{0, 40, 0});
    PlacedSoldier* a = make(2, FVEC3{0, 0, 500});
    PlacedSoldier* b = make(3, FVEC3{0, 0, -500});
    PlacedSoldier* c = make(4, FVEC3{500, 0, 0});
    // Yaw 0 and 90, a lone follower in slot 2.
    struct Yaw {
        float yaw;
        FVEC3 expect;
    } yaws[] = {{0.0f, {175, 40, 0}}, {90.0f, {0, 40, -175}}};
    for (const Yaw& y : yaws) {
        // Slot 2's point is 175 to the side: at yaw 0 that is +x, and a quarter turn takes it to
        // -z.
        leader->Instance->SetRotation(FVEC3{0, y.yaw, 0});
        leader->Followers[0] = leader->Followers[1] = nullptr;
        leader->Followers[2] = a;
        leader->ArrangeFollowers();
        EXPECT_NEAR(a->FormationPoint.x, y.expect.x, 0.01f) << y.yaw;
        EXPECT_NEAR(a->FormationPoint.y, y.expect.y, 0.01f) << "the leader's height";
        EXPECT_NEAR(a->FormationPoint.z, y.expect.z, 0.01f) << y.yaw;
        EXPECT_NE(a->UnitStateFlags & UNITF_FACEPOINT, 0u);
    }
    // The slots are 0 to 2. The 7s show that a refused slot leaves the output as it was.
    FVEC3 out{7, 7, 7};
    EXPECT_EQ(leader->GetFormationSlotPoint(3, &out), 0);
    EXPECT_EQ(out.x, 7.0f) << "nothing written";

    // Two and three followers at equal distances from every point (all at the leader's place):
    // the lower slot gets slot 0's point; three get (P0, P1, P2) in slot order.
    leader->Instance->SetRotation(FVEC3{0, 0, 0});
    // With all of them in one spot, no assignment of points is shorter than another, so the slot
    // order decides.
    for (PlacedSoldier* s : {a, b, c}) s->Instance->SetPosition(FVEC3{0, 40, 0}, 1);
    FVEC3 p[3];
    for (int i = 0; i < 3; ++i) leader->GetFormationSlotPoint(i, &p[i]);
    leader->Followers[0] = a;
    // The middle slot is left empty: the followers in slots 0 and 2 keep those slots' points and
    // do not close up.
    leader->Followers[1] = nullptr;
    leader->Followers[2] = b;
    leader->ArrangeFollowers();
    EXPECT_NEAR(a->FormationPoint.x, p[0].x, 0.01f);
    EXPECT_NEAR(b->FormationPoint.x, p[2].x, 0.01f);
    leader->Followers[1] = c;
    leader->Followers[2] = b;
    leader->ArrangeFollowers();
    EXPECT_NEAR(a->FormationPoint.z, p[0].z, 0.01f);
    EXPECT_NEAR(c->FormationPoint.z, p[1].z, 0.01f);
    EXPECT_NEAR(b->FormationPoint.z, p[2].z, 0.01f);
    // A follower nearer slot 2's point takes it.
    c->Instance->SetPosition(p[2], 1);
    // b is in slot 2 but stands on slot 1's point, and c the other way round. Trading points saves
    // both the walk, while the slots they hold stay the same.
    b->Instance->SetPosition(p[1], 1);
    leader->ArrangeFollowers();
    EXPECT_NEAR(c->FormationPoint.z, p[2].z, 0.01f);
    EXPECT_NEAR(b->FormationPoint.z, p[1].z, 0.01f);

    // Release: both sides cleared, each follower's base placement where it stood.
    for (PlacedSoldier* s : {a, b, c}) s->Leader = leader;
    leader->ReleaseFollowers();
    for (PlacedSoldier* s : {a, b, c}) {
        EXPECT_EQ(s->Leader, nullptr);
        EXPECT_NEAR(s->BasePosition.x, At(s).x, 0.01f);
    }
    for (CHLOGrunt* slot : leader->Followers) EXPECT_EQ(slot, nullptr);
}

// ---- Leaps, intercepts, clamping ----

TEST_F(UnitMovementTest, LeapsInterceptsAndClamping) {
    CHLOTestUnit* u = Unit("Leaper", FVEC3{-300, 0, -300});
    // At rest and with yaw 0, the first argument becomes speed along +z and the second upward
    // speed.
    u->Probe.velocity = FVEC3{};
    u->Leap(300.0f, 478.5f);
    EXPECT_NEAR(u->Probe.velocity.x, 0.0f, 0.001f);
    EXPECT_NEAR(u->Probe.velocity.y, 478.5f, 0.001f);
    EXPECT_NEAR(u->Probe.velocity.z, 300.0f, 0.001f);
    u->Probe.velocity = FVEC3{0, -200.0f, 0};
    u->Leap(300.0f, 478.5f);
    EXPECT_EQ(u->Probe.velocity.y, -200.0f) << "in mid-air the falling speed is kept";

    // Intercepts: the unit at (-300, 0, -300) moving at 100.
    u->CurrentSpeed = 100.0f;
    // Recognisable values, to show whether the call has written a point.
    FVEC3 out{1, 2, 3};
    const FVEC3 standing{-300, 0, 0};
    ASSERT_EQ(CHLOUnit::GetInterceptPoint(u, standing, FVEC3{}, &out), 1);
    EXPECT_NEAR(out.z, 0.0f, 0.01f) << "a standing target is met where it stands";
    out = FVEC3{1, 2, 3};
    // At equal speeds the squared term, 100^2 - 100^2, is 0. The call answers 0 and leaves the
    // output alone.
    EXPECT_EQ(CHLOUnit::GetInterceptPoint(u, standing, FVEC3{100, 0, 0}, &out), 0) << "as fast as the unit";
    EXPECT_EQ(out.x, 1.0f);
    // A faster target coming toward the unit: two positive roots, the later meeting is taken.
    ASSERT_EQ(CHLOUnit::GetInterceptPoint(u, FVEC3{-300, 0, 700}, FVEC3{0, 0, -200}, &out), 1);
    // (200^2 - 100^2) t^2 - 2*200*1000 t + 1000^2 = 0: t = 10 or 10/3; the later gives z = -1300.
    EXPECT_NEAR(out.z, 700.0f - 200.0f * 10.0f, 0.5f);

    // Clamping: both switches 0 only clip to the world box; a NaN target is left alone; the quad
    // tree moves a target behind the wall to the first blocked leaf.
    FVEC3 from{-300, 0, -300}, target{-300, 0, 90000};
    CHLOUnit::ClampMoveTarget(u, &target, &from, 0, 0);
    EXPECT_NEAR(target.z, env_->GetWorldMax().z, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FVEC3 bad{nan, 0, 90000}, from2{-300, 0, -300};
    CHLOUnit::ClampMoveTarget(u, &bad, &from2, 0, 0);
    // The NaN is in x, yet z is not clipped either: the whole target is left as it was.
    EXPECT_EQ(bad.z, 90000.0f);
    FVEC3 from3{-100, 0, -100}, behind{300, 0, -100};
    // The line along z -100 enters the wall at x 0, and the blocked leaf there spans 0 to 200, so
    // the target must end inside that range. The last argument is the switch for this test against
    // the tree.
    CHLOUnit::ClampMoveTarget(u, &behind, &from3, 0, 1);
    EXPECT_LT(behind.x, 300.0f);
    EXPECT_GE(behind.x, 0.0f);
    EXPECT_LE(behind.x, 200.0f);
}

// ---- Strafing and the orders switch ----

TEST_F(UnitMovementTest, TheStrafeStateFollowsThePlayersControlsAsOneTable) {
    // Looks for two movement states in the table instead of fixing their numbers: one with a
    // strafe animation and one whose entry is 491, which this test takes to mean none. The loop
    // ends as soon as both are found.
    int32_t withStrafe = -1, withoutStrafe = -1;
    for (int32_t state = 0; state < 400 && (withStrafe < 0 || withoutStrafe < 0); ++state) {
        const int32_t anim = MovementStateRow(state).StrafeAnims[0];
        if (anim != 491 && withStrafe < 0) withStrafe = state;
        if (anim == 491 && withoutStrafe < 0) withoutStrafe = state;
    }
    // Fails here if the table lacks either kind, before -1 could be used as a state.
    ASSERT_GE(withStrafe, 0);
    ASSERT_GE(withoutStrafe, 0);
    struct Case {
        const char* what;
        bool player;
        bool left, right, peek, pad;
        int32_t state;
        int32_t expect;
    } cases[] = {
        {"no player", false, true, false, false, false, withStrafe, 2},
        {"left", true, true, false, false, false, withStrafe, 0},
        {"right", true, false, true, false, false, withStrafe, 1},
        {"both held", true, true, true, false, false, withStrafe, 2},
        {"no strafe animation", true, true, false, false, false, withoutStrafe, 2},
        {"peeking on the keyboard", true, true, false, true, false, withStrafe, 2},
        {"peek key on the pad", true, true, false, true, true, withStrafe, 0},
    };
    // StrafeSide is 0 for left, 1 for right and 2 for none. Left and right held together cancel
    // out, and the peek key stops the strafe on the keyboard but not on the pad.
    for (const Case& c : cases) {
        PlacedSoldier soldier(60);
        soldier.MovementState = c.state;
        CLocalPlayer& player = g_localPlayers[0];
        // The player is a global shared by the cases, so its controls are reset before the three
        // the case uses are set: 9 for left, 10 for right and 53 for peek.
        for (int32_t& state : player.controlState) state = CONTROL_IDLE;
        player.controlState[9] = c.left ? CONTROL_HELD : CONTROL_IDLE;
        player.controlState[10] = c.right ? CONTROL_HELD : CONTROL_IDLE;
        player.controlState[53] = c.peek ? CONTROL_HELD : CONTROL_IDLE;
        player.controllerFlags = c.pad ? CONTROLLER_PAD : CONTROLLER_KEYBOARD_MOUSE;
        player.controlledUnit = c.player ? &soldier : nullptr;
        soldier.UpdateStrafe();
        EXPECT_EQ(soldier.StrafeSide, c.expect) << c.what;
        // The soldier is destroyed at the end of this pass, so the global must let go of it first.
        player.controlledUnit = nullptr;
    }
    // The fast strafe of a running soldier comes from its second strafing update on.
    PlacedSoldier runner(61);
    runner.MovementState = withStrafe;
    // Mode 3 is the run and mode 2, set further down, the walk. The left key stays held
    // throughout, so the mode is the one thing that changes between the second and third updates.
    runner.MoveMode = 3;
    CLocalPlayer& player = g_localPlayers[0];
    player.controllerFlags = CONTROLLER_KEYBOARD_MOUSE;
    player.controlState[9] = CONTROL_HELD;
    player.controlState[10] = CONTROL_IDLE;
    player.controlState[53] = CONTROL_IDLE;
    player.controlledUnit = &runner;
    runner.UpdateStrafe();
    EXPECT_EQ(runner.GruntFlags2 & GRUNTF2_NOAIM, 0u) << "first update";
    runner.UpdateStrafe();
    EXPECT_NE(runner.GruntFlags2 & GRUNTF2_NOAIM, 0u) << "second update";
    runner.MoveMode = 2;
    runner.UpdateStrafe();
    EXPECT_EQ(runner.GruntFlags2 & GRUNTF2_NOAIM, 0u) << "walking";
    // The runner is a local and the player is not, so the link is cut and the key released before
    // the test ends.
    player.controlledUnit = nullptr;
    player.controlState[9] = CONTROL_IDLE;
}

TEST_F(UnitMovementTest, ASoldierThatDoesNotAcceptOrdersRefusesUnforcedOnes) {
    PlacedSoldier soldier(62);
    const FVEC3 one{1, 1, 1};
    // This soldier is not made by Unit(), so its body and its route memory have to be set up by
    // hand before it can take an order.
    soldier.Instance = env_->CreateInstance("Soldier", env_->FindOrLoadModel(-1, "Crate"), &one, FVEC3{-300, 0, -300}, FVEC3{}, 0, 0);
    soldier.MoveInfo.AllocMemory();
    soldier.SetCanMove(0);
    const FVEC3 to{-100, 0, -100};
    // The same target is ordered each time, so the answers differ through the switch and the force
    // argument: refused, accepted when forced, accepted once the switch is on.
    EXPECT_EQ(soldier.MoveTo(&to, 0xFFFF, 0), 0);
    EXPECT_EQ(soldier.MoveTo(&to, 0xFFFF, 1), 1);
    soldier.SetCanMove(1);
    EXPECT_EQ(soldier.MoveTo(&to, 0xFFFF, 0), 1);
}

}  // namespace unitmovementtest
