// The brain's sharper reactions on test units in a small hand-made world (a 16-leaf quad tree over
// -400..400 with a wall across x 0..200, a route marker per walkable leaf, a noise ring, a door):
// the ferret's hearing, the aggressive and watchtower listeners, the guard that finds its target
// under a hut, the ferret that closes a door an enemy left open, the corpse that turns a guard on
// the killer, and the soldier a blocked door stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "ai/brain/AlarmedHearingBehaviours.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/CorpseAndDoorBehaviours.h"
#include "ai/brain/HearingBehaviours.h"
#include "ai/brain/IntruderSpotBehaviours.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/DoorTables.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "SoldierKitSupport.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "tools/owenv/NavText.h"
#include "world/NoiseEventManager.h"
#include "world/RegionManager.h"

namespace alertbehaviourstest {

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

std::vector<int> g_events;
int32_t g_sightingAnswer = 0;
int32_t g_hidingAnswer = -1;
int Record(int code, int* block)
{
    g_events.push_back(code);
    if ((code == 37 || code == 38) && block != nullptr) block[2] = g_sightingAnswer;
    if (code == 61 && block != nullptr) block[1] = g_hidingAnswer;
    return 0;
}
int Count(int code)
{
    int n = 0;
    for (int c : g_events) n += c == code ? 1 : 0;
    return n;
}

// The behaviours' log lines ("say 510", "callout at 7", "door forced 3").
std::vector<std::string> g_lines;
void Observe(const CHLOUnit* /*unit*/, const char* kind, const char* text)
{
    g_lines.push_back(std::string(kind) + " " + text);
}
int Lines(const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : g_lines) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

class AlertBehavioursTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        for (int i = 0; i < 10; ++i) clock_->AdvanceMs(500);
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        g_lines.clear();
        g_sightingAnswer = 0;
        g_hidingAnswer = -1;
        g_localSide = 0;
        g_pDetectionMonitor = &monitor_;
        SetMovementObserver(&Observe);
        // Every side hostile to every other, as each level starts.
        std::memcpy(savedRelations_, g_sideRelation, sizeof savedRelations_);
        for (int a = 0; a < kSideCount; ++a)
            for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a == b ? 0 : 1;
        {
            MEM_OWNER("AlertBehavioursTest", "SetUp");
            heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "AlertBehavioursTestHeap");
        }
        noise_ = std::make_unique<CNoiseEventManager>(8);
        noise_->Create(heap_.get());
        g_pNoiseEventManager = noise_.get();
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
        ClearAllBlocked();
    }
    void TearDown() override
    {
        if (manager_ != nullptr) manager_->PurgeHLOs();
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        ClearAllBlocked();
        SetMovementObserver(nullptr);
        std::memcpy(g_sideRelation, savedRelations_, sizeof savedRelations_);
        g_pSeatTable = nullptr;
        g_pRegionManager = nullptr;
        g_pQuadTree = nullptr;
        g_pMarkerManager = nullptr;
        g_pRouter = nullptr;
        g_pNoiseEventManager = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pLevelTable = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        ObjectWorldTest::TearDown();
    }
    // A unit of the base kind with only the behaviours given.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player, std::initializer_list<int32_t> behaviours = {})
    {
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = player;
        def->StartWaypoint = -1;
        def->KindParam(HLOKP_AITYPE).i = -1;
        CHLO* made = manager_->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        auto* unit = made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
        if (unit == nullptr) return nullptr;
        unit->MoveInfo.AllocMemory();
        unit->SetCanMove(1);
        for (int32_t type = 0; type < kBehaviourTypes; ++type) unit->Brain->DelBehaviour(type);
        for (int32_t type : behaviours) unit->Brain->AddBehaviour(type, -1);
        return unit;
    }
    CHLOTestUnit* Player(const FVEC3& at)
    {
        CHLOTestUnit* player = Unit("Player", at, 0);
        g_localPlayers[0].controlledUnit = player;
        return player;
    }
    CHLODoor* Door(const char* name, const FVEC3& at)
    {
        HLODefLease def;
        Fill(*def, "Door", name, "DoorShut", STAT_DOOR, at);
        def->Collidable = 1;
        CHLO* made = manager_->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        return CHLODoor::AsDoor(made);
    }
    // Moves the door until it stands still.
    void Settle(CHLODoor* door)
    {
        for (int i = 0; i < 400 && (door->DoorFlags & CHLODoor::kMoving) != 0; ++i) {
            clock_->AdvanceMs(20);
            door->Process();
        }
    }
    void Wait(uint32_t ms)
    {
        for (; ms > 500; ms -= 500) Turn(500);
        Turn(ms);
    }
    // The clock moves on and the marker scans may test sight again.
    void Turn(uint32_t ms)
    {
        clock_->AdvanceMs(ms);
        markers_->Update();
    }
    void Hear(CHLOUnit* listener, CHLO* source, const FVEC3& at, int32_t flags)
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
    // The move the unit was last given ends where it was sent.
    static void Arrive(CHLOUnit* unit)
    {
        unit->RouteDone = 1;
        unit->MoveInfo.ClearStatus();
    }
    static void Face(CHLOUnit* unit, const FVEC3& at, const FVEC3& point)
    {
        const FVEC3 rotation{0.0f, std::atan2(point.x - at.x, point.z - at.z) * kRadiansToDegrees, 0.0f};
        unit->PlaceAt(&at, &rotation);
    }
    template <class Kind>
    static Kind* Get(CHLOUnit* unit, int32_t type)
    {
        return dynamic_cast<Kind*>(unit->Brain->GetBehaviour(type));
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    LevelFuncs table_{};
    CDetectionMonitor monitor_;
    int32_t savedRelations_[kSideCount][kSideCount] = {};
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CNoiseEventManager> noise_;
    std::unique_ptr<CQuadTree> tree_;
    std::unique_ptr<CMarkerManager> markers_;
    std::unique_ptr<CRouter> router_;
};

// ---- Hearing ----------------------------------------------------------------------------------

// The ferret puts only unflagged noises to the level; a flagged one starts it unasked. Its
// investigation walks to 100 short of the noise, keeps at it 12 s, says 1332, and the search may
// not start for 5 s after.
TEST_F(AlertBehavioursTest, TheFerretAsksOnlyAboutUnflaggedNoisesAndHoldsOffTheSearch)
{
    CHLOTestUnit* ferret = Unit("ferret", FVEC3{-300, 0, -300}, 1, {BEHAVIOUR_HEARING_FERRET});
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-100, 0, -300}, 1);
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 300});
    auto* hearing = Get<CBehaviourHearingFerret>(ferret, BEHAVIOUR_HEARING_FERRET);
    ASSERT_NE(hearing, nullptr);

    struct Case {
        const char* what;
        CHLO* source;
        int32_t flags;
        int32_t answer;
        int sleeping;
        int starts;
        int asked;
    } cases[] = {
        {"unflagged, the level says no", player, 0, 0, 0, 0, 1},
        {"unflagged, the level says yes", player, 0, 1, 0, 1, 1},
        {"flagged: not asked", player, brain::kNoiseLoud, 0, 0, 1, 0},
        {"the sleeping word", player, brain::kNoiseLoud, 1, 1, 0, 0},
        {"a comrade no player controls", comrade, brain::kNoiseLoud, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Hear(ferret, c.source, FVEC3{-300, 0, 250}, c.flags);
        ferret->SleepingWord = c.sleeping;
        g_sightingAnswer = c.answer;
        g_events.clear();
        EXPECT_EQ(hearing->CanStart(), c.starts) << c.what;
        EXPECT_EQ(Count(37), c.asked) << c.what;
    }
    ferret->SleepingWord = 0;

    const FVEC3 noise{-300, 0, 100};
    Hear(ferret, player, noise, brain::kNoiseInvestigate);
    ferret->Alertness = PASSIVE;
    ferret->Brain->Think();
    ASSERT_EQ(ferret->GetCurrentBehaviourType(), BEHAVIOUR_HEARING_FERRET);
    EXPECT_EQ(ferret->Alertness, ALERT);
    EXPECT_EQ(Lines("say 510"), 1);
    EXPECT_NEAR(hearing->GetWalkTarget().z, 0.0f, 0.01f) << "100 short of the noise, on the ferret's side";
    // It faces the noise (heading 0 looks along +z): the walk is ordered.
    ferret->Brain->Think();
    EXPECT_EQ(hearing->GetPhase(), 1);
    EXPECT_EQ(ferret->Action, FOLLOW_ROUTE);
    Arrive(ferret);
    const uint32_t started = GameMilliseconds();
    while (ferret->GetCurrentBehaviourType() == BEHAVIOUR_HEARING_FERRET && GameMilliseconds() - started < 20000) {
        Turn(250);
        ferret->Brain->Think();
    }
    EXPECT_EQ(ferret->GetCurrentBehaviourType(), kBehaviourNone);
    EXPECT_GE(GameMilliseconds() - started, 11000u);
    EXPECT_LE(GameMilliseconds() - started, 12500u);
    EXPECT_EQ(Lines("say 1332"), 1);
    EXPECT_EQ(ferret->SearchHoldOffTime, GameMilliseconds() + 5000);
}

// Gunfire from a comrade firing at the player sends the aggressive listener (stood up from its
// seat first) to the player, in one order and one step; a nearer noise only turns it. The
// watchtower guard aims there until it has a target of its own, then gets its aim mode back.
TEST_F(AlertBehavioursTest, GunfireSendsTheAggressiveListenerAndAimsTheWatchtower)
{
    CHLOTestUnit* listener = Unit("listener", FVEC3{-300, 0, -300}, 1, {BEHAVIOUR_HEARING_AGGRESSIVE});
    CHLOTestUnit* shooter = Unit("shooter", FVEC3{-100, 0, -300}, 1);
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 300});
    shooter->PrimaryTarget = player;
    SeatTable seats;
    seatTableClear(&seats);
    seats.keys[0] = 0;
    seats.occupants[0] = listener;
    g_pSeatTable = &seats;
    listener->actionAnswer = 1;

    Hear(listener, shooter, At(shooter), brain::kNoiseLoud);
    listener->Brain->Think();
    auto* aggressive = Get<CBehaviourHearingAggressive>(listener, BEHAVIOUR_HEARING_AGGRESSIVE);
    EXPECT_EQ(seats.occupants[0], nullptr) << "stood up";
    EXPECT_EQ(listener->Alertness, ALARMED);
    EXPECT_EQ(aggressive->GetSource(), player) << "the shooter's target";
    EXPECT_EQ(aggressive->GetPosition().z, 300.0f);
    EXPECT_EQ(listener->GetCurrentBehaviourType(), kBehaviourNone) << "one step";
    EXPECT_EQ(listener->Action, FOLLOW_ROUTE);
    EXPECT_NEAR(listener->MoveInfo.GetDestination().z, 300.0f, 1.0f);

    // A hostile noise within 300: the listener turns to it and goes nowhere.
    CHLOTestUnit* near = Unit("near", FVEC3{-300, 0, 300}, 1, {BEHAVIOUR_HEARING_AGGRESSIVE});
    Hear(near, player, FVEC3{-100, 0, 300}, brain::kNoiseLoud);
    near->Brain->Think();
    EXPECT_EQ(near->Action, TURN_ON_SPOT_TO_FACE_POSITION);

    CHLOTestUnit* tower = Unit("tower", FVEC3{-300, 0, -100}, 1, {BEHAVIOUR_HEARING_WATCHTOWER});
    tower->AimModeWord = 7;
    Hear(tower, shooter, At(shooter), brain::kNoiseLoud);
    tower->Brain->Think();
    ASSERT_EQ(tower->GetCurrentBehaviourType(), BEHAVIOUR_HEARING_WATCHTOWER);
    EXPECT_EQ(tower->AimModeWord, 1);
    Wait(1000);
    tower->Brain->Think();
    EXPECT_EQ(tower->GetCurrentBehaviourType(), BEHAVIOUR_HEARING_WATCHTOWER);
    tower->PrimaryTarget = player;
    tower->Brain->Think();
    EXPECT_NE(tower->GetCurrentBehaviourType(), BEHAVIOUR_HEARING_WATCHTOWER) << "leaves at once";
    EXPECT_EQ(tower->AimModeWord, 7);
}

// One loud noise, one reaction: while the listener still holds the noise it has turned to, its
// later thinks leave it alone (its next behaviour carries on, no turn every think); a new noise
// sends it again.
TEST_F(AlertBehavioursTest, TheAggressiveListenerReactsOnceToEachLoudNoise)
{
    CHLOTestUnit* listener = Unit("listener", FVEC3{-300, 0, 300}, 1, {BEHAVIOUR_HEARING_AGGRESSIVE});
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 300});
    Hear(listener, player, FVEC3{-100, 0, 300}, brain::kNoiseLoud);
    listener->Brain->Think();
    EXPECT_EQ(listener->Action, TURN_ON_SPOT_TO_FACE_POSITION);
    EXPECT_EQ(listener->GetCurrentBehaviourType(), kBehaviourNone) << "one step";

    listener->SetAction(0, HOLD_POSITION);
    for (int think = 0; think < 5; ++think) {
        Wait(140);
        listener->Brain->Think();
        ASSERT_NE(listener->GetHeardNoise(), nullptr) << "the noise is still held";
        EXPECT_EQ(listener->GetCurrentBehaviourType(), kBehaviourNone) << "think " << think;
        EXPECT_EQ(listener->Action, HOLD_POSITION) << "think " << think;
    }

    Hear(listener, player, FVEC3{-200, 0, 300}, brain::kNoiseLoud);
    listener->Brain->Think();
    EXPECT_EQ(listener->Action, TURN_ON_SPOT_TO_FACE_POSITION) << "a new noise";
}

// A watchtower soldier's fire point goes where the comrade who fired is aiming, or, with no target
// there, to the comrade's own fire point while it is engaged.
TEST_F(AlertBehavioursTest, TheWatchtowerSoldierAimsWhereTheComradeFires)
{
    std::unique_ptr<CHLOGrunt> tower(CHLOGrunt::MakeBare(1, 90, 100.0f));
    std::unique_ptr<CHLOGrunt> shooter(CHLOGrunt::MakeBare(1, 91, 100.0f));
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 300});
    const FVEC3 shot{-300, 0, -300};
    Hear(tower.get(), shooter.get(), shot, brain::kNoiseLoud);
    shooter->PrimaryTarget = player;
    CBehaviourHearingWatchtower watch(tower.get());
    ASSERT_EQ(watch.CanStart(), 1);
    watch.Start();
    EXPECT_EQ(tower->AttackPoint.z, 300.0f) << "at the player";
    EXPECT_EQ(tower->AimModeWord, 1);
    shooter->PrimaryTarget = nullptr;
    shooter->EngagedWord = 1;
    shooter->AttackPoint = FVEC3{10, 0, 20};
    watch.Start();
    EXPECT_EQ(tower->AttackPoint.z, 20.0f) << "at the comrade's fire point";
    shooter->EngagedWord = 0;
    watch.Start();
    EXPECT_EQ(tower->AttackPoint.z, shot.z) << "at the noise";
}

// ---- Spotting ---------------------------------------------------------------------------------

// The level says where the target hides (event 61). A level answering -1 never starts the guard
// and ends it at its next step; otherwise the alarm goes on, the guard walks to 200 outside the
// crossed face, calls out every 3 s from its start (also while walking) and once more at its
// stop, and 12.5 s after arriving the alarm level rises to 1. A region the level names that does
// not exist starts it without a walk.
TEST_F(AlertBehavioursTest, UnderTheHutTheGuardCallsOutEveryThreeSecondsAndEscalates)
{
    CRegionManager regions;
    _REGION hut;
    hut.box.FromMinMax(FVEC3{-200, 0, 100}, FVEC3{0, 100, 300}, nullptr);
    regions.Add(hut);
    g_pRegionManager = &regions;
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300}, 1, {BEHAVIOUR_SPOT_UNDER_HUT});
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 200});
    guard->PrimaryTarget = player;

    g_hidingAnswer = -1;
    guard->Brain->Think();
    EXPECT_EQ(guard->GetCurrentBehaviourType(), kBehaviourNone);
    EXPECT_EQ(Count(61), 1);
    EXPECT_EQ(monitor_.alarmOn, 0);

    g_hidingAnswer = 0;
    guard->Brain->Think();
    ASSERT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_SPOT_UNDER_HUT);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(monitor_.alarmLevel, 0);
    EXPECT_EQ(guard->BusyWord, 1);
    // The segment to the target crosses the hut's -z face at (-140, 0, 100).
    EXPECT_NEAR(guard->MoveInfo.GetDestination().x, -140.0f, 1.0f);
    EXPECT_NEAR(guard->MoveInfo.GetDestination().z, -100.0f, 1.0f);
    for (int i = 0; i < 15; ++i) {
        Turn(500);
        guard->Brain->Think();
    }
    EXPECT_EQ(Lines("callout"), 2) << "every 3 s, still walking";
    Arrive(guard);
    guard->Brain->Think();
    const uint32_t arrived = GameMilliseconds();
    auto* hut14 = Get<CBehaviourSpotUnderHut>(guard, BEHAVIOUR_SPOT_UNDER_HUT);
    EXPECT_EQ(hut14->GetArrivalTime(), arrived);
    EXPECT_EQ(guard->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    while (GameMilliseconds() - arrived < 12500) {
        Turn(500);
        guard->Brain->Think();
        EXPECT_EQ(monitor_.alarmLevel, 0);
    }
    Turn(100);
    guard->Brain->Think();
    EXPECT_EQ(monitor_.alarmLevel, 1);
    const int before = Lines("callout");
    g_hidingAnswer = -1;
    guard->Brain->Think();
    EXPECT_EQ(guard->GetCurrentBehaviourType(), kBehaviourNone) << "out from under the hut";
    EXPECT_EQ(Lines("callout"), before + 1) << "the stop's call-out";
    EXPECT_EQ(guard->BusyWord, 0);
    EXPECT_EQ(guard->MoveMode, MOVE_WALK);

    // Region -5 counts as not hiding; region 9999 is no region: the guard starts and does not move.
    CHLOTestUnit* other = Unit("other", FVEC3{-300, 0, -100}, 1, {BEHAVIOUR_SPOT_UNDER_HUT});
    other->PrimaryTarget = player;
    g_hidingAnswer = -5;
    other->Brain->Think();
    EXPECT_EQ(other->GetCurrentBehaviourType(), kBehaviourNone);
    g_hidingAnswer = 9999;
    other->Brain->Think();
    EXPECT_EQ(other->GetCurrentBehaviourType(), BEHAVIOUR_SPOT_UNDER_HUT);
    EXPECT_NE(other->Action, FOLLOW_ROUTE);

    // The walk goes out of the face the segment crosses, whichever it is.
    const FVEC3 out[6] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, 0, -1}, {0, 0, 1}};
    for (int face = 0; face < 6; ++face) {
        const FVEC3 d = brain::HutFaceDirection(hut.box, face);
        EXPECT_NEAR(d.x, out[face].x, 1e-5f) << face;
        EXPECT_NEAR(d.z, out[face].z, 1e-5f) << face;
    }
}

// The ferret notices a door an enemy opened (not a comrade's, not a disguised player's), walks to
// the doorway, finds nobody there and goes straight to closing it; a player found there is
// challenged for 5 s first; anyone closing the door ends it.
TEST_F(AlertBehavioursTest, TheFerretClosesADoorAnEnemyLeftOpen)
{
    CHLODoor* door = Door("Hall", FVEC3{-300, 0, 0});
    ASSERT_NE(door, nullptr);
    CHLOTestUnit* ferret = Unit("ferret", FVEC3{-300, 0, -300}, 1, {BEHAVIOUR_SPOT_OPEN_DOOR});
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{300, 0, 300}, 1);
    CHLOTestUnit* player = Player(FVEC3{-300, 0, 300});
    ferret->FieldOfView = 120.0f;
    ferret->VerticalFieldOfView = 120.0f;
    auto* spot = Get<CBehaviourSpotOpenDoor>(ferret, BEHAVIOUR_SPOT_OPEN_DOOR);
    EXPECT_EQ(spot->CanStart(), 0) << "shut";
    ASSERT_EQ(door->Operate(0, player, 1, CHLODoor::kDefaultSound, 0), 1);
    Settle(door);
    ASSERT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u);

    door->Operator = comrade;
    EXPECT_EQ(spot->CanStart(), 0) << "a comrade's";
    {
        // A soldier in a class-3 uniform whom the local player controls.
        soldierkit::SoldierKit kit;
        CHLOGrunt* disguised = kit.Soldier(0, 100.0f, 100, FVEC3{-300, 0, 300});
        kit.Uniform(disguised, 3);
        g_localPlayers[0].controlledUnit = disguised;
        door->Operator = disguised;
        EXPECT_EQ(spot->CanStart(), 0) << "a disguised player's";
        g_localPlayers[0].controlledUnit = player;
    }
    door->Operator = player;
    ASSERT_EQ(spot->CanStart(), 1);

    ferret->Brain->Think();
    ASSERT_EQ(ferret->GetCurrentBehaviourType(), BEHAVIOUR_SPOT_OPEN_DOOR);
    EXPECT_EQ(door->Operator, nullptr) << "the sighting is used up";
    EXPECT_EQ(Lines("say 2485"), 1);
    EXPECT_EQ(ferret->Action, FOLLOW_ROUTE);
    Arrive(ferret);
    ferret->Brain->Think();
    EXPECT_EQ(spot->GetPhase(), 1) << "nobody at the doorway";
    EXPECT_EQ(Lines("say 2418"), 0);
    // Sent beside the door, it turns to it and closes it.
    ferret->Brain->Think();
    FVEC3 rotation;
    door->GetRotation(&rotation);
    rotation.y += 90.0f;
    FVEC3 side;
    AnglesToDirection(rotation, side);
    const FVEC3 beside = Vec3Add(At(door), Vec3Scale(side, 100.0f));
    EXPECT_NEAR(ferret->MoveInfo.GetDestination().x, beside.x, 1.0f);
    EXPECT_NEAR(ferret->MoveInfo.GetDestination().z, beside.z, 1.0f);
    // The point lies along the open leaf, which stops a walker short of it with his route still
    // on: out of reach he walks on, within reach (75) he stops to turn to the door.
    rotation.y -= 90.0f;
    FVEC3 front;
    AnglesToDirection(rotation, front);
    Face(ferret, Vec3Add(beside, Vec3Scale(front, 100.0f)), beside);
    ferret->Brain->Think();
    EXPECT_EQ(ferret->Action, FOLLOW_ROUTE) << "out of reach";
    Face(ferret, Vec3Add(beside, Vec3Scale(front, 50.0f)), Vec3Add(beside, Vec3Scale(front, 100.0f)));
    ferret->Brain->Think();
    EXPECT_EQ(ferret->Action, TURN_ON_SPOT_TO_FACE_POSITION) << "short of the route's end, within reach";
    Arrive(ferret);
    Face(ferret, beside, Vec3Add(beside, Vec3Scale(side, 100.0f)));
    ferret->Brain->Think();
    EXPECT_EQ(ferret->Action, TURN_ON_SPOT_TO_FACE_POSITION) << "turns to the door first";
    EXPECT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u);
    Face(ferret, beside, At(door));
    ferret->Brain->Think();
    EXPECT_NE(door->DoorFlags & CHLODoor::kClosed, 0u) << "closed by the ferret";
    ferret->Brain->Think();
    EXPECT_EQ(ferret->GetCurrentBehaviourType(), kBehaviourNone);

    // Opened again; this time the player is at the doorway: the ferret challenges him (2418) and
    // faces him for 5 s before it turns to the door. A script shuts it meanwhile: it ends.
    Settle(door);
    ASSERT_EQ(door->Operate(0, player, 1, CHLODoor::kDefaultSound, 0), 1);
    Settle(door);
    const FVEC3 back{-300, 0, -300};
    Face(ferret, back, At(door));
    ferret->Brain->Think();
    ASSERT_EQ(ferret->GetCurrentBehaviourType(), BEHAVIOUR_SPOT_OPEN_DOOR);
    Arrive(ferret);
    ferret->PrimaryTarget = player;
    ferret->Brain->Think();
    EXPECT_EQ(Lines("say 2418"), 1);
    EXPECT_EQ(ferret->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    Wait(4900);
    ferret->Brain->Think();
    EXPECT_EQ(spot->GetPhase(), 0) << "still facing the player";
    Wait(200);
    ferret->Brain->Think();
    EXPECT_EQ(spot->GetPhase(), 1);
    EXPECT_EQ(Lines("say 2418"), 1) << "once";
    door->Operate(1, nullptr, 0, CHLODoor::kDefaultSound, 0);
    ferret->Brain->Think();
    EXPECT_EQ(ferret->GetCurrentBehaviourType(), kBehaviourNone);
}

// ---- Corpses ----------------------------------------------------------------------------------

// A dead comrade killed by an enemy: in one step the guard targets the killer, raises the alarm
// to at least 1 and goes for it. An enemy's corpse, an alarm or the busy word keep it out; a
// killer that is gone or friendly only loses the corpse its killer. The corpse is not offered again.
TEST_F(AlertBehavioursTest, ACorpseTurnsTheGuardOnAHostileKiller)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{-300, 0, -300}, 1, {BEHAVIOUR_SPOT_CORPSE});
    CHLOTestUnit* corpse = Unit("corpse", FVEC3{-300, 0, -100}, 1);
    CHLOTestUnit* enemyCorpse = Unit("enemy corpse", FVEC3{-100, 0, -100}, 0);
    CHLOTestUnit* comrade = Unit("comrade", FVEC3{-100, 0, -300}, 1);
    CHLOTestUnit* player = Player(FVEC3{-100, 0, 300});
    corpse->Life = 0.0f;
    enemyCorpse->Life = 0.0f;
    auto* spot = guard->Brain->GetBehaviour(BEHAVIOUR_SPOT_CORPSE);

    struct Refused {
        const char* what;
        CHLO* target;
        int32_t alarmOn;
        int32_t busy;
    } refused[] = {{"an enemy's corpse", enemyCorpse, 0, 0}, {"an alarm", corpse, 1, 0}, {"busy", corpse, 0, 1},
                   {"alive", comrade, 0, 0}};
    for (const Refused& r : refused) {
        guard->PrimaryTarget = r.target;
        monitor_.alarmOn = r.alarmOn;
        guard->BusyWord = r.busy;
        EXPECT_EQ(spot->CanStart(), 0) << r.what;
    }
    monitor_.alarmOn = 0;
    guard->BusyWord = 0;

    for (CHLO* killer : {static_cast<CHLO*>(nullptr), static_cast<CHLO*>(comrade)}) {
        corpse->LastAttacker = killer;
        corpse->LastDamageTime = 0;
        guard->PrimaryTarget = corpse;
        Turn(100);
        guard->Brain->Think();
        EXPECT_EQ(guard->GetCurrentBehaviourType(), kBehaviourNone);
        EXPECT_EQ(corpse->LastAttacker, nullptr);
        EXPECT_EQ(corpse->LastDamageTime, GameMilliseconds());
        EXPECT_EQ(guard->PrimaryTarget, corpse);
        EXPECT_EQ(monitor_.alarmOn, 0);
    }

    corpse->LastAttacker = player;
    guard->PrimaryTarget = corpse;
    monitor_.alarmLevel = 2;
    Turn(100);
    guard->Brain->Think();
    EXPECT_EQ(guard->GetCurrentBehaviourType(), kBehaviourNone) << "one step";
    EXPECT_EQ(guard->PrimaryTarget, player);
    EXPECT_NE(guard->FindSeenRecord(player), nullptr);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(monitor_.alarmStartTime, GameMilliseconds());
    EXPECT_EQ(monitor_.alarmLevel, 2) << "never lowered";
    EXPECT_EQ(guard->Action, FOLLOW_ROUTE) << "after the killer";
    EXPECT_EQ(corpse->LastAttacker, nullptr);
}

// ---- Blocked doors ----------------------------------------------------------------------------

class BlockedDoorTest : public AlertBehavioursTest {
protected:
    void SetUp() override
    {
        AlertBehavioursTest::SetUp();
        if (HasFatalFailure()) return;
        door_ = Door("Corridor", FVEC3{-100, 0, -100});
        ASSERT_NE(door_, nullptr);
        door_->GetApproachPoint(&middle_, 0, 1);
        AnglesToDirection(door_->ClosedRotation, facing_);
    }
    // A guard on its way to (-300, 0, 300), stopped at the door: on the side the door faces
    // (ahead) or the other, `distance` from the middle of the doorway.
    CHLOTestUnit* StoppedGuard(bool ahead, float distance)
    {
        const FVEC3 at = Vec3Add(middle_, Vec3Scale(facing_, ahead ? distance : -distance));
        CHLOTestUnit* guard = Unit("guard", at, 1, {BEHAVIOUR_BLOCKED_BY_DOOR});
        const FVEC3 goal{-300, 0, 300};
        guard->MoveTo(&goal, 0xFFFF, 0);
        guard->MoveInfo.SetNearestMarker(3, kMarkers[3]);
        guard->actionAnswer = 1;
        door_->Blocked = 1;
        brain::HandDoorToBrain(*guard, door_);
        return guard;
    }
    // No marker leads anywhere: no route to the door's front.
    void CutAllLinks()
    {
        for (const auto& l : kLinks) {
            markers_->RemoveLink(static_cast<uint16_t>(l[0]), static_cast<uint16_t>(l[1]));
            markers_->RemoveLink(static_cast<uint16_t>(l[1]), static_cast<uint16_t>(l[0]));
        }
    }
    CHLODoor* door_ = nullptr;
    FVEC3 middle_{};
    FVEC3 facing_{};
};

// A door whose blocked flag has cleared is opened and the guard resumes its destination; with a
// full route to the door's front the guard resumes without touching the door.
TEST_F(BlockedDoorTest, AFreedDoorIsOpenedAndAFullRouteLeavesItAlone)
{
    CHLOTestUnit* guard = StoppedGuard(false, 100.0f);
    auto* blocked = Get<CBehaviourBlockedByDoor>(guard, BEHAVIOUR_BLOCKED_BY_DOOR);
    ASSERT_EQ(blocked->GetDoor(), door_) << "handed over by the movement code";
    EXPECT_EQ(guard->rules.back(), 27);
    const FVEC3 saved = guard->MoveInfo.GetDestination();
    door_->Blocked = 0;
    guard->Brain->Think();
    ASSERT_EQ(guard->GetCurrentBehaviourType(), BEHAVIOUR_BLOCKED_BY_DOOR);
    EXPECT_EQ(blocked->IsDone(), 1);
    EXPECT_EQ(door_->DoorFlags & CHLODoor::kClosed, 0u) << "opened";
    EXPECT_EQ(guard->MoveInfo.GetDestination().z, saved.z);

    CHLOTestUnit* second = StoppedGuard(false, 100.0f);
    Settle(door_);
    door_->Operate(1, nullptr, 0, CHLODoor::kDefaultSound, 1);
    Settle(door_);
    door_->Blocked = 1;
    auto* b2 = Get<CBehaviourBlockedByDoor>(second, BEHAVIOUR_BLOCKED_BY_DOOR);
    for (int i = 0; i < 10 && b2->IsDone() == 0; ++i) {
        Turn(20);
        second->Brain->Think();
    }
    EXPECT_EQ(b2->GetRouteAnswer(), ROUTE_FOUND);
    EXPECT_EQ(b2->IsDone(), 1);
    EXPECT_NE(door_->DoorFlags & CHLODoor::kClosed, 0u) << "left shut";
    EXPECT_NEAR(second->MoveInfo.GetDestination().z, 300.0f, 1.0f);
}

// The player standing in the door's swing: the guard waits and records a hostile sighting; from
// 5 s after its first failed route it forces the door open, pushes the player aside and asks for
// action 178 (it holds no weapon of class 0).
TEST_F(BlockedDoorTest, ThePlayerInTheSwingIsPushedAsideWhenTheDoorIsForced)
{
    CutAllLinks();
    CHLOTestUnit* guard = StoppedGuard(false, 100.0f);
    CHLOTestUnit* player = Player(FVEC3{300, 0, 300});
    player->Probe.spheres[0].radius = 5.0f;
    // Somewhere in the leaf's sweep.
    bool inSwing = false;
    for (float r = 10.0f; r < 200.0f && !inSwing; r += 10.0f) {
        for (int a = 0; a < 36 && !inSwing; ++a) {
            const float t = static_cast<float>(a) * 10.0f * kDegreesToRadians;
            const FVEC3 p{door_->Position.x + r * std::sin(t), 0.0f, door_->Position.z + r * std::cos(t)};
            player->SetPosition(&p, 1);
            inSwing = door_->SweepBlocked(0) != 0;
        }
    }
    ASSERT_TRUE(inSwing);
    ASSERT_EQ(IsBlockedAt(player, door_), 1);
    const FVEC3 stood = At(player);
    const uint32_t start = GameMilliseconds();
    guard->Brain->Think();
    auto* blocked = Get<CBehaviourBlockedByDoor>(guard, BEHAVIOUR_BLOCKED_BY_DOOR);
    EXPECT_EQ(monitor_.lastHostileSightingTime, start);
    EXPECT_EQ(monitor_.sightingWord, 1);
    while ((door_->DoorFlags & CHLODoor::kClosed) != 0 && GameMilliseconds() - start < 10000) {
        Turn(250);
        AddBlocked(player, door_, door_->IsBehind(player, 0));
        guard->Brain->Think();
    }
    EXPECT_NE(blocked->GetGiveUpTime(), 0u);
    EXPECT_GE(GameMilliseconds(), blocked->GetGiveUpTime()) << "not before the give-up time";
    EXPECT_EQ(door_->DoorFlags & CHLODoor::kClosed, 0u) << "forced open";
    EXPECT_EQ(Lines("door forced"), 1);
    EXPECT_GT(brain::DistanceSq(At(player), stood), 1.0f) << "pushed aside";
    EXPECT_FALSE(door_->SweepBlocked(0) != 0 && IsBlockedAt(player, door_) != 0);
    EXPECT_EQ(guard->rules.back(), 178);
    EXPECT_EQ(blocked->IsDone(), 1);
}

// Without a route and with nobody of the player's in the way: beyond 250 of the doorway the guard
// waits; near it, on the side the door faces, it backs off 300 along the facing at once and then
// at most every 2 s.
TEST_F(BlockedDoorTest, BackOffsComeAtOnceThenTwoSecondsApartAndNotFromAfar)
{
    CutAllLinks();
    CHLOTestUnit* far = StoppedGuard(true, 300.0f);
    auto* waiting = Get<CBehaviourBlockedByDoor>(far, BEHAVIOUR_BLOCKED_BY_DOOR);
    for (int i = 0; i < 8; ++i) {
        Turn(500);
        far->Brain->Think();
    }
    EXPECT_EQ(waiting->GetLastBackOffTime(), 0u);
    EXPECT_EQ(Lines("door backs off"), 0);
    EXPECT_NE(door_->DoorFlags & CHLODoor::kClosed, 0u);
    EXPECT_EQ(far->GetCurrentBehaviourType(), BEHAVIOUR_BLOCKED_BY_DOOR) << "it waits";

    CHLOTestUnit* near = StoppedGuard(true, 100.0f);
    far->Brain->DelBehaviour(BEHAVIOUR_BLOCKED_BY_DOOR);
    auto* blocked = Get<CBehaviourBlockedByDoor>(near, BEHAVIOUR_BLOCKED_BY_DOOR);
    const uint32_t start = GameMilliseconds();
    for (int i = 0; i < 5 && blocked->GetLastBackOffTime() == 0; ++i) {
        Turn(1);
        near->Brain->Think();
    }
    EXPECT_LE(blocked->GetLastBackOffTime() - start, 5u) << "the first at once";
    const FVEC3 away = Vec3Add(At(near), Vec3Scale(facing_, 300.0f));
    EXPECT_NEAR(near->MoveInfo.GetDestination().x, away.x, 1.0f);
    EXPECT_NEAR(near->MoveInfo.GetDestination().z, away.z, 1.0f);
    EXPECT_NE(near->MoveInfo.GetStatusWord() & 0x40u, 0u);
    const uint32_t first = blocked->GetLastBackOffTime();
    for (int i = 0; i < 7; ++i) {
        Turn(250);
        near->Brain->Think();
    }
    EXPECT_EQ(blocked->GetLastBackOffTime(), first) << "not within 2 s";
    Turn(300);
    near->Brain->Think();
    EXPECT_GE(blocked->GetLastBackOffTime(), first + 2000);
}

// Each behaviour's saved state has its type's size; the blocked door's state comes back whole.
TEST_F(BlockedDoorTest, SavedStatesHaveTheirSizesAndComeBack)
{
    CHLOTestUnit* guard = StoppedGuard(false, 100.0f);
    for (int32_t type : {BEHAVIOUR_HEARING_FERRET, BEHAVIOUR_HEARING_AGGRESSIVE, BEHAVIOUR_HEARING_WATCHTOWER,
                         BEHAVIOUR_SPOT_UNDER_HUT, BEHAVIOUR_SPOT_OPEN_DOOR, BEHAVIOUR_SPOT_CORPSE,
                         BEHAVIOUR_BLOCKED_BY_DOOR}) {
        EXPECT_FALSE(BehaviourIsPlaceholder(type)) << BehaviourName(type);
        std::unique_ptr<CBehaviour> b(CreateGameBehaviour(type, guard));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetType(), type);
        ByteWriter out;
        b->Save(out);
        EXPECT_EQ(out.Buffer().size(), static_cast<size_t>(BehaviourSaveSize(type))) << BehaviourName(type);
    }
    guard->Brain->Think();
    auto* blocked = Get<CBehaviourBlockedByDoor>(guard, BEHAVIOUR_BLOCKED_BY_DOOR);
    ByteWriter out;
    blocked->Save(out);
    CBehaviourBlockedByDoor back(guard);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    back.Load(in);
    EXPECT_EQ(back.GetDoor(), door_);
    EXPECT_EQ(back.GetFrontPoint().x, blocked->GetFrontPoint().x);
    EXPECT_EQ(back.GetFrontPoint().z, blocked->GetFrontPoint().z);
    EXPECT_EQ(back.GetRouteAnswer(), blocked->GetRouteAnswer());
    EXPECT_EQ(back.GetGiveUpTime(), blocked->GetGiveUpTime());
}

}  // namespace alertbehaviourstest
