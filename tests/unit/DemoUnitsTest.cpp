// Units of the base kind in the running game: the demo level started through the game's own frame
// makes its two guards of the proving ground as the test kind, and the tests drive them with the
// frame: a kill, a second hit and healing as the level hears them; reset, respawn and the pause
// after a seizure; placed steps, waypoint and route orders, the blocked line that orders a route;
// a unit mid-patrol with a seen target and a remembered attacker saved, restored into a fresh
// level start and saved again to the same bytes, and one on a route restored holding with its
// order again; a hurt unit fleeing to one of the level's route markers, and a unit queuing behind
// another ahead on the same route.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "ai/nav/RouteMarker.h"
#include "DemoObjectsSupport.h"
#include "objects/HLOFactory.h"
#include "tests/support/TestUnit.h"
#include "player/LocalPlayer.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"
#include "world/WaypointManager.h"
#include "world/WorldLinks.h"

namespace demounitstest {

using demoobjects::DemoObjectsTest;

class DemoUnitsTest : public DemoObjectsTest {
protected:
    void SetUp() override {
        SetExtraHLOKinds(&CHLOTestUnit::RegisterAsSoldierKind);
        DemoObjectsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        guard = Guard();
        prowler = Prowler();
        ASSERT_NE(guard, nullptr) << "the demo world's guards come as the base kind";
        ASSERT_NE(prowler, nullptr);
    }
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        DemoObjectsTest::TearDown();
        SetExtraHLOKinds(nullptr);
    }
    static CHLOTestUnit* Unit(const char* name) {
        CHLO* hlo = Find(name);
        return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOTestUnit*>(hlo) : nullptr;
    }
    static CHLOTestUnit* Guard() { return Unit("YardGuard"); }
    static CHLOTestUnit* Prowler() { return Unit("YardProwler"); }
    // Stands a unit on the ground under a point of the yard.
    static void Stand(CHLOUnit* unit, float x, float z) {
        const FVEC3 above{x, 200.0f, z};
        unit->SetPosition(&above, 0);
        unit->SetBasePlacement();
    }
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    static const FVEC3& Waypoint(int32_t index) { return *g_pWaypointManager->GetPosition(index); }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    // Loads the last save as the game loads one: the level starts again and restores it.
    bool Reload() {
        levelShutDown();
        if (readSaveFile(nullptr, g_pGame) != 1 || !StartDemoLevel()) return false;
        guard = Guard();
        prowler = Prowler();
        return guard != nullptr && prowler != nullptr;
    }

    CHLOTestUnit* guard = nullptr;
    CHLOTestUnit* prowler = nullptr;
};

TEST_F(DemoUnitsTest, AKillInTheFrameIsHeardOnceAndHealingIsTold) {
    Stand(guard, -100, -300);
    Stand(prowler, -100, 0);
    Frames(5);
    Events().clear();
    guard->TakeDamage(guard->Life + 10.0f, prowler, 1);
    Frames(2);
    const std::vector<demoobjects::LevelEvent> hurt = EventsOf(76);
    ASSERT_EQ(hurt.size(), 1u);
    EXPECT_EQ(hurt[0].words, (std::vector<int32_t>{20, 21, 1})) << "unit, attacker, unhurt before";
    // The death cry's forced noise is in the game's ring: radius 1500, kind 3, 2000 ms.
    const NoiseEvent* cry = nullptr;
    for (uint32_t i = 0; g_pNoiseEventManager->GetEvent(i) != nullptr; ++i) {
        const NoiseEvent* n = g_pNoiseEventManager->GetEvent(i);
        if (n->state != NOISE_FREE && n->source == guard) cry = n;
    }
    ASSERT_NE(cry, nullptr);
    EXPECT_EQ(cry->radius, 1500.0f);
    EXPECT_EQ(cry->kind, 3);
    EXPECT_EQ(cry->duration, 2000u);
    EXPECT_EQ(cry->forced, 1);
    // The prowler hears it in the frame: alarmed, facing the cry.
    Frames(30);
    EXPECT_EQ(prowler->Alertness, ALARMED);
    // A second hit on the dead unit changes nothing; it stays dead frame after frame.
    const FVEC3 lying = At(guard);
    guard->TakeDamage(50.0f, prowler, 1);
    Frames(20);
    EXPECT_EQ(EventsOf(76).size(), 1u);
    EXPECT_EQ(guard->Life, 0.0f);
    EXPECT_EQ(guard->CheckRespawn(), 0) << "no respawn without RespawnOnDeath";
    EXPECT_EQ(At(guard).z, lying.z);
    // Healing the living prowler is told to the level (event 13).
    prowler->TakeDamage(20.0f, nullptr, 0);
    prowler->Heal(5.0f);
    Frames(1);
    ASSERT_EQ(EventsOf(13).size(), 1u);
    EXPECT_EQ(EventsOf(13)[0].words[0], 21);
}

// The noise ring asks the level's own objects through the world's seam, in the game's frame: the
// guard's kind listens, so a noise that reaches its model is handed to it and its next frame
// alarms it and turns it to the noise; a noise whose reach falls short is not, and a crate, whose
// kind does not listen, takes nothing.
TEST_F(DemoUnitsTest, ANoiseIsHeardThroughTheListeningKindInTheFrame) {
    Stand(guard, -100, -300);
    Stand(prowler, 600, 600);
    Frames(2);
    ASSERT_NE(guard->Alertness, ALARMED);
    const FVEC3 at = At(guard);
    const auto noise = [&at](float reach) {
        NoiseEventRequest request;  // 500 to the guard's south
        request.x = at.x;
        request.y = at.y;
        request.z = at.z - 500.0f;
        request.duration = 5000;
        request.radius = reach;
        request.kind = 5;
        return g_pNoiseEventManager->AddEvent(request);
    };
    ASSERT_EQ(noise(450.0f), 1);
    Frames(2);
    EXPECT_EQ(guard->GetHeardNoise(), nullptr) << "a reach of 450 falls short";
    EXPECT_NE(guard->Alertness, ALARMED);
    ASSERT_EQ(noise(550.0f), 1);
    Frames(2);
    const NoiseEvent* heard = guard->GetHeardNoise();
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->radius, 550.0f);
    EXPECT_EQ(guard->Alertness, ALARMED);
    Frames(50);
    FVEC3 rotation;
    guard->GetRotation(&rotation);
    EXPECT_NEAR(std::fabs(rotation.y), 180.0f, 1.0f) << "faced about to the noise";
    CHLO* crate = Find("YardCrate1");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(WorldLinks().AcceptsNoise(crate, *heard), 0);
}

TEST_F(DemoUnitsTest, ResetInPlaceAndTheSeizurePauseRunOnTheGamesClock) {
    const FVEC3 start = At(prowler);  // where the level placed it
    Frames(10);
    prowler->TakeDamage(30.0f, nullptr, 0);
    prowler->Reset();
    Frames(5);
    EXPECT_NEAR(At(prowler).x, start.x, 0.01f) << "a unit that never moved is reset in place";
    EXPECT_NEAR(At(prowler).z, start.z, 0.01f);
    EXPECT_EQ(prowler->Life, prowler->MaxLife);
    EXPECT_EQ(prowler->Action, HOLD_POSITION);

    prowler->Seize(guard);
    EXPECT_EQ(guard->SeizedBy, prowler);
    prowler->ReleaseSeized(1);
    EXPECT_EQ(guard->SeizedBy, nullptr);
    const uint32_t released = GameMilliseconds();
    while (GameMilliseconds() - released < 29900) Frames(1);
    EXPECT_EQ(prowler->IsAIPaused(), 1) << GameMilliseconds() - released;
    while (GameMilliseconds() - released < 30000) Frames(1);
    EXPECT_EQ(prowler->IsAIPaused(), 0) << "the pause is 30000 ms";
}

TEST_F(DemoUnitsTest, PlacedStepsAndWaypointOrdersInTheFrame) {
    // A placed step of distance 0 ends exactly on its target; one already there only turns.
    Stand(guard, -100, -300);
    guard->SetCanMove(1);
    const FVEC3 target{-100, At(guard).y, -150};
    guard->StepTowards(&target, 0.0f, 0.0f, 150.0f, guard->GetTurnRate());
    Frames(100);
    EXPECT_EQ(guard->Step.active, 0);
    EXPECT_EQ(At(guard).x, target.x);
    EXPECT_EQ(At(guard).z, target.z);
    guard->StepTowards(&target, 90.0f, 0.0f, 150.0f, guard->GetTurnRate());
    Frames(100);
    FVEC3 turn;
    guard->GetRotation(&turn);
    EXPECT_NEAR(turn.y, 90.0f, 1.0f);
    EXPECT_EQ(At(guard).x, target.x) << "only turned";

    // SetWaypoint(-1) keeps the destination as a plain position.
    guard->SetWaypoint(7);
    guard->SetWaypoint(-1);
    EXPECT_EQ(guard->DestinationKind, 0);
    EXPECT_EQ(guard->Destination.z, Waypoint(7).z);

    // With a clear line to Y1 the route answer is 1 without an order.
    Stand(prowler, -300, -600);
    prowler->SetCanMove(1);
    prowler->SetWaypoint(1);
    EXPECT_EQ(prowler->RouteToWaypoint(), 1);
    EXPECT_NE(prowler->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    EXPECT_EQ(prowler->WaypointRoutePending, 0);
    // Room C's wall stands between the yard west of its door and Y5 inside: the answer orders a
    // route, which the frame then follows.
    Stand(prowler, -250, 800);
    prowler->SetWaypoint(5);
    prowler->SetAction(0, FOLLOW_WAYPOINTS);
    EXPECT_EQ(prowler->RouteToWaypoint(), 1);
    EXPECT_EQ(prowler->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    EXPECT_EQ(prowler->WaypointRoutePending, 1);
    Frames(2);
    EXPECT_EQ(prowler->Action, FOLLOW_ROUTE);
}

TEST_F(DemoUnitsTest, APatrolPushedOffItsLineStartsAgainAndArrivesOrPasses) {
    Stand(guard, -300, -600);
    guard->SetCanMove(1);
    guard->SetWaypoint(0);
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    Frames(80);  // Y0 reached, its wait over, walking to Y1
    ASSERT_GE(EventsOf(10).size(), 1u);
    EXPECT_EQ(guard->Waypoint, 1);
    EXPECT_EQ(guard->HasArrivedOrPassed(50.0f), 0);
    FVEC3 off = At(guard);
    off.z += 130.0f;
    off.y += 100.0f;
    guard->SetPosition(&off, 0);
    Frames(1);
    // The line starts again where it stood (the frame's step along it is at most 6 units).
    EXPECT_NEAR(guard->MoveStartPosition.z, off.z, 6.0f);
    EXPECT_NEAR(guard->MoveStartPosition.x, off.x, 6.0f);
    Frames(200);
    std::vector<int32_t> reached;
    for (const demoobjects::LevelEvent& e : EventsOf(10))
        if (e.words[0] == 20) reached.push_back(e.words[1]);
    EXPECT_EQ(reached, (std::vector<int32_t>{0, 1})) << "Y1 reached from the new line";
}

TEST_F(DemoUnitsTest, AUnitMidPatrolRestoresIntoAFreshLevelStartAndSavesTheSameBytes) {
    Stand(guard, -300, -600);
    Stand(prowler, 0, -800);  // off the guard's way: a unit walks over the crate another stands on
    guard->SetCanMove(1);
    guard->SetWaypoint(0);
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    Frames(90);
    ASSERT_EQ(guard->Waypoint, 1) << "between Y0 and Y1";
    guard->AddSeenTarget(prowler, 0);
    guard->RememberAttacker(prowler, 600000, 3);
    const FVEC3 was = At(guard);
    const std::vector<uint8_t> first = Save();
    ASSERT_TRUE(Reload()) << GetLevelStartFailure();
    EXPECT_NEAR(At(guard).x, was.x, 0.01f);
    EXPECT_EQ(guard->Waypoint, 1);
    EXPECT_EQ(guard->Action, FOLLOW_WAYPOINTS);
    EXPECT_EQ(guard->SeenTargets[0].target, prowler) << "identifiers looked up in the new level";
    EXPECT_EQ(guard->RememberedAttacker, prowler);
    const std::vector<uint8_t> second = Save();
    ASSERT_EQ(first.size(), second.size());
    size_t differ = kSaveChainOffset;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the saves first differ at byte " << differ;
    // It walks on to Y1 in the restored level.
    Events().clear();
    Frames(150);
    ASSERT_GE(EventsOf(10).size(), 1u);
    EXPECT_EQ(EventsOf(10)[0].words, (std::vector<int32_t>{20, 1}));

    // Following a route (move state 3) or queuing on it (18) when saved: the fresh level start
    // restores the unit with a new order to the route's end, not to the marker it was steering
    // to; the order puts it on that route at once (3) and the frame follows it.
    for (const int32_t saved : {static_cast<int32_t>(FOLLOW_ROUTE), static_cast<int32_t>(QUEUING)}) {
        Stand(prowler, 0, -800);
        const FVEC3 order{200, 100, 200};
        ASSERT_EQ(prowler->MoveTo(&order, 0xFFFF, 1), 1);
        prowler->SetCanMove(1);
        Frames(2);
        ASSERT_EQ(prowler->Action, FOLLOW_ROUTE);
        ASSERT_EQ(prowler->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
        if (saved == QUEUING) prowler->SetAction(0, QUEUING);
        Save();
        ASSERT_TRUE(Reload()) << GetLevelStartFailure();
        EXPECT_EQ(prowler->Action, FOLLOW_ROUTE) << "saved in action " << saved;
        EXPECT_EQ(prowler->MoveInfo.GetStatus(), MOVE_HAS_ROUTE) << "a new order";
        EXPECT_NEAR(prowler->MoveInfo.GetDestination().x, 200.0f, 1.0f);
        EXPECT_NEAR(prowler->MoveInfo.GetDestination().z, 200.0f, 1.0f);
        Frames(2);
        EXPECT_EQ(prowler->Action, FOLLOW_ROUTE);
        EXPECT_NEAR(prowler->MoveInfo.GetDestination().z, 200.0f, 1.0f);
    }
}

// A unit whose route has ended while it is still in the route's action (a brain holds it there
// until its next turn) is not on its way: the restore leaves it standing with no order, where a new
// order would walk it a fresh route to where it stands, and saving again gives the same bytes.
TEST_F(DemoUnitsTest, AUnitWhoseRouteHasEndedRestoresStandingWithNoNewOrder) {
    Stand(guard, -300, -600);
    Stand(prowler, 0, -800);
    const FVEC3 order{0, 100, -600};
    ASSERT_EQ(prowler->MoveTo(&order, 0xFFFF, 1), 1);
    prowler->SetCanMove(1);
    for (int i = 0; i < 300 && !(prowler->RouteDone && prowler->DestinationKind == 0); ++i) Frames(1);
    ASSERT_EQ(prowler->RouteDone, 1) << "the route ends";
    ASSERT_EQ(prowler->Action, FOLLOW_ROUTE);
    ASSERT_NE(prowler->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    const FVEC3 was = At(prowler);
    const std::vector<uint8_t> first = Save();
    ASSERT_TRUE(Reload()) << GetLevelStartFailure();
    EXPECT_EQ(prowler->DestinationKind, 0) << "no new order";
    EXPECT_NE(prowler->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    EXPECT_EQ(prowler->StartFollowingRoute(), 1) << "its route is still over";
    const std::vector<uint8_t> second = Save();
    ASSERT_EQ(first.size(), second.size());
    size_t differ = kSaveChainOffset;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the saves first differ at byte " << differ;
    Frames(30);
    EXPECT_LT(Vec3Length(Vec3Sub(At(prowler), was)), 5.0f) << "it stays where its route ended";
}

TEST_F(DemoUnitsTest, AUnitHurtPastItsThresholdFleesToARouteMarker) {
    ASSERT_NE(g_pMarkerManager, nullptr) << "the level start loads the demo's route markers";
    ASSERT_GT(g_pMarkerManager->GetCount(), 0u);
    Stand(guard, -100, -300);
    Stand(prowler, -100, 300);
    guard->SetCanMove(1);
    guard->FleeThreshold = 0.5f;
    guard->UnitStateFlags |= UNITF_FLEEALLOWED;
    Frames(5);
    // Above the threshold nothing happens; at it the unit is ordered to a marker.
    guard->TakeDamage(guard->Life * 0.4f, prowler, 1);
    Frames(2);
    EXPECT_NE(guard->UnitStateFlags & UNITF_FLEEALLOWED, 0u);
    EXPECT_EQ(guard->Action, HOLD_POSITION);
    guard->TakeDamage(guard->Life - 0.5f * guard->Life / guard->GetLifeFraction(), prowler, 1);
    ASSERT_LE(guard->GetLifeFraction(), 0.5f);
    ASSERT_GT(guard->Life, 0.0f);
    // The level's other units share the router, so the order may wait for a busy route search;
    // an alarmed unit keeps asking until its order is taken.
    guard->Alertness = ALARMED;
    for (int i = 0; i < 400 && (guard->UnitStateFlags & UNITF_FLEEALLOWED) != 0; ++i) Frames(1);
    EXPECT_EQ(guard->UnitStateFlags & UNITF_FLEEALLOWED, 0u);
    EXPECT_EQ(guard->Action, FOLLOW_ROUTE);
    EXPECT_EQ(guard->PrimaryTarget, nullptr) << "threats cleared";
    const FVEC3 goal = guard->MoveInfo.GetDestination();
    bool atMarker = false;
    for (uint32_t i = 0; i < g_pMarkerManager->GetCount(); ++i) {
        const FVEC3& m = g_pMarkerManager->GetMarkerPosition(i);
        if (m.x == goal.x && m.y == goal.y && m.z == goal.z) atMarker = true;
    }
    EXPECT_TRUE(atMarker) << "ordered to one of the level's route markers";
}

TEST_F(DemoUnitsTest, AUnitQueuesBehindOneAheadOnTheSameRouteInTheFrame) {
    // The guard is sent over the markers round room C's wall to Y5 inside; the prowler is put a
    // few steps ahead on the guard's way and sent there too. The guard waits in the queue while
    // the prowler is within reach ahead going its way, then walks on.
    Stand(guard, -250, 800);
    guard->SetCanMove(1);
    ASSERT_EQ(guard->MoveTo(&Waypoint(5), 0xFFFF, 1), 1);
    Frames(1);
    ASSERT_EQ(guard->Action, FOLLOW_ROUTE);
    const FVEC3 ahead = Vec3Scale(Vec3Sub(guard->Destination, At(guard)), 1.0f);
    const float length = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    ASSERT_GT(length, 0.0f);
    Stand(prowler, At(guard).x + ahead.x * 150.0f / length, At(guard).z + ahead.z * 150.0f / length);
    prowler->SetCanMove(1);
    ASSERT_EQ(prowler->MoveTo(&Waypoint(5), 0xFFFF, 1), 1);
    // The order made the guard's start marker (its leaf's) its nearest marker, which the queue's
    // link test would read in place of the route's; forgotten, as after a fall, so the test
    // reads the route's own link.
    guard->MoveInfo.ClearNearestMarker();
    // The first spell in the queue: the guard stands while the prowler walks off, and walks on
    // once the prowler is out of reach (350).
    Frames(1);
    ASSERT_EQ(guard->Action, QUEUING) << "queued behind the prowler";
    const FVEC3 stood = At(guard);
    int frames = 0;
    while (guard->Action == QUEUING && frames < 200) {
        EXPECT_EQ(At(guard).x, stood.x);
        EXPECT_EQ(At(guard).z, stood.z);
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(guard->Action, FOLLOW_ROUTE) << "walked on";
    EXPECT_GT(Vec3Length(Vec3Sub(At(guard), At(prowler))), 340.0f);
    // The prowler was never held up: nobody queues behind a unit behind it.
    EXPECT_EQ(prowler->Action, FOLLOW_ROUTE);
}

// The event log of a run through the game's frame: a guard in the yard sent to Y5 inside room C
// (the room's wall on the straight line) routes through door C and arrives; a second one walks the
// open chain Y6, Y7, Y8. The log has their AI lines (the router's search, the route, the action)
// and the level's events 10 and 12.
TEST_F(DemoUnitsTest, TheEventLogShowsARoutedWalkIntoRoomCAndAPatrolsWaypoints) {
    const std::string path = testing::TempDir() + "/demo-units-events-" + std::to_string(::getpid()) + ".log";
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", path.c_str());
    EventLogReset();
    Stand(guard, 200, 600);
    guard->SetCanMove(1);
    ASSERT_EQ(guard->MoveTo(&Waypoint(5), 0xFFFF, 0), 1);
    EXPECT_EQ(guard->Action, FOLLOW_ROUTE);
    EXPECT_GT(guard->MoveInfo.GetLength(), 1u) << "routed over the markers";
    Stand(prowler, -100, -300);
    prowler->SetCanMove(1);
    prowler->SetWaypoint(6);
    prowler->SetAction(1, FOLLOW_WAYPOINTS);
    Frames(600);
    EventLogReset();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    for (const char* line : {" ai YardGuard search ROUTE_FOUND at 200 ", " ai YardGuard route HAS_ROUTE length ",
                             " ai YardGuard action Action : FOLLOW_ROUTE", " event 12 20 -> none",
                             " event 10 21 6 -> none", " event 10 21 7 -> none"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log.substr(0, 3000);
    std::remove(path.c_str());
}

}  // namespace demounitstest
