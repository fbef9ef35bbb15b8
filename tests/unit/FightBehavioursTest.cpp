// The alarm and fight behaviours on test units in a small hand-made world (the walled quad tree,
// route markers and two waypoints of the behaviour tests), with a collective manager, a noise ring
// and a trace-mark table: the alarm's spread, the attack's rules of range and facing, the trigger
// gate, the assault's bounds, the defences' triggers and the search's scans and trails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SoldierKitSupport.h"
#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AlarmBehaviours.h"
#include "ai/brain/AssaultBehaviour.h"
#include "ai/brain/ArmedFiring.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/DefenceBehaviours.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/nav/QuadTree.h"
#include "ai/perception/PerceptionSupport.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/PlayLevelSettings.h"
#include "objects/StatNames.h"
#include "tests/support/TestUnit.h"
#include "objects/TraceMarks.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/LevelStart.h"
#include "tools/owenv/NavText.h"
#include "world/NoiseEventManager.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace fightbehaviourstest {

// Each node line gives the index of the first of its four children, or "-" for a leaf, then the
// centre and half size. Node 1, centred at (-200, -200), names 5, so nodes 5 to 8 are its
// quarters. Of the sixteen leaves twelve carry a marker number and four carry none; those four are
// what "blocked 4" counts. Changing a leaf means keeping these two totals in step.
const char kWalledTree[] =
    "node 0 0 1 0 0 400\n"
    "node 0 0 5 -200 -200 200\nnode 0 0 9 200 -200 200\nnode 0 0 13 -200 200 200\nnode 0 0 17 200 200 200\n"
    "node 3 0 - -300 -300 100\nnode 3 1 - -100 -300 100\nnode 3 2 - -300 -100 100\nnode 3 3 - -100 -100 100\n"
    "node 0 0 - 100 -300 100\nnode 3 4 - 300 -300 100\nnode 0 0 - 100 -100 100\nnode 3 5 - 300 -100 100\n"
    "node 3 6 - -300 100 100\nnode 3 7 - -100 100 100\nnode 0 0 - -300 300 100\nnode 3 8 - -100 300 100\n"
    "node 0 0 - 100 100 100\nnode 3 10 - 300 100 100\nnode 3 9 - 100 300 100\nnode 3 11 - 300 300 100\n"
    "markers 12\nblocked 4\n";
// The order matters: entry i has to be the centre of the leaf that names marker i in the tree
// above. Leaf "3 9" is centred at (100, 300), for example, and so is entry 9.
const FVEC3 kMarkers[12] = {{-300, 0, -300}, {-100, 0, -300}, {-300, 0, -100}, {-100, 0, -100}, {300, 0, -300}, {300, 0, -100},
                            {-300, 0, 100},  {-100, 0, 100},  {-100, 0, 300},  {100, 0, 300},   {300, 0, 100},  {300, 0, 300}};
// Each pair is written once and SetUp adds it in both directions. Markers 0 to 3, 6 and 7 form a
// block, and from 7 a single chain runs 8, 9, 11, 10, 5, 4. Marker 4 is therefore a dead end whose
// only neighbour is 5, which the wandering test relies on.
const int kLinks[][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {2, 6}, {3, 7}, {6, 7}, {7, 8}, {8, 9}, {9, 11}, {11, 10}, {10, 5}, {5, 4}};
// Two assault waypoints (mode 0), each leading to the other: A at (-300, 0, -300), B at (-300, 0, 100).
const char kWaypoints[] = "NEWENVWAYPT 0 0 \"A\" -300 0 -300 0 0 1 0 1 0 0\n"
                          "NEWENVWAYPT 1 0 \"B\" -300 0 100 0 0 1 0 0 0 0\nENDWAYPTS";

// Codes of the level events in the order they arrived. SetUp empties the list, and a test clears
// it again when it wants to count only what the next step posts.
std::vector<int> g_events;
// What the level answers when it is asked to judge a sighting. Tests set it before calling a
// behaviour; 0 means the level finds nothing to count.
int32_t g_sightingAnswer = 0;
int Record(int code, int* block)
{
    g_events.push_back(code);
    // Events 37 and 38 are questions rather than notices: the caller reads the verdict back from
    // the third word of the block, not from the return value, which is 0 for each event.
    if ((code == 37 || code == 38) && block != nullptr) block[2] = g_sightingAnswer;
    return 0;
}

int Count(int code)
{
    int n = 0;
    for (int c : g_events) n += c == code ? 1 : 0;
    return n;
}

// The fixture installs its own objects behind the game's global pointers and takes them out again
// in TearDown. Tests build a behaviour directly on a unit and call CanStart, Start and Update by
// hand, so nothing thinks, moves or passes time unless the test makes it. Update answers 1 to go
// on and 0 when the behaviour is over.
class FightBehavioursTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // looked for here before its world is used.
        if (HasFatalFailure()) return;
        // This has to come before the first call of Unit, which casts what the manager makes to
        // CHLOTestUnit.
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        // Moves the time off zero before a test begins. The trigger gate test sets a moment 1000
        // ms in the past, which at time zero would fall before the start of the clock.
        clock_->AdvanceMs(5000);
        const char* cursor = kWaypoints;
        // The end pointer leaves out the terminating null of the literal, hence the minus one.
        waypoints_.Read(&cursor, kWaypoints + sizeof kWaypoints - 1, 68, 0);
        g_pWaypointManager = &waypoints_;
        // Starts from an empty table so that the event callback is the only entry the level
        // offers.
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        g_sightingAnswer = 0;
        g_localSide = 0;
        g_pDetectionMonitor = &monitor_;
        g_pCollectiveManager = &collective_;
        {
            MEM_OWNER("FightBehavioursTest", "SetUp");
            heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "FightBehavioursTestHeap");
            traces_ = std::make_unique<TraceMarkTable>();
        }
        g_pTraceMarks = traces_.get();
        noise_ = std::make_unique<CNoiseEventManager>(8);
        noise_->Create(heap_.get());
        g_pNoiseEventManager = noise_.get();
        navtext::TreeFile file;
        std::string error;
        ASSERT_TRUE(navtext::ParseQtd(kWalledTree, file, error)) << error;
        // The readable text is turned into the binary form first and then parsed from those bytes,
        // so the tree under test comes through ParseQuadTree and not through a shortcut of the
        // test.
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
            // A link leads one way only, so each pair needs two calls; with one of them units
            // could go round the chain in a single direction.
            markers_->AddLinkWithKind(static_cast<uint16_t>(l[0]), static_cast<uint16_t>(l[1]), -1);
            markers_->AddLinkWithKind(static_cast<uint16_t>(l[1]), static_cast<uint16_t>(l[0]), -1);
        }
        g_pMarkerManager = markers_.get();
        router_ = std::make_unique<CRouter>(12u);
        g_pRouter = router_.get();
        std::memcpy(savedRelation_, g_sideRelation, sizeof savedRelation_);
        // Any two different sides become hostile and a side is at peace with itself. Units of
        // player 1 are thus friends of each other and enemies of the player's side 0. The old
        // table was copied just before and TearDown puts it back.
        for (int a = 0; a < kSideCount; ++a)
            for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a != b ? 1 : 0;
    }
    void TearDown() override
    {
        // The units go first, while the globals set up above still point to live objects. The null
        // test covers a base SetUp that stopped early, since TearDown runs after a failed SetUp
        // too.
        if (manager_ != nullptr) manager_->PurgeHLOs();
        // The purge has just removed the units, so a controlled unit left here would be a dangling
        // pointer for the next test.
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_pQuadTree = nullptr;
        g_pMarkerManager = nullptr;
        g_pRouter = nullptr;
        g_pNoiseEventManager = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pCollectiveManager = nullptr;
        g_pTraceMarks = nullptr;
        g_pLevelTable = nullptr;
        g_pWaypointManager = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        std::memcpy(g_sideRelation, savedRelation_, sizeof savedRelation_);
        ObjectWorldTest::TearDown();
    }
    // A unit of the base kind with no behaviours of its own.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player = 1)
    {
        // The manager owns the unit made here and frees it at the purge in TearDown; tests must
        // not delete it. The result is null when the manager made nothing or something that is no
        // unit.
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = player;
        def->StartWaypoint = -1;
        def->KindParam(HLOKP_AITYPE).i = -1;
        CHLO* made = manager_->CreateHLO(*def);
        // An ID of -1 means none was given. Saved behaviours refer to units by ID, so without one
        // the save and load tests could not find their target again.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        auto* unit = made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
        if (unit != nullptr) {
            unit->MoveInfo.AllocMemory();
            unit->SetCanMove(1);
            // Takes away whatever behaviours the brain came with, so that only the one the test
            // constructs acts on the unit.
            for (int32_t type = 0; type < kBehaviourTypes; ++type) unit->Brain->DelBehaviour(type);
        }
        return unit;
    }
    CHLOTestUnit* Player(const FVEC3& at)
    {
        CHLOTestUnit* player = Unit("Player", at, 0);
        // Only the first local player is used. A second call in the same test moves control to the
        // new unit, while the earlier one stays in the world as an ordinary unit of side 0.
        g_localPlayers[0].controlledUnit = player;
        return player;
    }
    // A vehicle of the player's side with no stat record and no model; crew seats as given.
    static std::unique_ptr<CHLOVehicle> Truck(std::initializer_list<CHLOUnit*> crew = {})
    {
        CEnvironment* const savedEnvironment = g_pEnvironment;
        // The environment is hidden only while the constructor runs and is put back straight
        // after. The truck is not made by the manager either, so the caller's pointer owns it and
        // the purge does not touch it.
        g_pEnvironment = nullptr;
        auto def = std::make_unique<_HLODEF>();
        auto truck = std::make_unique<CHLOVehicle>(*def, nullptr);
        g_pEnvironment = savedEnvironment;
        truck->Player = 0;
        truck->Life = 100.0f;
        // Without a crew the seats stay as the constructor left them; the crewless test depends on
        // such a truck having no driver.
        if (crew.size() > 0) {
            truck->Crew = new CHLOUnit*[crew.size()];
            truck->CrewSize = static_cast<int32_t>(crew.size());
            int32_t seat = 0;
            for (CHLOUnit* member : crew) truck->Crew[seat++] = member;
        }
        return truck;
    }
    // The alarm call (or any noise) the source made, handed to the listener.
    void Hear(CHLOUnit* listener, CHLO* source, const FVEC3& at, int32_t flags)
    {
        NoiseEventRequest request;
        request.x = at.x, request.y = at.y, request.z = at.z;
        // Large enough to reach across the whole world: the tree spans 800 by 800, whose diagonal
        // is about 1131.
        request.radius = 2000.0f;
        request.duration = 3000;
        request.source = source;
        request.kind = 2;
        request.forced = flags;
        ASSERT_EQ(noise_->AddEvent(request), 1);
        // The ring may still hold earlier noises, so the new one is found by its source and its
        // place on the ground. It is given to the listener directly, which leaves the rules of
        // hearing out of these tests.
        for (uint32_t i = 0; i < noise_->GetCapacity(); ++i) {
            const NoiseEvent* e = noise_->GetEvent(i);
            if (e != nullptr && e->state == NOISE_LIVE && e->source == source && e->position.x == at.x && e->position.z == at.z)
                listener->TakeNoise(e);
        }
        ASSERT_NE(listener->GetHeardNoise(), nullptr);
    }
    // Live noises posted by the source with the flags.
    int Noises(const CHLO* source, int32_t flags) const
    {
        int n = 0;
        for (uint32_t i = 0; i < noise_->GetCapacity(); ++i) {
            const NoiseEvent* e = noise_->GetEvent(i);
            // The flags have to match exactly; a noise with the wanted flag and another one beside
            // it is not counted.
            n += e != nullptr && e->state == NOISE_LIVE && e->source == source && e->forced == flags ? 1 : 0;
        }
        return n;
    }
    TraceMark& Mark(int index, CHLO* maker, int32_t kind, const FVEC3& at)
    {
        // Writes the slot directly and leaves its generation and its link to a next mark as they
        // were. A test that builds a trail has to set the links itself, and one that runs for over
        // 60 s has to move the expiry time as well.
        TraceMark& m = traces_->marks[index];
        m.Maker = maker;
        m.Kind = kind;
        m.Position = at;
        m.ExpiryTime = GameMilliseconds() + 60000;
        return m;
    }
    static FVEC3 At(const CHLO* hlo)
    {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    void Wait(uint32_t ms)
    {
        // Time passes in steps of at most 500 ms with the rest at the end: 14999 becomes 29 steps
        // of 500 and one of 499. An exact 500 is left to the last call.
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }

    int32_t savedRelation_[kSideCount][kSideCount] = {};
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CWaypointManager waypoints_;
    LevelFuncs table_{};
    CDetectionMonitor monitor_;
    CCollectiveManager collective_;
    // Declared before noise_ because the ring is created on this buffer. Members are destroyed in
    // reverse order, so the buffer outlives the ring.
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<TraceMarkTable> traces_;
    std::unique_ptr<CNoiseEventManager> noise_;
    std::unique_ptr<CQuadTree> tree_;
    std::unique_ptr<CMarkerManager> markers_;
    std::unique_ptr<CRouter> router_;
};

// ---- Alarm ------------------------------------------------------------------------------------

// The raiser shouts once per new hostile target while the monitor is on; its shout is an alarm
// noise and level event 52.
TEST_F(FightBehavioursTest, AlarmRaiseShoutsOncePerHostileTargetWhileTheMonitorIsOn)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-250, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, -100});
    CBehaviourAlarmRaise raise(guard);
    guard->PrimaryTarget = player;
    EXPECT_EQ(raise.CanStart(), 0) << "monitor off";
    monitor_.alarmOn = 1;
    guard->PrimaryTarget = comrade;
    EXPECT_EQ(raise.CanStart(), 0) << "a friend";
    guard->PrimaryTarget = player;
    ASSERT_EQ(raise.CanStart(), 1);
    raise.Start();
    EXPECT_EQ(raise.Update(), 0) << "one think";
    EXPECT_EQ(Noises(guard, brain::kNoiseAlarm), 1);
    EXPECT_EQ(Count(52), 1);
    // The monitor is on and the target is still hostile, so the refusal can only come from the
    // target remembered by the last shout.
    EXPECT_EQ(raise.CanStart(), 0) << "never twice for one target";
    // The last target survives a save by identifier.
    ByteWriter out;
    raise.Save(out);
    CBehaviourAlarmRaise back(guard);
    // The reader works on the writer's own buffer, so the writer has to stay alive until the load
    // is done. The load goes into a fresh behaviour, which shows that the target came from the
    // bytes and not from memory.
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    back.Load(in);
    EXPECT_EQ(back.GetLastTarget(), player);
}

TEST_F(FightBehavioursTest, AlarmRespondSleepersAndShoutsWithAndWithoutATarget)
{
    CHLOTestUnit* shouter = Unit("shouter", FVEC3{-300, 0, -300});
    CHLOTestUnit* hearer = Unit("hearer", FVEC3{-300, 0, 100});
    CBehaviourAlarmRespond respond(hearer);
    // Placed 200 units away from the shouter at (-300, 0, -300), so that the destination checked
    // below tells running to the noise apart from running to the one who made it.
    const FVEC3 shout{-100, 0, -300};
    Hear(hearer, shouter, shout, brain::kNoiseAlarm);
    hearer->SleepingWord = 1;
    EXPECT_EQ(respond.CanStart(), 0) << "asleep";
    // No new noise is made here: the refusal while asleep must leave the heard shout in place, or
    // the waking unit would have nothing to answer.
    hearer->SleepingWord = 0;
    hearer->SetAlertness(PASSIVE, 1);
    ASSERT_EQ(respond.CanStart(), 1) << "woken while the shout lives";
    // The shouter has no target: straight to the shout, no group, no attacker.
    respond.Start();
    EXPECT_EQ(hearer->Alertness, ALARMED);
    EXPECT_EQ(respond.IsWaitingToMove(), 0);
    EXPECT_EQ(collective_.GetGroupOf(hearer), nullptr);
    EXPECT_EQ(hearer->GetRememberedAttacker(7), nullptr);
    EXPECT_FLOAT_EQ(hearer->Destination.x, shout.x);
    EXPECT_FLOAT_EQ(hearer->Destination.z, shout.z);
    respond.Stop();

    // A shout by a player-controlled unit makes that unit the target: the hearer joins its group,
    // waits one think and then runs to its place.
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 100});
    CHLOTestUnit* second = Unit("second", FVEC3{-300, 0, -100});
    CBehaviourAlarmRespond join(second);
    Hear(second, player, At(player), brain::kNoiseAlarm);
    ASSERT_EQ(join.CanStart(), 1);
    join.Start();
    EXPECT_EQ(second->GetRememberedAttacker(1), player);
    ASSERT_NE(collective_.GetGroupOf(second), nullptr);
    EXPECT_EQ(collective_.GetGroupOf(second)->target, player);
    EXPECT_EQ(join.IsWaitingToMove(), 1);
    EXPECT_EQ(join.Update(), 1);
    EXPECT_EQ(join.IsWaitingToMove(), 1) << "the first update waits";
    // Nothing else runs the collective manager in a test, so its update has to be called by hand
    // between the two thinks.
    collective_.Update();
    EXPECT_EQ(join.Update(), 1);
    EXPECT_EQ(join.IsWaitingToMove(), 0);
    // Arrived: the attacker is kept exactly 1 for 20 s and the search window opens for 5 s.
    brain::CancelMove(*second);
    // The unit never really walks here. Arrival is faked by dropping its route and setting the
    // holding action, after which the next update takes the run as finished.
    second->Action = HOLD_POSITION;
    EXPECT_EQ(join.Update(), 0);
    EXPECT_EQ(second->RememberValue, 1);
    // The clock has stood still since the update, so the two end times can be compared exactly.
    EXPECT_EQ(second->RememberUntil, GameMilliseconds() + 20000);
    EXPECT_EQ(SearchUntilOf(*second), GameMilliseconds() + 5000);
}

// ---- Attack -----------------------------------------------------------------------------------

TEST_F(FightBehavioursTest, TheFacingTestCountsFortyAndThreeHundredTwentyAhead)
{
    struct Case {
        float x;
        float r;
    };
    // The result runs from 0 up to and including 360: -400 loses a full turn to become -40 and
    // then 320, but -360 comes out as 360 while 720 comes out as 0. Code that compares with 0
    // alone would miss the first.
    for (const Case c : {Case{0, 0}, Case{-40, 320}, Case{-400, 320}, Case{400, 40}, Case{720, 0}, Case{-360, 360}})
        EXPECT_FLOAT_EQ(brain::ReduceFacing(c.x), c.r) << c.x;
    struct Ahead {
        float r;
        bool aimed;
        bool ahead;
    };
    // Without aiming, both limits belong to the window: 40 and 320 are ahead, 40.01 and 319.99 are
    // not. With aiming the window is a different one, since 0 and 40 are refused there while 320
    // still passes.
    for (const Ahead a : {Ahead{40, false, true}, Ahead{40.01f, false, false}, Ahead{320, false, true}, Ahead{319.99f, false, false},
                          Ahead{40, true, false}, Ahead{0, true, false}, Ahead{320, true, true}, Ahead{180, false, false}})
        EXPECT_EQ(brain::FacingAhead(a.r, a.aimed), a.ahead) << a.r << " " << a.aimed;
}

TEST_F(FightBehavioursTest, AttackTakesAFootSoldierOnlyAtAlarmLevelOneAndNeedsAGroup)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-100, 0, -300});
    CBehaviourAttack attack(guard);
    guard->PrimaryTarget = player;
    monitor_.alarmOn = 1;
    // Level 1 alone lets the attack on a soldier on foot begin. The loop leaves the level at 2,
    // which matters for the updates further down.
    for (int32_t level : {0, 1, 2}) {
        monitor_.alarmLevel = level;
        EXPECT_EQ(attack.CanStart(), level == 1 ? 1 : 0) << level;
    }
    monitor_.alarmOn = 0;
    EXPECT_EQ(attack.CanStart(), 0) << "monitor off";
    monitor_.alarmOn = 1;
    guard->PrimaryTarget = comrade;
    EXPECT_EQ(attack.CanStart(), 0) << "a friend";
    guard->PrimaryTarget = player;
    attack.Start();
    EXPECT_EQ(attack.Update(), 0) << "in no group it ends at once";
    collective_.UpdateMembership(guard);
    ASSERT_NE(collective_.GetGroupOf(guard), nullptr);
    collective_.Update();
    // The level is still 2 from the loop above, so a running attack goes on at a level that would
    // not have let it start. The earlier answer of 0 did not shut the object down either: once the
    // guard is in a group the same attack works without a new Start.
    EXPECT_EQ(attack.Update(), 1);
    monitor_.alarmLevel = 0;
    EXPECT_EQ(attack.Update(), 0) << "level 0 ends a running attack";
}

// Exactly the reach counts out of range (the unit closes in); a frozen unit only turns.
TEST_F(FightBehavioursTest, AttackClosesInFromExactlyItsReachAndAFrozenUnitNeverMoves)
{
    monitor_.alarmOn = 1;
    monitor_.alarmLevel = 1;
    struct Case {
        float gap;
        bool frozen;
        bool moves;
    };
    // The reach is asked for instead of written as a number, so the first case stays exactly on
    // the limit if the value changes. The probe stands in the far corner, away from the pairs
    // tested below.
    const float reach = brain::UnarmedReach(*Unit("probe", FVEC3{300, 0, 300}));
    int n = 0;
    for (const Case c : {Case{reach, false, true}, Case{150.0f, false, false}, Case{300.0f, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.gap << " " << c.frozen);
        // Each case gets its own column, at x -300, -100 and 100, because the units of earlier
        // cases stay in the world until TearDown.
        const float x = -300.0f + 200.0f * static_cast<float>(n++);
        CHLOTestUnit* guard = Unit("guard", FVEC3{x, 0, -300});
        CHLOTestUnit* player = Player(FVEC3{x, 0, -300 + c.gap});
        if (c.frozen) guard->Flags |= 0x10;
        guard->PrimaryTarget = player;
        collective_.UpdateMembership(guard);
        collective_.Update();
        CBehaviourAttack attack(guard);
        attack.Start();
        clock_->AdvanceMs(600);
        EXPECT_EQ(attack.Update(), 1);
        EXPECT_EQ(guard->MoveInfo.GetStatus() == MOVE_HAS_ROUTE, c.moves);
        if (!c.moves) {
            EXPECT_EQ(guard->Action, TURN_ON_SPOT_TO_FACE_TARGET);
        }
        // The guard lives on after its case. Left in the group and with a target it could still
        // play a part in the grouping of the next pair.
        collective_.RemoveMember(guard);
        guard->PrimaryTarget = nullptr;
    }
}

// Fists against a vehicle that carries the player: the soldier only turns to it, in a group or not;
// a gun in hand goes on to the group's rules (none here: the attack ends).
TEST_F(FightBehavioursTest, FistsAgainstAVehicleOnlyTurn)
{
    monitor_.alarmOn = 1;
    monitor_.alarmLevel = 1;
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    // The truck counts as a target because the player sits in it.
    std::unique_ptr<CHLOVehicle> truck = Truck({player});
    std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(1, 60, 100.0f));
    WeaponStat stat;
    stat.type = STAT_WEAPON;
    stat.weaponClass = WEAPON_FIST;
    std::unique_ptr<CHLOWeapon> fists(CHLOWeapon::MakeBareWeapon(&stat, 90));
    soldier->CurrentItem = fists.get();
    soldier->PrimaryTarget = truck.get();
    CBehaviourAttack attack(soldier.get());
    ASSERT_EQ(attack.CanStart(), 1) << "a vehicle with the player aboard";
    attack.Start();
    // The soldier is in no group, yet the attack goes on. Bare hands against a vehicle are
    // therefore dealt with before the group is asked for, and the pistol below shows the other
    // order of things.
    EXPECT_EQ(attack.Update(), 1);
    EXPECT_EQ(soldier->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    EXPECT_NE(soldier->MoveInfo.GetStatus(), MOVE_HAS_ROUTE) << "never walks to it";
    EXPECT_EQ(soldier->MeleeTarget, nullptr) << "never strikes it";

    WeaponStat pistolStat = stat;
    pistolStat.weaponClass = WEAPON_PISTOL;
    std::unique_ptr<CHLOWeapon> pistol(CHLOWeapon::MakeBareWeapon(&pistolStat, 91));
    soldier->CurrentItem = pistol.get();
    EXPECT_EQ(attack.Update(), 0) << "armed and in no group";
    // The weapons are declared after the soldier and so are destroyed before him; the pointer to
    // the item in hand must not outlive them.
    soldier->CurrentItem = nullptr;
    soldier->PrimaryTarget = nullptr;
}

// The trigger gate on a soldier holding a weapon: one shot per pull in single-shot modes, no pull
// while spent, before the next-shot time or just after losing sight, a recoil over its limit waits
// 500 ms, and a thrown weapon's held trigger is let go by the attack's gate only.
TEST_F(FightBehavioursTest, TheTriggerGateReleasesAfterEveryShotInSingleShotModes)
{
    std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(1, 60, 100.0f));
    std::vector<std::unique_ptr<WeaponStat>> stats;
    // Hands the soldier a fresh weapon with ten rounds and the given class and fire mode. The stat
    // records are kept in the vector because the weapon is built on a pointer to one; growing the
    // vector moves the owners but not the records. The caller owns the weapon and has to take it
    // out of the soldier's hand before deleting it.
    auto give = [&](int32_t weaponClass, int32_t mode) {
        auto stat = std::make_unique<WeaponStat>();
        stat->type = STAT_WEAPON;
        stat->weaponClass = weaponClass;
        stat->roundsPerMagazine = 10;
        CHLOWeapon* w = CHLOWeapon::MakeBareWeapon(stat.get(), 100 + static_cast<int32_t>(stats.size()));
        stats.push_back(std::move(stat));
        w->fireMode = mode;
        w->quantity = 10;
        w->lastUseTime = 1;
        soldier->CurrentItem = w;
        return w;
    };
    for (int32_t mode : {FIRE_SINGLE, FIRE_LAUNCHER}) {
        CHLOWeapon* w = give(WEAPON_ASSAULT_RIFLE, mode);
        brain::ArmedFiringStep(*soldier);
        EXPECT_EQ(w->triggerPressed, 1) << mode;
        // Nothing in the test really fires, so the mark of a shot is set by hand. In the
        // single-shot modes it makes the next step release the trigger; in automatic fire the
        // trigger stays down.
        w->usedFlag = 1;  // the shot went off
        brain::ArmedFiringStep(*soldier);
        EXPECT_EQ(w->triggerPressed, 0) << mode;
        brain::ArmedFiringStep(*soldier);
        EXPECT_EQ(w->triggerPressed, 1) << "a new pull";
        soldier->CurrentItem = nullptr;
        delete w;
    }
    CHLOWeapon* w = give(WEAPON_MACHINE_GUN, FIRE_AUTOMATIC);
    brain::ArmedFiringStep(*soldier);
    w->usedFlag = 1;
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(w->triggerPressed, 1) << "automatic fire holds the trigger";
    // Ten shots fired out of a magazine of ten leave nothing to shoot, so even automatic fire has
    // to let go.
    w->shotsFired = 10;
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(w->triggerPressed, 0) << "spent";
    w->shotsFired = 0;
    // A pause that ends at this very millisecond still holds: the time has to be past it, not
    // equal to it.
    soldier->BurstPauseUntil = GameMilliseconds();
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(w->triggerPressed, 0) << "not past the next-shot time";
    soldier->BurstPauseUntil = 0;
    soldier->GruntFlags2 |= GRUNTF2_LOSTSIGHT;
    // With the clock standing still, 999 ms and 1000 ms since sight was lost are the two sides of
    // the limit: the first keeps the trigger up, the second lets it be pulled.
    soldier->LostSightTime = GameMilliseconds() - 999;
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(w->triggerPressed, 0) << "sight lost under a second ago";
    soldier->LostSightTime = GameMilliseconds() - 1000;
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(w->triggerPressed, 1);
    // The trigger is put up by hand first, so the check shows that the gate refuses a new pull.
    // The refusal also moves the end of the pause to 500 ms from now, which is why both fields are
    // reset afterwards.
    soldier->Recoil = FVEC3{100, 0, 0};
    w->triggerPressed = 0;
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(w->triggerPressed, 0);
    EXPECT_EQ(soldier->BurstPauseUntil, GameMilliseconds() + 500);
    soldier->Recoil = FVEC3{};
    soldier->BurstPauseUntil = 0;
    soldier->CurrentItem = nullptr;
    delete w;
    CHLOWeapon* grenade = give(WEAPON_GRENADE, FIRE_AUTOMATIC);
    // The trigger starts out held. FiringGate alone sees a weapon in automatic mode and leaves it
    // held, while ArmedFiringStep, given the same weapon, releases it.
    grenade->triggerPressed = 1;
    brain::FiringGate(*soldier, false);
    EXPECT_EQ(grenade->triggerPressed, 1) << "the assault's gate has no thrown-weapon test";
    brain::ArmedFiringStep(*soldier);
    EXPECT_EQ(grenade->triggerPressed, 0);
    soldier->CurrentItem = nullptr;
    delete grenade;
}

TEST_F(FightBehavioursTest, WeaponHoldKindsAndADownTargetIsNeverStruck)
{
    std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(1, 60, 100.0f));
    std::unique_ptr<CHLOGrunt> victim(CHLOGrunt::MakeBare(0, 61, 100.0f));
    struct Case {
        int32_t weaponClass;
        int32_t kind;
    };
    WeaponStat stat;
    stat.type = STAT_WEAPON;
    for (const Case c : {Case{WEAPON_PISTOL, 1}, Case{WEAPON_COMBAT_KNIFE, 1}, Case{WEAPON_ASSAULT_RIFLE, 2}, Case{WEAPON_SHOTGUN, 2},
                         Case{WEAPON_MACHINE_GUN, 3}, Case{WEAPON_SUB_MACHINE_GUN, 3}, Case{WEAPON_ANTI_TANK, 4},
                         Case{WEAPON_FIST, 0}, Case{WEAPON_THROWN_PROJECTILE, 0}}) {
        stat.weaponClass = c.weaponClass;
        std::unique_ptr<CHLOWeapon> w(CHLOWeapon::MakeBareWeapon(&stat, 90));
        soldier->CurrentItem = w.get();
        EXPECT_EQ(brain::WeaponHoldKind(*soldier), c.kind) << c.weaponClass;
        // The weapon is destroyed at the end of this pass, so the soldier has to let go of it
        // first.
        soldier->CurrentItem = nullptr;
    }
    victim->MovementState = 2;
    EXPECT_FALSE(brain::IsDown(victim.get()));
    // Looks up the first prone movement state in the table instead of naming its number. If there
    // were none, the victim would stay in standing state 2 and the next check would fail.
    for (int32_t s = 0; s < kMovementStateCount; ++s) {
        if (MovementStateRow(s).Posture != POSTURE_PRONE) continue;
        victim->MovementState = s;
        break;
    }
    EXPECT_TRUE(brain::IsDown(victim.get()));
    stat.weaponClass = WEAPON_PISTOL;
    std::unique_ptr<CHLOWeapon> pistol(CHLOWeapon::MakeBareWeapon(&stat, 91));
    soldier->CurrentItem = pistol.get();
    EXPECT_FALSE(brain::Strike(*soldier, victim.get()));
    EXPECT_EQ(soldier->MeleeTarget, nullptr);
    soldier->CurrentItem = nullptr;
}

// A soldier in a group with its target at arm's length strikes again only 1500 to 3000 ms after its
// last blow, with fists (the punch on the upper body) and with a pistol (the one-hand blow), and the
// gaps are drawn, not fixed.
TEST_F(FightBehavioursTest, StrikesComeOneAndAHalfToThreeSecondsApart)
{
    // A small rule set in which a blow can be seen as a change to state 1. Rule R22 leads there
    // from state 0 and serves the fists, R176 leads there from state 2 and serves the pistol. All
    // 180 names are listed so that rule numbers up to 179 exist.
    std::string names = "VERSION 1\nSTATE_NAMES 3 S0 S1 S2\nEND_STATE_NAMES\nRULE_NAMES 180";
    for (int i = 0; i < 180; ++i) names += " R" + std::to_string(i);
    names += "\nEND_RULE_NAMES\nRULES\nRULE R22 S0 S1 END_RULE\nRULE R176 S2 S1 END_RULE\nEND_RULES\n";
    CRuleSet rules;
    ASSERT_EQ(rules.Parse(names.c_str()), 1);
    CRuleSet* const savedUpper = UpperBodyStateRules;
    CRuleSet* const savedMovement = MovementStateRules;
    // One set serves both the upper body and the movement rules; the two blows do not get mixed up
    // because they start from different states.
    UpperBodyStateRules = &rules;
    MovementStateRules = &rules;
    monitor_.alarmOn = 1;
    monitor_.alarmLevel = 1;
    WeaponStat stat;
    stat.type = STAT_WEAPON;
    stat.weaponClass = WEAPON_PISTOL;
    std::unique_ptr<CHLOWeapon> pistol(CHLOWeapon::MakeBareWeapon(&stat, 91));
    // A fixed seed makes the drawn gaps the same on every run, so the test cannot pass or fail by
    // luck.
    SeedRandomTables(7);
    for (const bool armed : {false, true}) {
        SCOPED_TRACE(armed ? "pistol" : "fists");
        std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(1, 60, 100.0f));
        std::unique_ptr<CHLOGrunt> victim(CHLOGrunt::MakeBare(0, 61, 100.0f));
        const FVEC3 here{-300, 0, -300}, there{-300, 0, -250};
        soldier->LastPosition = here;
        victim->LastPosition = there;
        soldier->MovementState = victim->MovementState = 2;  // both standing
        if (armed) {
            soldier->CurrentItem = pistol.get();
            soldier->HeldWeapon = &stat;
        }
        soldier->Flags |= 0x10 | HLOF_ACTIVE;  // frozen: it keeps its place, so only the cadence gates the blows
        soldier->PrimaryTarget = victim.get();
        collective_.UpdateMembership(soldier.get());
        collective_.Update();
        CBehaviourAttack attack(soldier.get());
        attack.Start();
        std::vector<uint32_t> blows;
        // 2000 steps of 10 ms make 20 s. If the first blow falls near the start, gaps of at most
        // 3010 ms leave room for six more (6 x 3010 = 18060), hence the seven asked for below.
        for (int step = 0; step < 2000; ++step) {
            clock_->AdvanceMs(10);
            ASSERT_EQ(attack.Update(), 1);
            // The fists show in the upper body state and the pistol in the movement state. Once a
            // blow is noted the state goes back to where its rule starts, 0 or 2; otherwise it
            // would stay at 1 and be counted again at each step.
            int32_t& state = armed ? soldier->MovementState : soldier->UpperBodyState;
            if (state == 1) {
                blows.push_back(GameMilliseconds());
                state = armed ? 2 : 0;
            }
        }
        ASSERT_GE(blows.size(), 7u);
        uint32_t shortest = 0xFFFFFFFFu, longest = 0;
        for (size_t i = 1; i < blows.size(); ++i) {
            const uint32_t gap = blows[i] - blows[i - 1];
            EXPECT_GE(gap, 1500u);
            // The 10 ms over 3000 are one step of the loop: a blow is noticed only when a step
            // comes round, so a gap can look that much longer than the one drawn.
            EXPECT_LE(gap, 3010u);
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
        }
        EXPECT_LT(shortest, longest) << "the gaps are drawn";
        // The soldier and his victim are destroyed at the end of this pass while the collective
        // manager lives on, so he has to leave his group first.
        collective_.RemoveMember(soldier.get());
        soldier->CurrentItem = nullptr;
        soldier->HeldWeapon = nullptr;
        soldier->PrimaryTarget = nullptr;
    }
    // The rule set is local to this test, so the global pointers have to go back before it is
    // destroyed.
    UpperBodyStateRules = savedUpper;
    MovementStateRules = savedMovement;
}

// ---- Assault ----------------------------------------------------------------------------------

TEST_F(FightBehavioursTest, AssaultPicksPointZeroAndBoundsOverFreeWaypoints)
{
    CHLOTestUnit* soldier = Unit("soldier", FVEC3{300, 0, 300});
    CBehaviourAssault assault(soldier);
    EXPECT_EQ(assault.PickPoint(), -1);
    EXPECT_EQ(assault.CanStart(), 0);
    EXPECT_EQ(assault.SetPoint(2, FVEC3{0, 0, 0}), 0);
    EXPECT_EQ(assault.SetPoint(0, FVEC3{NAN, 0, 0}), 0);
    // Point 1 is set first and is much the nearer, about 652 away against some 1697 for point 0.
    // Choosing point 0 afterwards shows that neither distance nor the order of setting decides.
    ASSERT_EQ(assault.SetPoint(1, FVEC3{-350, 0, 350}), 1);
    ASSERT_EQ(assault.SetPoint(0, FVEC3{-900, 0, -900}), 1);
    EXPECT_EQ(assault.PickPoint(), 0) << "point 0 preferred";
    EXPECT_EQ(assault.CanStart(), 1);
    // Both waypoints lie in the cone toward (-900, -900); B is the nearer.
    FVEC3 to;
    // The answer is a waypoint's index, or a negative code: -2 when those that qualify are all
    // occupied, with the point itself handed back as the place to go, and -1 when none qualifies.
    // From (300, 300) B is about 632 away and A about 849, so B comes first and A only once B is
    // taken.
    EXPECT_EQ(assault.FindAssaultWaypoint(FVEC3{-900, 0, -900}, &to), 1);
    EXPECT_FLOAT_EQ(to.z, 100.0f);
    waypoints_.SetOccupied(1, 1);
    EXPECT_EQ(assault.FindAssaultWaypoint(FVEC3{-900, 0, -900}, &to), 0);
    waypoints_.SetOccupied(0, 1);
    EXPECT_EQ(assault.FindAssaultWaypoint(FVEC3{-900, 0, -900}, &to), -2) << "all occupied";
    EXPECT_FLOAT_EQ(to.x, -900.0f);
    EXPECT_EQ(assault.FindAssaultWaypoint(FVEC3{900, 0, 900}, &to), -1) << "none qualifies";
    // Both are freed again, since the assault started next has to find B open to take it.
    waypoints_.SetOccupied(0, 0);
    waypoints_.SetOccupied(1, 0);

    // The first update picks a bound and holds it; a pre-empted assault frees it.
    assault.Start();
    EXPECT_EQ(assault.Update(), 1);
    ASSERT_EQ(assault.GetWaypoint(), 1);
    EXPECT_EQ(waypoints_.IsOccupied(1), 1);
    assault.Stop();
    EXPECT_EQ(waypoints_.IsOccupied(1), 0);
    EXPECT_EQ(assault.GetWaypoint(), -1);

    // No qualifying waypoint: straight to the point.
    brain::CancelMove(*soldier);
    soldier->Action = HOLD_POSITION;
    CBehaviourAssault straight(soldier);
    // From (300, 300) this point lies almost straight along -z, while both waypoints lie far off
    // toward -x; even A is some 49 degrees to the side. Neither qualifies and the unit makes for
    // the point itself.
    straight.SetPoint(0, FVEC3{350, 0, -350});
    straight.Start();
    straight.Update();
    EXPECT_EQ(straight.GetWaypoint(), -1);
    EXPECT_EQ(straight.IsDirect(), 1);
    // Cleared points end it.
    straight.SetPoint(0, FVEC3{CBehaviourAssault::kUnset, CBehaviourAssault::kUnset, CBehaviourAssault::kUnset});
    EXPECT_EQ(straight.Update(), 0);
}

TEST_F(FightBehavioursTest, AFrozenAssaulterArrivesAtOnceAndATargetRaisesTheAlarm)
{
    CHLOTestUnit* soldier = Unit("soldier", FVEC3{300, 0, 300});
    CHLOTestUnit* player = Player(FVEC3{300, 0, -300});
    CBehaviourAssault assault(soldier);
    assault.SetPoint(0, FVEC3{-900, 0, -900});
    assault.Start();
    soldier->PrimaryTarget = player;
    EXPECT_EQ(assault.Update(), 1);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(monitor_.alarmLevel, 1);
    // The soldier is still far from his point. Being frozen he could never reach it, so the
    // assault counts as done where he stands: it posts event 58, clears both points and makes the
    // point his base position.
    soldier->Flags |= 0x10;
    EXPECT_EQ(assault.Update(), 0);
    EXPECT_EQ(Count(58), 1);
    EXPECT_EQ(assault.PickPoint(), -1) << "both points cleared";
    EXPECT_FLOAT_EQ(soldier->BasePosition.x, -900.0f);
}

// A saved assault is its 64 bytes with the points interleaved; a NaN point and a waypoint beyond
// the count load as unset and none.
TEST_F(FightBehavioursTest, TheAssaultsSaveInterleavesItsPointsAndBoundsWhatItLoads)
{
    CHLOTestUnit* soldier = Unit("soldier", FVEC3{300, 0, 300});
    CBehaviourAssault assault(soldier);
    assault.SetPoint(0, FVEC3{1, 2, 3});
    assault.SetPoint(1, FVEC3{4, 5, 6});
    ByteWriter out;
    assault.Save(out);
    ASSERT_EQ(out.Buffer().size(), 64u);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    // The values in a braced list are read from left to right, so the words come out in the order
    // they were written: both x, then both y, then both z.
    const float words[6] = {in.F32(), in.F32(), in.F32(), in.F32(), in.F32(), in.F32()};
    EXPECT_EQ(std::vector<float>(words, words + 6), (std::vector<float>{1, 4, 2, 5, 3, 6}));
    ByteWriter bad;
    // In the interleaved order NaN is the x of point 0 and 4 the x of point 1. Point 0 becomes
    // (NaN, 2, 3) and is refused whole, while point 1 loads as (4, 5, 6).
    for (float f : {NAN, 4.0f, 2.0f, 5.0f, 3.0f, 6.0f}) bad.F32(f);
    bad.I32(0);
    bad.U32(0);
    // The saved waypoint. Only waypoints 0 and 1 exist in this world, so 99 must load as none.
    bad.I32(99);
    // Fills the record up to its full size: six floats, three words and these seven make 16 words,
    // or 64 bytes.
    for (int i = 0; i < 7; ++i) bad.I32(0);
    CBehaviourAssault back(soldier);
    ByteReader badIn(bad.Buffer().data(), bad.Buffer().size());
    back.Load(badIn);
    EXPECT_FALSE(back.IsPointSet(0));
    EXPECT_TRUE(back.IsPointSet(1));
    EXPECT_EQ(back.GetWaypoint(), -1);
}

// ---- Defences ---------------------------------------------------------------------------------

TEST_F(FightBehavioursTest, DefencesNeedRecognitionAndTheLevelMayJudgeAnyAct)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-300, 0, -150}, 1);
    CBehaviourDefence defence(guard);
    CBehaviourPassiveDefence passive(guard);
    guard->SeenTargets[0].target = comrade;
    // The seen record is written by hand, so the unit also needs a field of view wide enough for
    // the sight checks that follow once the level has given its verdict.
    guard->FieldOfView = 120.0f;
    guard->VerticalFieldOfView = 120.0f;
    guard->SeenTargets[0].recognition = 0.99f;
    g_sightingAnswer = 4;
    EXPECT_EQ(defence.CanStart(), 0);
    EXPECT_EQ(Count(38), 0) << "a record under 1.0 is never judged";
    guard->SeenTargets[0].recognition = 1.0f;
    perception::SightTrace trace;
    perception::g_sightTrace = &trace;
    EXPECT_EQ(defence.CanStart(), 1) << "the level counts a friend's act";
    // The trace is a local object behind a global pointer, so the pointer is cleared as soon as
    // the call is over. A failed step of 0 in it means that no sight check refused.
    perception::g_sightTrace = nullptr;
    EXPECT_EQ(trace.failedStep, 0);
    EXPECT_EQ(Count(38), 1);
    g_sightingAnswer = 0;
    EXPECT_EQ(defence.CanStart(), 0) << "nothing the game counts";
    // The level still answers 0 here, so a body starts the defence without any verdict of the
    // level.
    comrade->Life = 0.0f;
    EXPECT_EQ(defence.CanStart(), 1) << "a dead body";
    monitor_.alarmOn = 1;
    monitor_.alarmLevel = 1;
    EXPECT_EQ(defence.CanStart(), 0) << "the alarm is up";
    guard->PrimaryTarget = comrade;
    EXPECT_EQ(defence.Update(), 0);
    // Passive defence works only with the monitor off.
    EXPECT_EQ(passive.CanStart(), 0);
}

// A vehicle seen with nobody aboard: the level may judge it, but with no driver to hold to account
// the defence does not start.
TEST_F(FightBehavioursTest, ACrewlessVehicleStartsNoDefenceWhateverTheLevelAnswers)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    std::unique_ptr<CHLOVehicle> truck = Truck();
    ASSERT_EQ(truck->GetDriver(), nullptr);
    guard->SeenTargets[0].target = truck.get();
    guard->SeenTargets[0].recognition = 1.0f;
    CBehaviourDefence defence(guard);
    perception::SightTrace trace;
    perception::g_sightTrace = &trace;
    for (const int32_t answer : {1, 4, 12}) {
        g_sightingAnswer = answer;
        // The value is set to one that a sight check would overwrite. Finding it unchanged proves
        // that the missing driver stopped the defence before the checks ran, and the three events
        // 38 show that the level was asked before that.
        trace.failedStep = -1;
        EXPECT_EQ(defence.CanStart(), 0) << answer;
        EXPECT_EQ(trace.failedStep, -1) << "refused before any sight check";
    }
    perception::g_sightTrace = nullptr;
    EXPECT_EQ(Count(38), 3) << "the level was asked each time";
    // The truck is destroyed when the test ends, but the guard lives until TearDown, so his record
    // must not keep pointing to it.
    guard->SeenTargets[0].target = nullptr;
}

// A soldier without a uniform (clearance 1) in a region of restriction 2 is in a kill zone; one of
// restriction 1 guards the region but lets him be; the guard's step shouts, raises the alarm and
// the region is saved by its name and found again.
TEST_F(FightBehavioursTest, AKillZoneCatchesASoldierWithoutAUniformInARestrictionTwoRegion)
{
    CRegionManager regions;
    // Adds a box 200 wide and deep and 400 high around the centre, with the restriction in the
    // first script word. The three boxes lie well apart, and the origin is in none of them.
    auto box = [&](const char* name, const FVEC3& centre, int32_t restriction) {
        _REGION r;
        r.kind = REGION_BOX;
        r.nameHash = CalcHash(name);
        r.box.centre = centre;
        r.box.halfExtents = FVEC3{100.0f, 200.0f, 100.0f};
        r.scriptWords[0] = static_cast<uint32_t>(restriction);
        regions.Add(r);
    };
    box("Open", FVEC3{300, 0, 300}, 0);
    box("Gate", FVEC3{-300, 0, 300}, 1);
    box("Armoury", FVEC3{300, 0, -300}, 2);
    regions.ArrayFromList(0);
    // The manager here is local to the test, so the old pointer is kept and put back at the end.
    CRegionManager* const saved = g_pRegionManager;
    g_pRegionManager = &regions;
    CHLOTestUnit* guard = Unit("guard", FVEC3{0, 0, 0});
    std::unique_ptr<CHLOGrunt> player(CHLOGrunt::MakeBare(0, 61, 100.0f));
    ASSERT_EQ(CHLOGrunt::GetUniformClass(player.get()), 1);
    guard->PrimaryTarget = player.get();
    CBehaviourCheckKillZone zone(guard);
    struct Case {
        FVEC3 at;
        int starts;
        const char* region;
    };
    // With clearance 1, restriction 2 starts the behaviour, restriction 1 only sets the region,
    // and restriction 0 or no region at all gives null. The order of the cases matters too: each
    // call of CanStart has to replace the region found by the one before, or Armoury would still
    // be there in the later cases.
    for (const Case c : {Case{{300, 0, -300}, 1, "Armoury"}, Case{{-300, 0, 300}, 0, "Gate"}, Case{{300, 0, 300}, 0, nullptr},
                         Case{{0, 0, 0}, 0, nullptr}}) {
        SCOPED_TRACE(c.region != nullptr ? c.region : "none");
        player->LastPosition = c.at;
        EXPECT_EQ(zone.CanStart(), c.starts);
        EXPECT_EQ(zone.GetKillRegion(), c.region != nullptr ? regions.FindRegion(CalcHash(c.region)) : nullptr);
    }
    player->LastPosition = FVEC3{300, 0, -300};
    monitor_.alarmOn = 1;
    monitor_.alarmLevel = 1;
    EXPECT_EQ(zone.CanStart(), 0) << "the alarm is up at level 1";
    monitor_.alarmOn = 0;
    monitor_.alarmLevel = 0;
    // This call is more than a check: it finds the region again, which the save below depends on.
    ASSERT_EQ(zone.CanStart(), 1);
    g_events.clear();
    EXPECT_EQ(zone.Update(), 0);
    EXPECT_EQ(Count(52), 1) << "the shout";
    EXPECT_EQ(player->Conspicuousness, 12) << "the intruder's offence";
    EXPECT_NE(player->GruntFlags2 & GRUNTF2_CONSPICUOUS, 0u) << "left for a soldier's shout to announce";
    EXPECT_EQ(monitor_.alarmOn, 1);
    ByteWriter out;
    zone.Save(out);
    CBehaviourCheckKillZone loaded(guard);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    // The load looks the name up in the current region manager, so the local one has to be in
    // place until this is done.
    loaded.Load(in);
    EXPECT_EQ(loaded.GetKillRegion(), regions.FindRegion(CalcHash("Armoury")));
    guard->PrimaryTarget = nullptr;
    g_pRegionManager = saved;
}

TEST_F(FightBehavioursTest, PassiveDefencesActsTable)
{
    std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(0, 70, 100.0f));
    struct Case {
        int32_t state;
        int32_t offence;
    };
    // State 121 comes right after 119 and 120 and must not count, so the run of offences ends
    // there. It is last in the list on purpose for what follows: the soldier keeps it, and it
    // gives 0 by itself.
    for (const Case c : {Case{75, 8}, Case{119, 8}, Case{120, 8}, Case{186, 8}, Case{154, 7}, Case{155, 7}, Case{2, 0}, Case{121, 0}}) {
        soldier->MovementState = c.state;
        EXPECT_EQ(brain::SuspiciousActOffence(*soldier), c.offence) << c.state;
    }
    // A player looking through a keyhole with this soldier: 8; another player's keyhole view: 0.
    CPlayerCamera camera(0);
    camera.mode = PLAYER_CAMERA_KEYHOLE;
    CPlayerCamera* const savedCamera = g_localPlayers[0].camera;
    g_localPlayers[0].camera = &camera;
    g_localPlayers[0].controlledUnit = soldier.get();
    // The soldier is still in state 121, which is no offence, so the 8 can only come from the
    // keyhole view.
    EXPECT_EQ(brain::SuspiciousActOffence(*soldier), 8);
    camera.mode = PLAYER_CAMERA_FOLLOW;
    EXPECT_EQ(brain::SuspiciousActOffence(*soldier), 0) << "not at a keyhole";
    // The camera goes back to the keyhole so that only the control of the soldier differs from the
    // case that gave 8.
    camera.mode = PLAYER_CAMERA_KEYHOLE;
    g_localPlayers[0].controlledUnit = nullptr;
    EXPECT_EQ(brain::SuspiciousActOffence(*soldier), 0) << "someone else's keyhole";
    // The camera is a local object and must not stay behind in the player's slot.
    g_localPlayers[0].camera = savedCamera;
}

// ---- Search -----------------------------------------------------------------------------------

// Kind 3, friendly and disguised-player traces never count; of the hostile ones in sight the
// nearest wins; a full table takes 21 calls, the first 20 answering -1.
TEST_F(FightBehavioursTest, TheTraceScanTakesHostileTracesInBatchesOfFifty)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-100, 0, -300}, 1);
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    CBehaviourSearch search(guard);
    // This mark and the comrade's are 50 and 40 from the guard, nearer than the ones added later.
    // They stay in the table, so a scan that wrongly counted them would prefer them to mark 900.
    Mark(10, player, TRACE_SURFACE, FVEC3{-300, 0, -250});
    Mark(20, comrade, TRACE_FOOTPRINT, FVEC3{-300, 0, -260});
    int32_t r = -1;
    // An answer of -1 means that the scan has not reached the end of the table and wants to be
    // called again; kNoTrace is the final answer when nothing was found.
    while ((r = search.ScanTraces()) == -1) {}
    EXPECT_EQ(r, CBehaviourSearch::kNoTrace);
    // At 200 from the guard this one loses to mark 900 at 100, although it comes earlier in the
    // table.
    Mark(30, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -100});
    Mark(900, player, TRACE_BLOOD, FVEC3{-300, 0, -200});
    while ((r = search.ScanTraces()) == -1) {}
    EXPECT_EQ(r, 900) << "the nearer";
    {
        // The same traces left by a soldier in a class-3 uniform whom the local player controls.
        soldierkit::SoldierKit kit;
        CHLOGrunt* disguised = kit.Soldier(0, 100.0f, 100, FVEC3{-300, 0, 100});
        kit.Uniform(disguised, 3);
        g_localPlayers[0].controlledUnit = disguised;
        Mark(30, disguised, TRACE_FOOTPRINT, FVEC3{-300, 0, -100});
        Mark(900, disguised, TRACE_BLOOD, FVEC3{-300, 0, -200});
        while ((r = search.ScanTraces()) == -1) {}
        EXPECT_EQ(r, CBehaviourSearch::kNoTrace) << "a disguised player";
        // The disguised soldier belongs to a kit that ends with this block, so the marks and the
        // control of the player have to be handed back before that.
        Mark(30, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -100});
        Mark(900, player, TRACE_BLOOD, FVEC3{-300, 0, -200});
        g_localPlayers[0].controlledUnit = player;
    }

    for (int i = 0; i < kTraceMarkCount; ++i) Mark(i, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -200});
    // The scan above ran to its final answer, so this one begins at the start of the table and the
    // count covers one whole pass.
    int calls = 0, waits = 0;
    do {
        r = search.ScanTraces();
        ++calls;
        waits += r == -1 ? 1 : 0;
    } while (r == -1);
    EXPECT_EQ(calls, 21);
    EXPECT_EQ(waits, 20);
}

TEST_F(FightBehavioursTest, SearchHoldsNearTheAttackerFollowsTrailsAndTimesOut)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    CBehaviourSearch search(guard);
    EXPECT_EQ(search.CanStart(), 0);
    OpenSearchWindow(*guard, GameMilliseconds() + 5000);
    ASSERT_EQ(search.CanStart(), 1);
    guard->Flags |= 0x10;
    EXPECT_EQ(search.CanStart(), 0) << "frozen";
    guard->Flags &= ~0x10u;

    // A remembered attacker keeps the unit near it: traces are not looked at.
    Mark(5, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -200});
    // The mark placed above is hostile, in the table and within reach of a scan, so a trail of -1
    // through all thirty updates shows that the remembered attacker comes first.
    guard->RememberAttacker(player, 20000, 1);
    search.Start();
    for (int i = 0; i < 30; ++i) {
        brain::CancelMove(*guard);
        guard->Action = HOLD_POSITION;
        EXPECT_EQ(search.Update(), 1);
        EXPECT_EQ(search.GetTrail(), -1);
    }
    guard->RememberAttacker(nullptr, 0, 0);

    // A trail of two marks leading into each other: followed until 240 s, the mark reused stops it.
    TraceMark& a = Mark(5, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -200});
    TraceMark& b = Mark(6, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -100});
    // The two marks point at each other, so the trail has no end of its own. A link is good only
    // while the generation stored with it equals that of the mark it leads to, so both have to be
    // copied.
    a.NextMark = &b;
    a.NextGeneration = b.Generation;
    b.NextMark = &a;
    b.NextGeneration = a.Generation;
    search.Start();
    // Puts the unit in the state of having arrived, then thinks once. Without this the search
    // would wait for a walk that never happens in the test. The clock does not move here.
    auto step = [&]() {
        brain::CancelMove(*guard);
        guard->Action = HOLD_POSITION;
        return search.Update();
    };
    while (search.GetTrail() < 0) ASSERT_EQ(step(), 1);
    // 20 s are past the 15 s limit of a search without a trail, and also past the 5 s window that
    // let the search start; the window does not end a search already running.
    Wait(20000);
    EXPECT_EQ(step(), 1) << "a trail keeps the search past 15 s";
    EXPECT_GE(search.GetTrail(), 5);
    // Raising the generation breaks the link stored in mark a, as happens when a slot of the table
    // is taken by a new trace. A few updates are allowed until the search gets to that link.
    ++b.Generation;  // taken anew under the trail
    b.Kind = TRACE_BLOOD;
    for (int i = 0; i < 3 && search.GetTrail() >= 0; ++i) step();
    EXPECT_EQ(search.GetTrail(), -1) << "a reused mark stops the trail";
    g_events.clear();
    EXPECT_EQ(step(), 0) << "no trail and past 15 s";
    EXPECT_EQ(Count(53), 1);

    // With both marks free no new trail can be found, so the second run measures the 15 s limit
    // alone, counted from its own Start.
    a.Kind = TRACE_FREE;
    b.Kind = TRACE_FREE;
    search.Start();
    Wait(15000);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(step(), 1) << "exactly 15 s is not over";
    // One millisecond more is over the limit, since the limit itself still belongs to the search.
    // The end may take a few updates, so up to five are given.
    clock_->AdvanceMs(1);
    int result = 1;
    for (int i = 0; i < 5 && result == 1; ++i) result = step();
    EXPECT_EQ(result, 0);
}

// A trail keeps the search going until 240 s x factor A from its start, not a moment longer; the
// walk along it goes on to its last step, then the search is over with event 53.
TEST_F(FightBehavioursTest, ATrailKeepsTheSearchForTwoHundredFortySecondsTimesA)
{
    CPlayLevelSettings settings;
    // The factor is taken for the current level of the settings and halves the limit, from 240 s
    // to 120 s.
    settings.TableA[settings.Level] = 0.5f;
    CPlayLevelSettings* const saved = g_pPlayLevelSettings;
    g_pPlayLevelSettings = &settings;
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 100});
    TraceMark& a = Mark(5, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -200});
    TraceMark& b = Mark(6, player, TRACE_FOOTPRINT, FVEC3{-300, 0, -100});
    // Mark gives a trace 60 s to live, which would let the trail die halfway through the 120 s
    // walked here.
    a.ExpiryTime = b.ExpiryTime = GameMilliseconds() + 600000;
    a.NextMark = &b;
    a.NextGeneration = b.Generation;
    b.NextMark = &a;
    b.NextGeneration = a.Generation;
    CBehaviourSearch search(guard);
    OpenSearchWindow(*guard, GameMilliseconds() + 5000);
    search.Start();
    // Read after Start with the clock standing still, so it is the same moment the search counts
    // from. Finding the trail below takes no time either.
    const uint32_t start = GameMilliseconds();
    auto step = [&]() {
        brain::CancelMove(*guard);
        guard->Action = HOLD_POSITION;
        return search.Update();
    };
    while (search.GetTrail() < 0) ASSERT_EQ(step(), 1);
    const uint32_t end = start + 120000;  // 240000 x 0.5
    int steps = 0;
    while (GameMilliseconds() + 1000 <= end) {
        clock_->AdvanceMs(1000);
        ASSERT_EQ(step(), 1) << "at " << GameMilliseconds() - start;
        ASSERT_GE(search.GetTrail(), 5) << "still on the trail";
        ++steps;
    }
    // Covers whatever is left up to the limit, which is nothing when the steps of 1000 ms have
    // landed on it exactly.
    clock_->AdvanceMs(end - GameMilliseconds());
    EXPECT_EQ(step(), 1) << "exactly 240 s x A is not over";
    EXPECT_GT(steps, 100);
    g_events.clear();
    clock_->AdvanceMs(1);
    EXPECT_EQ(step(), 0) << "past 240 s x A";
    EXPECT_EQ(Count(53), 1);
    g_pPlayLevelSettings = saved;
}

TEST_F(FightBehavioursTest, WanderingWalksFromADeadEndAndNoMarkersEndTheSearch)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{300, 0, -100});
    // Marker 4 is linked only to 5. With both directions gone it has no neighbour at all, and a
    // walk from it has to fall back on the marker's own place, (300, 0, -300).
    markers_->RemoveLink(4, 5);
    markers_->RemoveLink(5, 4);
    CBehaviourSearch search(guard);
    search.RandomWalk(4);
    EXPECT_FLOAT_EQ(guard->Destination.x, 300.0f);
    EXPECT_FLOAT_EQ(guard->Destination.z, -300.0f);

    // An empty manager takes the place of the fixture's for the rest of the test. It is local, so
    // the global pointer has to go back to the fixture's markers at the end.
    CMarkerManager none(0u);
    g_pMarkerManager = &none;
    OpenSearchWindow(*guard, GameMilliseconds() + 5000);
    search.Start();
    int result = 1;
    // The clock stands still throughout, so the search cannot end by its time limit: running out
    // of places to go is what ends it. Thirty updates are the most it may take.
    for (int i = 0; i < 30 && result == 1; ++i) {
        brain::CancelMove(*guard);
        guard->Action = HOLD_POSITION;
        result = search.Update();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Count(53), 1);
    g_pMarkerManager = markers_.get();
}

// Each behaviour's saved state is its type's size; a target that is no unit loads as none.
TEST_F(FightBehavioursTest, SavedStatesHaveTheirSizesAndRefuseWrongKinds)
{
    CHLOTestUnit* u = Unit("u", FVEC3{-300, 0, -300});
    for (int32_t type : {BEHAVIOUR_ALARM_RESPOND, BEHAVIOUR_ALARM_RAISE, BEHAVIOUR_PASSIVE_DEFENCE, BEHAVIOUR_DEFENCE,
                         BEHAVIOUR_CHECK_KILL_ZONE, BEHAVIOUR_SEARCH, BEHAVIOUR_ATTACK, BEHAVIOUR_ASSAULT}) {
        EXPECT_FALSE(BehaviourIsPlaceholder(type)) << BehaviourName(type);
        std::unique_ptr<CBehaviour> b(CreateGameBehaviour(type, u));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetType(), type);
        ByteWriter out;
        b->Save(out);
        EXPECT_EQ(out.Buffer().size(), static_cast<size_t>(BehaviourSaveSize(type))) << BehaviourName(type);
        ByteReader in(out.Buffer().data(), out.Buffer().size());
        b->Load(in);
        // The load has to use up exactly what the save wrote; a word too many or too few would
        // shift whatever follows it in a saved game.
        EXPECT_EQ(in.Remaining(), 0u) << BehaviourName(type);
    }
    HLODefLease def;
    Fill(*def, "Crate", "Box", "Crate", STAT_FEATURE, FVEC3{0, 0, 0});
    CHLO* crate = manager_->CreateHLO(*def);
    ASSERT_NE(crate, nullptr);
    if (crate->ID == -1) crate->ID = manager_->GetNextFreeID();
    ByteWriter out;
    // The ID belongs to a real object, but one that is a feature and no unit. The load therefore
    // finds it and still has to refuse it, which differs from an ID nobody has.
    out.I32(crate->ID);
    for (int i = 0; i < 3; ++i) out.I32(0);
    CBehaviourAttack attack(u);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    attack.Load(in);
    EXPECT_EQ(attack.GetTarget(), nullptr);
    ByteWriter region;
    // No region here has this name hash, so the lookup must end in null.
    region.I32(0x1234567);
    CBehaviourCheckKillZone zone(u);
    ByteReader regionIn(region.Buffer().data(), region.Buffer().size());
    zone.Load(regionIn);
    EXPECT_EQ(zone.GetKillRegion(), nullptr);
}

}  // namespace fightbehaviourstest

namespace fightbehaviourstest {

// A searcher runs for the first 15 s of its search and walks after.
TEST_F(FightBehavioursTest, ASearcherDropsToWalkAfterFifteenSeconds)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300});
    ASSERT_GE(guard->Brain->AddBehaviour(BEHAVIOUR_SEARCH, -1), 0);
    // Kept open well past the 15 s measured below, so that the window cannot be what changes the
    // pace.
    OpenSearchWindow(*guard, GameMilliseconds() + 60000);
    // Here the brain itself picks and starts the search, unlike the other tests, because
    // ChooseMovementMode looks at the unit's current behaviour.
    guard->Brain->Think();
    ASSERT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_SEARCH);
    guard->MoveMode = 3;
    Wait(14999);
    guard->ChooseMovementMode();
    EXPECT_EQ(guard->MoveMode, 3);
    clock_->AdvanceMs(1);
    // At exactly 15 s the pace has already dropped, from mode 3 to mode 2. The search's own limit
    // treats the same moment the other way and is not over until a millisecond later.
    guard->ChooseMovementMode();
    EXPECT_EQ(guard->MoveMode, 2);
}

}  // namespace fightbehaviourstest
