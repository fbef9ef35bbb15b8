// The behaviours of a unit's brain and its movement-mode choice, on test units in a small hand-made
// world: a 16-leaf quad tree over -400..400 with a wall across x 0..200, a route marker per
// walkable leaf, two waypoints and a noise ring. Idling and patrols, waiting, ducking, distraction,
// following, hearing and spotting; the route's caps on the mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "ai/nav/MovementObserver.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/brain/HearingBehaviours.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/brain/SpotBehaviours.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "SoldierKitSupport.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "tools/owenv/NavText.h"
#include "world/NoiseEventManager.h"
#include "world/WaypointManager.h"

namespace behaviourstest {

const char kWalledTree[] =
    "node 0 0 1 0 0 400\n"
    "node 0 0 5 -200 -200 200\nnode 0 0 9 200 -200 200\nnode 0 0 13 -200 200 200\nnode 0 0 17 200 200 200\n"
    "node 3 0 - -300 -300 100\nnode 3 1 - -100 -300 100\nnode 3 2 - -300 -100 100\nnode 3 3 - -100 -100 100\n"
    "node 0 0 - 100 -300 100\nnode 3 4 - 300 -300 100\nnode 0 0 - 100 -100 100\nnode 3 5 - 300 -100 100\n"
    "node 3 6 - -300 100 100\nnode 3 7 - -100 100 100\nnode 0 0 - -300 300 100\nnode 3 8 - -100 300 100\n"
    "node 0 0 - 100 100 100\nnode 3 10 - 300 100 100\nnode 3 9 - 100 300 100\nnode 3 11 - 300 300 100\n"
    "markers 12\nblocked 4\n";
const FVEC3 kMarkers[12] = {{-300, 0, -300}, {-100, 0, -300}, {-300, 0, -100}, {-100, 0, -100}, {300, 0, -300}, {300, 0, -100},
                            {-300, 0, 100},  {-100, 0, 100},  {-100, 0, 300},  {100, 0, 300},   {300, 0, 100},  {300, 0, 300}};
const int kLinks[][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {2, 6}, {3, 7}, {6, 7}, {7, 8}, {8, 9}, {9, 11}, {11, 10}, {10, 5}, {5, 4}};
// Two waypoints, each leading to the other: A at (-300, 0, -300) and B at (-300, 0, 100).
const char kWaypoints[] = "NEWENVWAYPT 0 0 \"A\" -300 0 -300 0 0 1 0 1\n"
                          "NEWENVWAYPT 1 0 \"B\" -300 0 100 0 0 1 0 0\nENDWAYPTS";

std::vector<int> g_events;
// What the level answers to the sighting questions (37 and 38) and the distraction question (83).
int32_t g_sightingAnswer = 0;
int32_t g_distractionAnswer = 0;
int Record(int code, int* block)
{
    g_events.push_back(code);
    if ((code == 37 || code == 38) && block != nullptr) block[2] = g_sightingAnswer;
    if (code == 83 && block != nullptr) block[0] = g_distractionAnswer;
    return 0;
}

int Count(int code)
{
    int n = 0;
    for (int c : g_events) n += c == code ? 1 : 0;
    return n;
}

class BehavioursTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(5000);
        const char* cursor = kWaypoints;
        waypoints_.Read(&cursor, kWaypoints + sizeof kWaypoints - 1, 60, 0);
        g_pWaypointManager = &waypoints_;
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        g_sightingAnswer = 0;
        g_distractionAnswer = 0;
        g_localSide = 0;
        // Every side hostile to every other, as a level starts.
        for (int a = 0; a < kSideCount; ++a)
            for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a == b ? 0 : 1;
        g_pDetectionMonitor = &monitor_;
        {
            MEM_OWNER("BehavioursTest", "SetUp");
            heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "BehavioursTestHeap");
        }
        noise_ = std::make_unique<CNoiseEventManager>(8);
        noise_->Create(heap_.get());
        g_pNoiseEventManager = noise_.get();
        SpeechQueueInit();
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
            markers_->AddLinkWithKind(static_cast<uint16_t>(l[0]), static_cast<uint16_t>(l[1]), -1);
            markers_->AddLinkWithKind(static_cast<uint16_t>(l[1]), static_cast<uint16_t>(l[0]), -1);
        }
        g_pMarkerManager = markers_.get();
        router_ = std::make_unique<CRouter>(12u);
        g_pRouter = router_.get();
    }
    void TearDown() override
    {
        if (manager_ != nullptr) manager_->PurgeHLOs();
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_pQuadTree = nullptr;
        g_pMarkerManager = nullptr;
        g_pRouter = nullptr;
        g_pNoiseEventManager = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pLevelTable = nullptr;
        g_pWaypointManager = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        ObjectWorldTest::TearDown();
    }
    // A unit of the base kind with the AI row given (-1: none) and no start waypoint unless given.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player = 1, int32_t aiType = -1,
                       int32_t startWaypoint = -1)
    {
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = player;
        def->StartWaypoint = startWaypoint;
        def->KindParam(HLOKP_AITYPE).i = aiType;
        CHLO* made = manager_->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        auto* unit = made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
        if (unit != nullptr) {
            unit->MoveInfo.AllocMemory();
            unit->SetCanMove(1);
            // Only the behaviours a test adds.
            for (int32_t type = 0; type < kBehaviourTypes && aiType < 0; ++type) unit->Brain->DelBehaviour(type);
        }
        return unit;
    }
    // The local player's unit (side 0).
    CHLOTestUnit* Player(const FVEC3& at)
    {
        CHLOTestUnit* player = Unit("Player", at, 0);
        g_localPlayers[0].controlledUnit = player;
        return player;
    }
    // The clock moves at most 500 ms a step.
    void Wait(uint32_t ms)
    {
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }
    void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i) {
            clock_->AdvanceMs(ms);
            markers_->Update();
            manager_->Update();
        }
    }
    // A noise the source made, held by the listener.
    void Hear(CHLOUnit* listener, CHLO* source, const FVEC3& at, int32_t flags, uint32_t value = 0)
    {
        NoiseEventRequest request;
        request.x = at.x;
        request.y = at.y;
        request.z = at.z;
        request.radius = 2000.0f;
        request.duration = 3000;
        request.source = source;
        request.kind = 1;
        request.forced = flags;
        request.valueA = value;
        ASSERT_EQ(noise_->AddEvent(request), 1);
        for (uint32_t i = 0; i < noise_->GetCapacity(); ++i) {
            const NoiseEvent* e = noise_->GetEvent(i);
            if (e != nullptr && e->state == NOISE_LIVE && e->source == source && e->position.x == at.x && e->position.z == at.z)
                listener->TakeNoise(e);
        }
        ASSERT_NE(listener->GetHeardNoise(), nullptr);
    }
    static FVEC3 At(const CHLO* hlo)
    {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    template <class Kind>
    static Kind* Get(CHLOUnit* unit, int32_t type)
    {
        return dynamic_cast<Kind*>(unit->Brain->GetBehaviour(type));
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CWaypointManager waypoints_;
    LevelFuncs table_{};
    CDetectionMonitor monitor_;
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CNoiseEventManager> noise_;
    std::unique_ptr<CQuadTree> tree_;
    std::unique_ptr<CMarkerManager> markers_;
    std::unique_ptr<CRouter> router_;
};

// ---- Movement modes -------------------------------------------------------------------------

// A unit following a route over the markers: the link it takes next caps its mode by the link's
// kind (3 crawl, 1 kneel, 0 and 7 nothing, and a kind with bit 0 clear lifts the marker's own
// cap); the marker's crawl flag caps it when no link leads on.
TEST_F(BehavioursTest, TheRouteCapsTheModeByTheLinkAheadAndTheMarkersFlags)
{
    struct Case {
        const char* what;
        int32_t kind;
        uint16_t markerFlags;
        bool lastMarker;
        int32_t startMode;
        int32_t mode;
    } cases[] = {
        {"kind 3 crawls", 3, 0, false, MOVE_WALK, MOVE_CRAWL},
        {"kind 1 kneels", 1, 0, false, MOVE_WALK, MOVE_KNEEL},
        {"kind 0 leaves the walk", 0, 0, false, MOVE_WALK, MOVE_WALK},
        {"kind 7 leaves the walk", 7, 0, false, MOVE_WALK, MOVE_WALK},
        {"crawl marker, no link on", 0, RMF_CRAWL, true, MOVE_WALK, MOVE_CRAWL},
        {"kneel over crawl", 0, RMF_CRAWL | RMF_KNEEL, true, MOVE_WALK, MOVE_KNEEL},
        {"kind 0 lifts the marker's crawl", 0, RMF_CRAWL, false, MOVE_WALK, MOVE_WALK},
    };
    for (const Case& c : cases) {
        Frames(1);  // the router's searches of a tick are few
        CHLOTestUnit* u = Unit(c.what, FVEC3{-100, 0, -100});
        const FVEC3 goal{300, 0, -100};
        ASSERT_EQ(u->MoveTo(&goal, 0xFFFF, 0), 1) << c.what;
        ASSERT_EQ(u->Action, FOLLOW_ROUTE) << c.what;
        ASSERT_GT(u->MoveInfo.GetLength(), 2u) << c.what;
        // The route's markers (3, 8, 11, 5 here) are not neighbours: a link of the kind under
        // test is laid from the first to the next; the last has none leading on.
        const uint16_t m = u->MoveInfo.GetEntry(c.lastMarker ? u->MoveInfo.GetLength() - 2 : 0);
        const int32_t next = u->MoveInfo.GetMarkerAfter(m);
        ASSERT_GE(next, 0) << c.what;
        if (!c.lastMarker) markers_->AddLinkWithKind(m, static_cast<uint16_t>(next), c.kind);
        markers_->GetMarker(m)->flags = static_cast<uint16_t>(RMF_QUADTREE | c.markerFlags);
        u->MoveInfo.SetNearestMarker(m, kMarkers[m]);
        u->MoveMode = c.startMode;
        u->ChooseMovementMode();
        EXPECT_EQ(u->MoveMode, c.mode) << c.what;
        markers_->GetMarker(m)->flags = RMF_QUADTREE;
        if (!c.lastMarker) markers_->RemoveLink(m, static_cast<uint16_t>(next));
    }
}

// SetMovementMode records the previous mode and marks the animation set for a refresh; the
// request of the player's controls does neither. Wait here and distracted keep their own modes.
TEST_F(BehavioursTest, ModeChangesAndTheModesOfWaitHereAndDistracted)
{
    CHLOTestUnit* u = Unit("u", FVEC3{-300, 0, -300});
    u->MoveMode = MOVE_WALK;
    u->Flags &= ~HLOF_MODECHANGED;
    EXPECT_EQ(u->RequestMovementMode(MOVE_RUN, 1), 1);
    EXPECT_EQ(u->MoveMode, MOVE_RUN);
    EXPECT_EQ(u->Flags & HLOF_MODECHANGED, 0u);
    EXPECT_EQ(u->SetMovementMode(MOVE_KNEEL, 1), 1);
    EXPECT_EQ(u->PreviousMoveMode, MOVE_RUN);
    EXPECT_NE(u->Flags & HLOF_MODECHANGED, 0u);

    // Wait here taken while crawling keeps the unit kneeling; the choice applies its mode.
    ASSERT_GE(u->Brain->AddBehaviour(BEHAVIOUR_WAIT_HERE, -1), 0);
    u->MoveMode = MOVE_CRAWL;
    u->Brain->Think();
    ASSERT_EQ(u->GetCurrentBehaviourType(), BEHAVIOUR_WAIT_HERE);
    EXPECT_EQ(Get<CBehaviourWaitHere>(u, BEHAVIOUR_WAIT_HERE)->GetMode(), MOVE_KNEEL);
    u->ChooseMovementMode();
    EXPECT_EQ(u->MoveMode, MOVE_KNEEL);
    Get<CBehaviourWaitHere>(u, BEHAVIOUR_WAIT_HERE)->SetMode(0);
    EXPECT_EQ(Get<CBehaviourWaitHere>(u, BEHAVIOUR_WAIT_HERE)->GetMode(), MOVE_KNEEL) << "SetMode (0) is kneel";

    // A distracted unit keeps the distraction's mode; word 2 starts it and ends it at once.
    ASSERT_GE(u->Brain->AddBehaviour(BEHAVIOUR_DISTRACTED, -1), 0);
    Get<CBehaviourDistracted>(u, BEHAVIOUR_DISTRACTED)->SetMode(MOVE_RUN);
    u->DistractedWord = 1;
    u->Brain->Think();
    ASSERT_EQ(u->GetCurrentBehaviourType(), BEHAVIOUR_DISTRACTED);
    u->ChooseMovementMode();
    EXPECT_EQ(u->MoveMode, MOVE_RUN);
    u->DistractedWord = 0;
    u->Brain->Think();
    u->DistractedWord = 2;
    u->Brain->DelBehaviour(BEHAVIOUR_WAIT_HERE);
    u->Brain->Think();
    EXPECT_EQ(u->GetCurrentBehaviourType(), kBehaviourNone) << "word 2 ends the distraction at its first step";
}

// A unit seated at a seat (the seat's own sit-down) gets up from it only when the alarm is on and it
// has a target; the choice ends there whatever else holds.
TEST_F(BehavioursTest, ASeatedUnitStandsUpOnAlarmWithATarget)
{
    SeatTable seats;
    seatTableClear(&seats);
    ASSERT_EQ(seatAdd(&seats, 0), 1);
    SeatTable* saved = g_pSeatTable;
    g_pSeatTable = &seats;
    CHLOTestUnit* u = Unit("sitter", FVEC3{-300, 0, -200});
    CHLOTestUnit* p = Player(FVEC3{-300, 0, 100});
    ASSERT_NE(u, nullptr);
    u->actionAnswer = 1;
    ASSERT_EQ(seatSitDown(&seats, 0, u, 1), 1);
    ASSERT_EQ(u->MoveMode, MOVE_SIT) << "seated in the mode the choice knows as sitting";
    struct Step {
        int32_t alarm;
        bool target;
        bool seated;
    } steps[] = {{0, true, true}, {1, false, true}, {1, true, false}};
    for (const Step& step : steps) {
        monitor_.alarmOn = step.alarm;
        u->PrimaryTarget = step.target ? p : nullptr;
        u->ChooseMovementMode();
        EXPECT_EQ(seats.occupants[0] == u, step.seated) << "alarm " << step.alarm << " target " << step.target;
        EXPECT_EQ(u->MoveMode, step.seated ? MOVE_SIT : MOVE_WALK);
    }
    g_pSeatTable = saved;
}

// ---- Idle, wait here, duck and cover ----------------------------------------------------------

// Sixty units from its post a unit walks back (Start takes more than 50); a move that ends sixty
// short is not ordered again (the step takes more than 100) and the level hears it is at its post.
TEST_F(BehavioursTest, IdleWalksBackFromSixtyAwayAndTakesSixtyAsArrived)
{
    CHLOTestUnit* u = Unit("u", FVEC3{-300, 0, -300});
    ASSERT_GE(u->Brain->AddBehaviour(BEHAVIOUR_IDLE, -1), 0);
    const FVEC3 away{-240, 0, -300};
    u->PlaceAt(&away, nullptr);
    u->Brain->Think();
    auto* idle = Get<CBehaviourIdle>(u, BEHAVIOUR_IDLE);
    ASSERT_EQ(idle->IsReturning(), 1);
    EXPECT_EQ(u->Action, FOLLOW_ROUTE);
    EXPECT_EQ(Count(55), 0);
    // The move ends where the unit stands.
    u->RouteDone = 1;
    u->MoveInfo.ClearStatus();
    const uint32_t ordered = u->LastRouteRequest;
    u->Brain->Think();
    EXPECT_EQ(idle->IsReturning(), 0);
    EXPECT_EQ(u->LastRouteRequest, ordered) << "no second order";
    EXPECT_EQ(u->Action, TURN_ON_SPOT_TO_BASE_ROTATION);
    EXPECT_EQ(Count(55), 1);
}

// Patrol 0: every Start tells the level the unit is at its post and the unit never moves. A
// patrolling unit whose return ends within 100 keeps its action and takes up its patrol.
TEST_F(BehavioursTest, IdleWithoutPatrolStaysAndAPatrolIsTakenUpAfterTheReturn)
{
    CHLOTestUnit* still = Unit("still", FVEC3{-100, 0, -100});
    ASSERT_GE(still->Brain->AddBehaviour(BEHAVIOUR_IDLE, -1), 0);
    auto* idle = Get<CBehaviourIdle>(still, BEHAVIOUR_IDLE);
    idle->SetPatrol(0);
    const FVEC3 away{-300, 0, 100};
    still->PlaceAt(&away, nullptr);
    for (int i = 0; i < 3; ++i) {
        idle->Start();
        EXPECT_EQ(idle->Update(), 1);
    }
    EXPECT_EQ(Count(55), 3);
    EXPECT_EQ(still->Action, HOLD_POSITION) << "never moves";

    // On the patrol A <-> B, bound for B 200 away: its post is B; it walks back to it.
    CHLOTestUnit* walker = Unit("walker", FVEC3{-300, 0, -100}, 1, -1, 1);
    ASSERT_GE(walker->Brain->AddBehaviour(BEHAVIOUR_IDLE, -1), 0);
    EXPECT_EQ(walker->Action, FOLLOW_WAYPOINTS) << "a unit with a waypoint follows it from its creation";
    walker->Brain->Think();
    EXPECT_EQ(Get<CBehaviourIdle>(walker, BEHAVIOUR_IDLE)->IsReturning(), 1);
    const FVEC3 nearB{-300, 0, 40};
    walker->PlaceAt(&nearB, nullptr);
    walker->RouteDone = 1;
    walker->MoveInfo.ClearStatus();
    walker->Brain->Think();
    EXPECT_EQ(Get<CBehaviourIdle>(walker, BEHAVIOUR_IDLE)->IsReturning(), 0);
    EXPECT_EQ(walker->Action, FOLLOW_ROUTE) << "a patroller keeps its action at the end of its return";
    // Its route has ended: the next step takes the patrol up again, skipping on to A.
    walker->Brain->Think();
    EXPECT_EQ(walker->Action, FOLLOW_WAYPOINTS);
    EXPECT_EQ(walker->Waypoint, 0) << "the first step after a return skips on to the next waypoint";
}

// A sleeping soldier wakes for a player-side enemy within 50 and for nothing else.
TEST_F(BehavioursTest, ASleeperWakesForAPlayerSideEnemyWithinFifty)
{
    CHLOTestUnit* sleeper = Unit("sleeper", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, -260});
    ASSERT_GE(sleeper->Brain->AddBehaviour(BEHAVIOUR_IDLE, -1), 0);
    auto* idle = Get<CBehaviourIdle>(sleeper, BEHAVIOUR_IDLE);
    idle->SetPatrol(0);
    idle->Start();
    sleeper->Alertness = SLEEPING;
    struct Case {
        float distance;
        uint8_t side;
        bool wakes;
    } cases[] = {{60.0f, 0, false}, {40.0f, 1, false}, {40.0f, 0, true}};
    for (const Case& c : cases) {
        sleeper->Alertness = SLEEPING;
        sleeper->PrimaryTarget = nullptr;
        player->Player = c.side;
        sleeper->NearestEnemy = player;
        sleeper->NearestEnemyDistance = c.distance;
        // Past the idle-sound time: the sound check never wakes anyone.
        Wait(61000);
        idle->Update();
        EXPECT_EQ(sleeper->Alertness, c.wakes ? ALERT : SLEEPING) << c.distance << " side " << int(c.side);
        EXPECT_EQ(sleeper->PrimaryTarget, c.wakes ? player : nullptr);
    }
}

// The idle sound (3173): an idling soldier with a hostile enemy near mutters once every 40 to 60
// s, never while the alarm is on.
TEST_F(BehavioursTest, TheIdleSoundComesEveryFortyToSixtySecondsAndNeverInAnAlarm)
{
    static std::vector<uint32_t> said;
    said.clear();
    SetMovementObserver([](const CHLOUnit*, const char* kind, const char* text) {
        if (std::string(kind) == "sound" && std::string(text) == "3173") said.push_back(GameMilliseconds());
    });
    CSoundManager sound;
    g_pSoundManager = &sound;
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    ASSERT_GE(guard->Brain->AddBehaviour(BEHAVIOUR_IDLE, -1), 0);
    Get<CBehaviourIdle>(guard, BEHAVIOUR_IDLE)->SetPatrol(0);
    guard->Brain->Think();
    ASSERT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_IDLE);
    const uint32_t started = GameMilliseconds();
    // Three minutes of turns, the alarm on through the third.
    for (int turn = 0; turn < 360; ++turn) {
        monitor_.alarmOn = turn >= 240 ? 1 : 0;
        guard->NearestEnemy = player;
        guard->NearestEnemyDistance = 400.0f;
        Wait(500);
        guard->Brain->Think();
    }
    SetMovementObserver(nullptr);
    g_pSoundManager = nullptr;
    ASSERT_GE(said.size(), 2u);
    EXPECT_GE(said[0] - started, 40000u);
    EXPECT_LE(said[0] - started, 61000u);
    for (size_t i = 1; i < said.size(); ++i) {
        EXPECT_GE(said[i] - said[i - 1], 40000u);
        EXPECT_LE(said[i] - said[i - 1], 61000u);
    }
    for (uint32_t t : said) EXPECT_LT(t - started, 120000u + 500u) << "nothing while the alarm is on";
}

// Duck and cover: only for a held noise with the duck bit, one step (action 77), never twice in 5 s.
TEST_F(BehavioursTest, DuckAndCoverTakesOneStepAndRestsFiveSeconds)
{
    CHLOTestUnit* civilian = Unit("civilian", FVEC3{-300, 0, -300});
    CHLOTestUnit* shouter = Unit("shouter", FVEC3{-300, 0, 100});
    ASSERT_GE(civilian->Brain->AddBehaviour(BEHAVIOUR_DUCK_AND_COVER, -1), 0);
    civilian->actionAnswer = 1;
    auto* duck = Get<CBehaviourDuckAndCover>(civilian, BEHAVIOUR_DUCK_AND_COVER);
    EXPECT_EQ(duck->CanStart(), 0) << "no noise";
    Hear(civilian, shouter, At(shouter), brain::kNoiseAlarm);
    EXPECT_EQ(duck->CanStart(), 0) << "no duck bit";
    Hear(civilian, shouter, FVEC3{-300, 0, 90}, brain::kNoiseDuck);
    ASSERT_EQ(duck->CanStart(), 1);
    civilian->Brain->Think();
    EXPECT_EQ(civilian->GetCurrentBehaviourType(), kBehaviourNone) << "one step";
    ASSERT_FALSE(civilian->rules.empty());
    EXPECT_EQ(civilian->rules.back(), 77);
    Wait(4900);
    EXPECT_EQ(duck->CanStart(), 0);
    Wait(200);
    EXPECT_EQ(duck->CanStart(), 1);
}

// ---- Following --------------------------------------------------------------------------------

// The companion calls out once past 1000 and again only after coming back within it; it holds
// within 150, and past 1500 it stops for good until told to follow again.
TEST_F(BehavioursTest, TheFollowerCallsOutHoldsAndGivesUpFarAway)
{
    CHLOTestUnit* companion = Unit("companion", FVEC3{-300, 0, -300}, 0);
    CHLOTestUnit* player = Player(FVEC3{-300, 0, -250});
    ASSERT_GE(companion->Brain->AddBehaviour(BEHAVIOUR_FOLLOW_TARGET, -1), 0);
    auto* follow = Get<CBehaviourFollowTarget>(companion, BEHAVIOUR_FOLLOW_TARGET);
    EXPECT_EQ(follow->CanStart(), 0);
    follow->SetTarget(player);
    companion->Brain->Think();
    ASSERT_EQ(companion->GetCurrentBehaviourType(), BEHAVIOUR_FOLLOW_TARGET);
    EXPECT_EQ(companion->Action, HOLD_POSITION) << "within 150 it holds";

    auto at = [&](float z) {
        const FVEC3 p{-300, 0, z};
        player->PlaceAt(&p, nullptr);
        companion->Brain->Think();
    };
    at(-300 + 1100);
    EXPECT_EQ(follow->HasCalledOut(), 1);
    const int queues = [] {
        int n = 0;
        for (int q = 0; q < 10; ++q) n += GetSpeechQueue(q).lineCount > 0 ? 1 : 0;
        return n;
    }();
    EXPECT_EQ(queues, 1) << "one call-out";
    at(-300 + 1200);
    at(-300 + 900);
    EXPECT_EQ(follow->HasCalledOut(), 0) << "back within 1000";
    at(-300 + 1400);
    EXPECT_EQ(follow->HasCalledOut(), 1);
    at(-300 + 1600);
    EXPECT_EQ(companion->GetCurrentBehaviourType(), kBehaviourNone) << "past 1500 it ends";
    EXPECT_EQ(follow->IsFollowing(), 0);
    at(-300 + 100);
    EXPECT_EQ(companion->GetCurrentBehaviourType(), kBehaviourNone) << "for good";
}

// The HUD's orders reach the real companion: follow sets its follow target, wait clears it, the
// pace order switches its wait-here mode and its own.
TEST_F(BehavioursTest, TheCompanionsOrdersReachItsBehaviours)
{
    CHLOTestUnit* player = Player(FVEC3{-300, 0, -250});
    CHLOTestUnit* companion = Unit("companion", FVEC3{-300, 0, -300}, 0, CAIBrain::kCompanionType);
    ASSERT_EQ(CallCompanion(), companion);
    CompanionSetFollowTarget(companion, player);
    auto* follow = Get<CBehaviourFollowTarget>(companion, BEHAVIOUR_FOLLOW_TARGET);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->GetTarget(), player);
    EXPECT_EQ(follow->IsFollowing(), 1);
    CompanionSetMovementMode(companion, MOVE_KNEEL);
    EXPECT_EQ(CompanionGetMovementMode(companion), MOVE_KNEEL);
    EXPECT_EQ(companion->MoveMode, MOVE_KNEEL);
    CompanionSetFollowTarget(companion, nullptr);
    EXPECT_EQ(follow->IsFollowing(), 0);
    EXPECT_EQ(UnitSpeechBank(companion), companion->SoundBank);
    g_pCompanionUnit = nullptr;
}

// A distraction ends through the level (event 83 answered non-zero) only for a noise of value 1
// made by a hostile unit a local player controls; a disguised player, a friend, a unit no player
// controls or another value never asks the level.
TEST_F(BehavioursTest, EventEightyThreeOnlyForAHostilePlayersNoiseOfValueOne)
{
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    CHLOTestUnit* hostile = Unit("hostile", FVEC3{-100, 0, 100}, 0);
    CHLOTestUnit* friendly = Unit("friend", FVEC3{-100, 0, -100}, 1);
    // A soldier in a class-3 uniform, whom the local player controls for his case.
    soldierkit::SoldierKit kit;
    CHLOGrunt* disguised = kit.Soldier(0, 100.0f, 100, FVEC3{-300, 0, 100});
    kit.Uniform(disguised, 3);
    struct Case {
        const char* what;
        CHLOUnit* source;
        uint32_t value;
        int32_t answer;
        bool asked, running;
    } cases[] = {
        {"the player, value 1, the level keeps it", player, 1, 0, true, true},
        {"the player, value 1, the level ends it", player, 1, 5, true, false},
        {"the player, value 0", player, 0, 5, false, true},
        {"the player disguised", disguised, 1, 5, false, true},
        {"a hostile no player controls", hostile, 1, 5, false, true},
        {"a friend", friendly, 1, 5, false, true},
    };
    float z = -300.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHLOTestUnit* guard = Unit(c.what, FVEC3{-300, 0, -300});
        ASSERT_GE(guard->Brain->AddBehaviour(BEHAVIOUR_DISTRACTED, -1), 0);
        guard->DistractedWord = 1;
        guard->Brain->Think();
        ASSERT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_DISTRACTED);
        g_localPlayers[0].controlledUnit = c.source == disguised ? static_cast<CHLOUnit*>(disguised) : player;
        Hear(guard, c.source, FVEC3{-300, 0, z += 10.0f}, 0, c.value);
        g_distractionAnswer = c.answer;
        g_events.clear();
        guard->Brain->Think();
        EXPECT_EQ(Count(83), c.asked ? 1 : 0);
        EXPECT_EQ(guard->GetCurrentBehaviourType() == BEHAVIOUR_DISTRACTED, c.running);
    }
}

// Beyond 150 the follower is sent after its target again at most every 500 ms while its move goes
// on, and at once when the move has ended.
TEST_F(BehavioursTest, TheFollowerIsReorderedEveryHalfSecondUnlessItsMoveEnded)
{
    CHLOTestUnit* companion = Unit("companion", FVEC3{-300, 0, -300}, 0);
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    ASSERT_GE(companion->Brain->AddBehaviour(BEHAVIOUR_FOLLOW_TARGET, -1), 0);
    Get<CBehaviourFollowTarget>(companion, BEHAVIOUR_FOLLOW_TARGET)->SetTarget(player);
    companion->Brain->Think();
    ASSERT_EQ(companion->GetCurrentBehaviourType(), BEHAVIOUR_FOLLOW_TARGET);
    ASSERT_EQ(companion->MoveInfo.GetStatus(), MOVE_HAS_ROUTE) << "sent after the player";
    EXPECT_NEAR(companion->MoveInfo.GetDestination().z, 100.0f, 0.5f);
    auto playerTo = [&](float x, float z) {
        const FVEC3 p{x, 0, z};
        player->PlaceAt(&p, nullptr);
    };
    playerTo(-300, 150);
    Wait(300);
    companion->Brain->Think();
    EXPECT_NEAR(companion->MoveInfo.GetDestination().z, 100.0f, 0.5f) << "not again within 500 ms";
    Wait(250);
    companion->Brain->Think();
    EXPECT_NEAR(companion->MoveInfo.GetDestination().z, 150.0f, 0.5f) << "again after 500 ms";
    playerTo(-300, 50);
    Wait(100);
    companion->RouteDone = 1;
    companion->MoveInfo.ClearStatus();
    companion->Brain->Think();
    EXPECT_NEAR(companion->MoveInfo.GetDestination().z, 50.0f, 0.5f) << "at once when the move ended";
}

// ---- Hearing ----------------------------------------------------------------------------------

// Who is heard: a sleeping-word unit hears nothing; a friend no player controls starts nothing; an
// investigation noise starts at once; any other noise asks the level (37, then 38) while no alarm
// is on, and a source in sight is left to the sight behaviours.
TEST_F(BehavioursTest, HearingStartsForTheRightNoises)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* friendly = Unit("friend", FVEC3{-300, 0, 100});
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 300});
    ASSERT_GE(guard->Brain->AddBehaviour(BEHAVIOUR_HEARING, -1), 0);
    auto* hearing = Get<CBehaviourHearing>(guard, BEHAVIOUR_HEARING);

    Hear(guard, friendly, At(friendly), 0);
    EXPECT_EQ(hearing->CanStart(), 0) << "a friend";
    Hear(guard, player, FVEC3{-100, 0, 290}, brain::kNoiseInvestigate);
    guard->SleepingWord = 1;
    EXPECT_EQ(hearing->CanStart(), 0) << "the sleeping word";
    guard->SleepingWord = 0;
    g_events.clear();
    EXPECT_EQ(hearing->CanStart(), 1) << "an investigation noise";
    EXPECT_EQ(Count(37), 0) << "is not asked about";

    Hear(guard, player, FVEC3{-100, 0, 280}, brain::kNoiseLoud);
    g_events.clear();
    g_sightingAnswer = 0;
    EXPECT_EQ(hearing->CanStart(), 0);
    EXPECT_EQ(Count(37), 1);
    EXPECT_EQ(Count(38), 1);
    g_sightingAnswer = 1;
    // The player stands in the open within the guard's sight range (500 awake): in sight, so
    // hearing leaves it (a bare unit has no field of view of its own: it is given one).
    const FVEC3 inSight{-100, 0, 100};
    player->SetPosition(&inSight, 1);
    guard->FieldOfView = 120.0f;
    guard->VerticalFieldOfView = 60.0f;
    EXPECT_EQ(hearing->CanStart(), 0);
    monitor_.alarmOn = 1;
    g_events.clear();
    EXPECT_EQ(hearing->CanStart(), 0);
    EXPECT_EQ(Count(37), 0) << "with the alarm on the level is not asked";
    monitor_.alarmOn = 0;
}

// An investigation: one alertness step, 510, the turn, a walk to 100 short of the noise after 1 to
// 3 s, a look-around of 10 to 12 s, 1332 and the end. A plain noise ends at the first step after
// the unit faces it.
TEST_F(BehavioursTest, AnInvestigationWalksShortOfTheNoiseLooksAroundAndEnds)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 300});
    ASSERT_GE(guard->Brain->AddBehaviour(BEHAVIOUR_HEARING, -1), 0);
    guard->Alertness = PASSIVE;
    const FVEC3 noise{-300, 0, 100};
    Hear(guard, player, noise, brain::kNoiseInvestigate);
    guard->Brain->Think();
    ASSERT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_HEARING);
    EXPECT_EQ(guard->Alertness, ALERT) << "one step up";
    EXPECT_EQ(guard->Action, TURN_ON_SPOT_TO_FACE_POSITION);
    // Facing the noise already (heading 0 is +z): the deadline is set, then the walk is ordered.
    for (int i = 0; i < 200 && guard->Action != FOLLOW_ROUTE; ++i) {
        Frames(1);
        guard->Brain->Think();
    }
    ASSERT_EQ(guard->Action, FOLLOW_ROUTE);
    EXPECT_NEAR(guard->MoveInfo.GetDestination().z, 0.0f, 1.0f) << "100 short of the noise, on the unit's side";
    // Arrived, it looks around 10 to 12 s and ends.
    guard->RouteDone = 1;
    guard->MoveInfo.ClearStatus();
    const uint32_t arrived = GameMilliseconds();
    while (guard->GetCurrentBehaviourType() == BEHAVIOUR_HEARING && GameMilliseconds() - arrived < 20000) {
        Wait(100);
        guard->Brain->Think();
    }
    EXPECT_EQ(guard->GetCurrentBehaviourType(), kBehaviourNone);
    EXPECT_GE(GameMilliseconds() - arrived, 9000u);
    EXPECT_LE(GameMilliseconds() - arrived, 12200u);

    // A plain noise (the alarm on, the source hidden behind the wall) ends once faced.
    monitor_.alarmOn = 1;
    CHLOTestUnit* hidden = Unit("hidden", FVEC3{300, 0, -300}, 0);
    g_localPlayers[0].controlledUnit = hidden;
    Hear(guard, hidden, At(hidden), 0);
    if (guard->Brain->GetBehaviour(BEHAVIOUR_HEARING)->CanStart() != 0) {
        guard->Brain->Think();
        int steps = 0;
        while (guard->GetCurrentBehaviourType() == BEHAVIOUR_HEARING && steps++ < 300) {
            Frames(1);
            guard->Brain->Think();
        }
        EXPECT_LT(steps, 300);
    }
    monitor_.alarmOn = 0;
}

// ---- Spotting ---------------------------------------------------------------------------------

// Spot target asks the level each turn and keeps quiet on 0; the busy word and an alarm keep it out.
// Spot player raises the alarm level from 0 to 1 and never lowers it; the passive form only
// switches the alarm on.
TEST_F(BehavioursTest, SpottingAsksTheLevelAndRaisesTheAlarm)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, -200});
    ASSERT_GE(guard->Brain->AddBehaviour(BEHAVIOUR_SPOT_TARGET, -1), 0);
    auto* spot = guard->Brain->GetBehaviour(BEHAVIOUR_SPOT_TARGET);
    guard->PrimaryTarget = player;
    g_sightingAnswer = 0;
    for (int turn = 0; turn < 2; ++turn) {
        guard->Brain->Think();
        EXPECT_EQ(guard->GetCurrentBehaviourType(), kBehaviourNone);
    }
    EXPECT_EQ(Count(37), 2) << "asked again each turn";
    g_sightingAnswer = 1;
    guard->BusyWord = 1;
    EXPECT_EQ(spot->CanStart(), 0);
    guard->BusyWord = 0;
    monitor_.alarmOn = 1;
    EXPECT_EQ(spot->CanStart(), 0) << "once the alarm is on";
    monitor_.alarmOn = 0;
    guard->Brain->Think();
    EXPECT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_SPOT_TARGET);
    // Without a level a disguised (friendly) target is not challenged.
    g_pLevelTable = nullptr;
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-250, 0, -300});
    guard->PrimaryTarget = comrade;
    EXPECT_EQ(spot->CanStart(), 0);
    g_pLevelTable = &table_;

    CBehaviourSpotPlayer active(guard, false), passive(guard, true);
    guard->PrimaryTarget = player;
    EXPECT_EQ(passive.CanStart(), 1);
    EXPECT_EQ(passive.Update(), 0);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(monitor_.alarmLevel, 0) << "the passive form leaves the level";
    EXPECT_EQ(passive.CanStart(), 0);
    ASSERT_EQ(active.CanStart(), 1);
    EXPECT_EQ(active.Update(), 0);
    EXPECT_EQ(monitor_.alarmLevel, 1);
    monitor_.alarmLevel = 3;
    EXPECT_EQ(active.CanStart(), 0);
    active.Update();
    EXPECT_EQ(monitor_.alarmLevel, 3) << "never lowered";
    guard->PrimaryTarget = comrade;
    EXPECT_EQ(passive.CanStart(), 0) << "a target no player controls";
}

// Each behaviour's saved state is its type's size and comes back as it was.
TEST_F(BehavioursTest, SavedStatesHaveTheirSizesAndComeBack)
{
    CHLOTestUnit* u = Unit("u", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, -200});
    for (int32_t type : {BEHAVIOUR_IDLE, BEHAVIOUR_WAIT_HERE, BEHAVIOUR_DUCK_AND_COVER, BEHAVIOUR_DISTRACTED,
                         BEHAVIOUR_FOLLOW_TARGET, BEHAVIOUR_HEARING, BEHAVIOUR_SPOT_TARGET, BEHAVIOUR_SPOT_PLAYER,
                         BEHAVIOUR_SPOT_PLAYER_PASSIVE}) {
        EXPECT_FALSE(BehaviourIsPlaceholder(type)) << BehaviourName(type);
        std::unique_ptr<CBehaviour> b(CreateGameBehaviour(type, u));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetType(), type);
        ByteWriter out;
        b->Save(out);
        EXPECT_EQ(out.Buffer().size(), static_cast<size_t>(BehaviourSaveSize(type))) << BehaviourName(type);
    }
    CBehaviourFollowTarget follow(u);
    follow.SetTarget(player);
    ByteWriter out;
    follow.Save(out);
    CBehaviourFollowTarget back(u);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    back.Load(in);
    EXPECT_EQ(back.GetTarget(), player);
    EXPECT_EQ(back.IsFollowing(), 1);
}

}  // namespace behaviourstest
