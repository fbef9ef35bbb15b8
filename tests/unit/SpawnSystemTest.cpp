// The spawn system in the demo world with its real rays, through the game's frame: the level's own
// points are cleared after its first frame and each test sets up its own on the demo's waypoints
// (Y5 inside room C is out of every view from the yard) with the demo's pooled guards (45 to 50)
// and dog (51). The level's events are caught as the level would get them. Also the spawn zones
// with a level information of the test's own, the spawn block read back from hostile bytes, and the
// table and rows that need no world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/AIBrain.h"
#include "ai/brain/IdleBehaviours.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "FileTestSupport.h"
#include "OsTestSupport.h"
#include "Core/Hash.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/SpawnSystem.h"
#include "player/SpawnZones.h"
#include "player/UnitVisibility.h"
#include "player/script/LevelModule.h"
#include "player/script/SpawnRows.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptLevelState.h"
#include "shell/EffectTable.h"
#include "shell/Game.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "world/ProjectileManager.h"
#include "world/RegionManager.h"
#include "world/SwarmManager.h"
#include "world/WaypointManager.h"

namespace spawnsystemtest {

constexpr int32_t kY0 = 0, kY1 = 1, kY2 = 2, kY3 = 3, kY4 = 4, kY5 = 5;
constexpr int32_t kFirstPoolGuard = 45;
constexpr int32_t kPoolDog = 44;  // the yard's dog
constexpr int32_t kPlayerSoldier = 24;
constexpr int32_t kSleepingGuard = 23;
constexpr uint32_t kYardArea = 0x7E05D4A4u;
constexpr uint32_t kRoomCArea = 0xF3F7FBCEu;

struct CaughtEvent {
    int code;
    std::vector<int32_t> words;
};
std::vector<CaughtEvent> g_caught;
int CatchEvent(int code, int* block) {
    CaughtEvent event{code, {}};
    const int words = GetLevelEventInfo(code).wordCount;
    for (int k = 0; block != nullptr && k < words; ++k) event.words.push_back(block[k]);
    g_caught.push_back(event);
    return 1;
}

// Builds a spawn block field by field from the layout: 32 points of 12 words, 32 slots of 4, then
// the cap, the rays and the next point.
struct BlockWriter {
    struct Point {
        int32_t w[11] = {-1, 0, 0, 0, 0, 0, 0, 3, 1, 0, -1};
        float best = 0.0f;
    };
    Point points[32];
    int32_t slots[32][4];
    int32_t cap = 16, rays = 0, next = 0;
    BlockWriter() {
        for (auto& slot : slots) {
            slot[0] = -1;
            slot[1] = -1;
            slot[2] = 0;
            slot[3] = 0;
        }
    }
    std::vector<uint8_t> Bytes() const {
        ByteWriter out;
        for (const Point& p : points) {
            for (int32_t word : p.w) out.I32(word);
            out.F32(p.best);
        }
        for (const auto& slot : slots)
            for (int32_t word : slot) out.I32(word);
        out.I32(cap);
        out.I32(rays);
        out.I32(next);
        return out.Buffer();
    }
};

class SpawnSystemTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        if (g_pLevelTable != nullptr && savedOnEvent_ != nullptr) g_pLevelTable->LevelOnEvent = savedOnEvent_;
        g_caught.clear();
        DemoLevelWindowTest::TearDown();
    }
    // The demo level running, its own spawn points and zones cleared, its events caught.
    void StartDemo() {
        StartDemoGame();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        // Out of every guard's sight: the armed player in the seated guard's view raises the alarm.
        if (auto* player = g_localPlayers[0].controlledUnit; player != nullptr && player->IsUnit())
            static_cast<CHLOUnit*>(player)->UnitStateFlags |= UNITF_NOTTARGETABLE;
        Frames(2);
        g_pSpawnTable->Reset();
        spawnzones::ShutdownSpawnSystem();
        ASSERT_NE(g_pLevelTable, nullptr);
        savedOnEvent_ = g_pLevelTable->LevelOnEvent;
        g_pLevelTable->LevelOnEvent = &CatchEvent;
        g_caught.clear();
    }
    static void Frames(int count) { demolevelfiles::RunSteppedFrames(count, 50); }
    static CHLOUnit* Object(int32_t id) { return static_cast<CHLOUnit*>(g_pHLOManager->GetHLO(id)); }
    static bool IsActive(const CHLO* hlo) { return (hlo->Flags & HLOF_ACTIVE) != 0; }
    static std::vector<CaughtEvent> Caught(int code) {
        std::vector<CaughtEvent> found;
        for (const CaughtEvent& e : g_caught)
            if (e.code == code) found.push_back(e);
        return found;
    }
    static void Pool(int count, int32_t kind = 1) {
        for (int k = 0; k < count; ++k) g_pSpawnTable->AddUnit(Object(kFirstPoolGuard + k), kind);
    }
    // Y5 is out of every view from the yard, where the player and the camera start.
    static void HiddenPoint(int32_t target, int32_t order = 1, int32_t value = kPlayerSoldier) {
        ASSERT_EQ(isWaypointVisibleFromCamera(kY5), 0);
        g_pSpawnTable->AddPoint(kY5, 1);
        g_pSpawnTable->SetupPoint(kY5, target, 1, 0, 1);
        g_pSpawnTable->SetOrder(kY5, order, value);
    }

    void Retire(int32_t retireMode, bool retires);
    // The demo running with one pooled guard spawned by a point at Y5, in room C.
    void OneGuardInRoomC()
    {
        StartDemo();
        Pool(1);
        HiddenPoint(1, 0);
        Frames(60);
        ASSERT_EQ(g_pSpawnTable->GetLiveCount(kY5), 1);
    }

    int (*savedOnEvent_)(int, int*) = nullptr;
};

TEST_F(SpawnSystemTest, ARaisedTargetSpawnsOneUnitPerTwoSecondsOutOfSightWithinTheRayBudget)
{
    StartDemo();
    Pool(6);
    HiddenPoint(3);
    std::vector<uint32_t> spawnTimes;
    int32_t live = 0, mostRays = 0;
    for (int update = 0; update < 100; ++update) {
        Frames(1);
        mostRays = std::max(mostRays, g_pSpawnTable->raysThisUpdate);
        const int32_t now = g_pSpawnTable->GetLiveCount(kY5);
        if (now > live) {
            spawnTimes.push_back(GameMilliseconds());
            // The pooled guards have crates for bodies and stand where they appear: each is taken
            // off the spot, as a walking guard would leave it.
            for (int k = 0; k < 6; ++k) {
                CHLOUnit* guard = Object(kFirstPoolGuard + k);
                if (IsActive(guard)) guard->PlaceAt(&guard->StartPosition, nullptr);
            }
        }
        EXPECT_LE(now - live, 1) << "one unit a call";
        live = now;
    }
    ASSERT_GE(spawnTimes.size(), 2u);
    for (size_t k = 1; k < spawnTimes.size(); ++k) EXPECT_GE(spawnTimes[k] - spawnTimes[k - 1], 2000u) << k;
    EXPECT_LE(mostRays, SpawnPointTable::kRaysPerUpdate);
    const std::vector<CaughtEvent> spawned = Caught(EvUnitSpawned::code);
    ASSERT_EQ(spawned.size(), spawnTimes.size());
    EXPECT_EQ(spawned[0].words[0], kFirstPoolGuard) << "the first spare of the kind";
    EXPECT_EQ(spawned[0].words[1], kY5);
    EXPECT_EQ(Object(kFirstPoolGuard)->BaseMoveMode, 3) << "sent to attack: running";
}

TEST_F(SpawnSystemTest, NothingSpawnsWhereItIsSeenOrSomeoneStandsNearOrTheCapIsReached)
{
    StartDemo();
    Pool(6);
    // A spot in the camera's view.
    int32_t seen = -1;
    for (int32_t w : {kY0, kY1, kY2, kY3, kY4})
        if (isWaypointVisibleFromCamera(w) == 1) seen = w;
    ASSERT_GE(seen, 0) << "some patrol waypoint is in the camera's view";
    g_pSpawnTable->AddPoint(seen, 1);
    g_pSpawnTable->SetupPoint(seen, 2, 1, 0, 1);
    Frames(100);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(seen), 0) << "waypoint " << seen;
    g_pSpawnTable->RemovePoint(seen);

    // A soldier standing within 200 of the hidden spot.
    HiddenPoint(1, 0);
    CHLOUnit* sleeper = Object(kSleepingGuard);
    const FVEC3 near = Vec3Add(*g_pWaypointManager->GetPosition(kY5), FVEC3{120.0f, 0.0f, 0.0f});
    const FVEC3 home = sleeper->StartPosition;
    sleeper->PlaceAt(&near, nullptr);
    Frames(60);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 0) << "a soldier stands near";
    sleeper->PlaceAt(&home, nullptr);
    // The same for the yard's dog.
    for (int32_t id : {44}) {
        CHLOUnit* other = Object(id);
        ASSERT_NE(other, nullptr) << id;
        const bool wasActive = IsActive(other);
        FVEC3 was;
        other->GetPosition(&was);
        if (!wasActive) other->Activate(1);
        for (int update = 0; update < 60; ++update) {
            other->PlaceAt(&near, nullptr);
            Frames(1);
        }
        EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 0) << "object " << id << " stands near";
        other->PlaceAt(&was, nullptr);
        if (!wasActive) other->Activate(0);
    }

    // With the cap at the number of soldiers and dogs in play nothing spawns; one more and it does.
    const int32_t inPlay = spawnrows::CountActiveUnits();
    g_pSpawnTable->unitCap = inPlay;
    Frames(60);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 0) << inPlay << " soldiers and dogs in play";
    EXPECT_EQ(spawnrows::SpawnPointSetMaxLive(16 - inPlay - 1), inPlay + 1);
    Frames(60);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 1);
    EXPECT_EQ(Object(kFirstPoolGuard)->BaseMoveMode, 2) << "holding: walking";
    EXPECT_EQ(spawnrows::CountActiveUnits(), inPlay + 1) << "inactive pooled units are not counted";
}

TEST_F(SpawnSystemTest, AVehicleBesideTheSpotKeepsItFree)
{
    StartDemo();
    Pool(6);
    HiddenPoint(1, 0);
    // The yard's truck, woken and put into room C 120 from the spot (placed through its body,
    // which holds it there): nothing spawns. Taken back to the proving ground, the spot is used.
    auto* truck = static_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardTruck")));
    ASSERT_NE(truck, nullptr);
    FVEC3 parked;
    truck->GetPosition(&parked);
    truck->Activate(1);
    const FVEC3* spot = g_pWaypointManager->GetPosition(kY5);
    ASSERT_TRUE(truck->SetPlacement(Vec3Add(*spot, FVEC3{120.0f, 30.0f, 0.0f}), FVEC3{}, 0, 0));
    Frames(60);
    FVEC3 truckAt;
    truck->GetPosition(&truckAt);
    ASSERT_LT(std::hypot(truckAt.x - spot->x, truckAt.z - spot->z), 200.0f) << "the truck stayed beside the spot";
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 0) << "a vehicle stands near";
    ASSERT_TRUE(truck->SetPlacement(parked, FVEC3{}, 0, 0));
    Frames(60);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 1) << "the spot is free again";
}

TEST_F(SpawnSystemTest, TheSpotThePlayerSeesIsNotUsed)
{
    StartDemo();
    Pool(2);
    HiddenPoint(1, 0);
    // The player stands in room C's corner, out of reach but in sight of the spot.
    CHLOUnit* player = Object(kPlayerSoldier);
    ASSERT_EQ(g_localPlayers[0].controlledUnit, player);
    const FVEC3 corner{250.0f, 0.0f, 1550.0f};
    player->PlaceAt(&corner, nullptr);
    ASSERT_EQ(canUnitSeeWaypoint(kY5, player), 1);
    for (int update = 0; update < 60; ++update) {
        player->PlaceAt(&corner, nullptr);
        Frames(1);
    }
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 0);
}

TEST_F(SpawnSystemTest, AnInterruptedSearchResumesWhereItStopped)
{
    StartDemo();
    Pool(3);
    // Six points of one kind: nearest-to-this-point searches need more than three rays.
    for (int32_t w : {kY0, kY1, kY2, kY3, kY4, kY5}) {
        g_pSpawnTable->AddPoint(w, 1);
        g_pSpawnTable->SetupPoint(w, 0, 1, 3, 1);
    }
    g_pSpawnTable->SetupPoint(kY0, 1, 1, 2, 1);
    g_pSpawnTable->SetOrder(kY0, 2, kY0);
    bool resumed = false;
    for (int update = 0; update < 100 && g_pSpawnTable->GetLiveCount(kY0) == 0; ++update) {
        Frames(1);
        EXPECT_LE(g_pSpawnTable->raysThisUpdate, SpawnPointTable::kRaysPerUpdate);
        if (g_pSpawnTable->FindPoint(kY0)->scanIndex > 0) resumed = true;
    }
    EXPECT_TRUE(resumed) << "the search ran out of rays and kept its place";
    ASSERT_EQ(g_pSpawnTable->GetLiveCount(kY0), 1);
    const std::vector<CaughtEvent> spawned = Caught(EvUnitSpawned::code);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].words[1], kY0) << "the event names the point's own waypoint";
    EXPECT_EQ(Object(spawned[0].words[0])->BaseMoveMode, 2) << "following waypoints: walking";
    {
        const auto* unit = static_cast<const CHLOUnit*>(Object(spawned[0].words[0]));
        const auto* idle = unit->Brain != nullptr ? dynamic_cast<const CBehaviourIdle*>(unit->Brain->GetBehaviour(BEHAVIOUR_IDLE)) : nullptr;
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(idle->GetPatrol(), 1) << "an idle spell takes the waypoint patrol up again";
    }
}

TEST_F(SpawnSystemTest, ADeadUnitCountsAtOnceAndIsASpareOnlyOnceItsBodyIsGone)
{
    OneGuardInRoomC();
    if (HasFatalFailure()) return;
    CHLOUnit* guard = Object(kFirstPoolGuard);
    guard->Life = 0.0f;
    g_pSpawnTable->SetTargetCount(kY5, 0);
    Frames(1);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 0);
    EXPECT_EQ(g_pSpawnTable->slots[0].point, -1);
    EXPECT_TRUE(IsActive(guard)) << "the body stays in play";
    EXPECT_LE(guard->Life, 0.0f);
    guard->Activate(0);
    Frames(1);
    EXPECT_FALSE(IsActive(guard));
    EXPECT_GT(guard->Life, 0.0f) << "revived as a spare";
    EXPECT_TRUE(Caught(EvUnitRetired::code).empty()) << "a death is no retirement";
}

// A spawned guard in room C, unseen, becomes surplus under the given retire mode.
void SpawnSystemTest::Retire(int32_t retireMode, bool retires) {
    OneGuardInRoomC();
    if (HasFatalFailure()) return;
    g_pSpawnTable->SetRetireMode(kY5, retireMode);
    g_pSpawnTable->SetTargetCount(kY5, 0);
    Frames(40);
    const std::vector<CaughtEvent> retired = Caught(EvUnitRetired::code);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), retires ? 0 : 1);
    EXPECT_EQ(IsActive(Object(kFirstPoolGuard)), !retires);
    ASSERT_EQ(retired.size(), retires ? 1u : 0u);
    if (retires) {
        EXPECT_EQ(retired[0].words[0], kFirstPoolGuard);
    }
}

// A guard taken out of play while stuck comes back fresh: spawned again in room C it stays there,
// where its old stuck recovery would have put it back at its start in the pool, in play.
TEST_F(SpawnSystemTest, AGuardRetiredWhileStuckIsSpawnedAgainWithoutItsStuckRecovery)
{
    OneGuardInRoomC();
    if (HasFatalFailure()) return;
    CHLOUnit* guard = Object(kFirstPoolGuard);
    g_pSpawnTable->SetRetireMode(kY5, 0);
    g_pSpawnTable->SetTargetCount(kY5, 0);
    // Stuck, and held there: its way on leads to where the player stands, in his sight, so its
    // recovery waits (as a guard in the game got stuck on a way the player saw).
    g_localPlayers[0].controlledUnit->GetPosition(&guard->Destination);
    guard->Action = STUCK_WHILST_ROUTING;
    guard->ActionTime = GameMilliseconds();
    guard->StuckTime = 1.0f;
    Frames(1);
    ASSERT_FALSE(IsActive(guard)) << "retired";
    EXPECT_NE(guard->Action, STUCK_WHILST_ROUTING);
    EXPECT_EQ(guard->StuckTime, 0.0f);
    g_pSpawnTable->SetTargetCount(kY5, 1);
    for (int i = 0; i < 40 && !IsActive(guard); ++i) Frames(1);
    ASSERT_TRUE(IsActive(guard)) << "spawned again";
    Frames(10);
    FVEC3 at;
    guard->GetPosition(&at);
    const FVEC3& y5 = *g_pWaypointManager->GetPosition(kY5);
    EXPECT_LT(std::hypot(at.x - y5.x, at.z - y5.z), 200.0f) << "still in room C, at " << at.x << " " << at.z;
}

TEST_F(SpawnSystemTest, ASurplusUnitWalkedBackIsRemovedUnseenNearItsPoint) { Retire(1, true); }
TEST_F(SpawnSystemTest, ASurplusUnitVanishesUnseen) { Retire(0, true); }
TEST_F(SpawnSystemTest, RetireMode3NeverRetires) { Retire(3, false); }

TEST_F(SpawnSystemTest, AHostileBlockIsResetOrRefusedAndACutBlockFailsTheLoad)
{
    StartDemo();
    BlockWriter block;
    block.points[0].w[0] = kY5;
    block.points[0].w[9] = 40;    // scan index past the points
    block.points[0].w[10] = 32;   // best index past the slots
    block.points[1].w[0] = kY3;
    block.points[1].w[9] = 32;    // the last allowed
    block.slots[0][0] = kFirstPoolGuard;
    block.slots[0][1] = 99;       // a point that does not exist
    block.slots[1][0] = 1;        // the corridor's door
    block.slots[1][1] = 1;
    block.slots[2][0] = 900;      // nothing
    block.slots[3][0] = kPoolDog;
    block.slots[3][1] = 1;
    block.next = -7;
    filetest::ReportCatcher reports;
    std::vector<uint8_t> bytes = block.Bytes();
    ASSERT_EQ(bytes.size(), 2060u);
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(SpawnSystemRestore(g_pSpawnTable, in));
    const SpawnPointTable& t = *g_pSpawnTable;
    EXPECT_EQ(t.points[0].scanIndex, 0);
    EXPECT_EQ(t.points[0].bestIndex, -1);
    EXPECT_EQ(t.points[1].scanIndex, 32);
    EXPECT_EQ(t.slots[0].unit, Object(kFirstPoolGuard));
    EXPECT_EQ(t.slots[0].point, -1);
    EXPECT_EQ(t.slots[1].unit, nullptr) << "a door is no unit";
    EXPECT_EQ(t.slots[1].point, -1);
    EXPECT_EQ(t.slots[2].unit, nullptr);
    EXPECT_EQ(t.slots[3].unit, Object(kPoolDog));
    EXPECT_EQ(t.slots[3].point, 1);
    EXPECT_EQ(t.nextPoint, 0);
    EXPECT_EQ(reports.Count("Spawn block"), 6u);
    Frames(5);  // the table runs on what was kept

    // Cut at every length: refused, the table as it was, nothing read out of bounds.
    const SpawnPointTable kept = *g_pSpawnTable;
    for (size_t length = 0; length < bytes.size(); length += 7) {
        ByteReader cut(bytes.data(), length);
        EXPECT_FALSE(SpawnSystemRestore(g_pSpawnTable, cut)) << length;
        EXPECT_EQ(std::memcmp(&g_pSpawnTable->slots, &kept.slots, sizeof kept.slots), 0) << length;
    }
}

TEST_F(SpawnSystemTest, TheSaveChainReadsTheBlocksBehindTheSpawnBlockInPlace)
{
    StartDemo();
    Pool(2);
    HiddenPoint(1, 0);
    Frames(60);
    ASSERT_EQ(g_pSpawnTable->GetLiveCount(kY5), 1);
    ASSERT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
    const std::vector<uint8_t> first(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    Object(kFirstPoolGuard)->Activate(0);
    g_pSpawnTable->Reset();
    Frames(3);
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    restoreLevelState(g_pGame);
    EXPECT_EQ(g_pSpawnTable->GetLiveCount(kY5), 1);
    EXPECT_EQ(g_pSpawnTable->slots[0].unit, Object(kFirstPoolGuard));
    EXPECT_TRUE(IsActive(Object(kFirstPoolGuard))) << "the objects' block behind it was read in place";
    ASSERT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
    const std::vector<uint8_t> second(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    ASSERT_EQ(first.size(), second.size());
    // The demo's level block is empty: the spawn block opens the chain and comes back the same.
    const auto block = [](const std::vector<uint8_t>& save) {
        return std::vector<uint8_t>(save.begin() + kSaveChainOffset,
                                    save.begin() + kSaveChainOffset + SpawnPointTable::kSaveSize);
    };
    EXPECT_EQ(block(first), block(second));
}

TEST_F(SpawnSystemTest, ZonesWakeByGroupAndDistanceAndTellTheLevel)
{
    StartDemo();
    CHLO* player = g_localPlayers[0].controlledUnit;
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(AreaOfObject(player), kYardArea);
    static const uint32_t yard[] = {kYardArea, 0};
    static const uint32_t roomC[] = {kRoomCArea, 0};
    static const uint32_t* lists[] = {roomC, yard};
    static LevelUnitEntry roomCUnits[] = {{kFirstPoolGuard, 1}};
    static LevelUnitEntry yardUnits[] = {{kSleepingGuard, 1}, {kPlayerSoldier, 1}, {kPoolDog, 0}};
    static LevelGroupRow groups[] = {{roomCUnits, 1}, {yardUnits, 3}};
    const LevelInformation information{lists, 2, groups, 2};
    spawnzones::SpawnSetLevelInformation(&information);
    EXPECT_EQ(spawnzones::SpawnFindZoneGroup(kYardArea), 1);

    // Group mode: free places are cap 9 - live 3 - the group's 2 active entries = 4.
    spawnzones::InitSpawnSystem(4, 0);
    spawnzones::SpawnSetLiveCount(3);
    spawnzones::SpawnSetZone(0, 0, 0, 0, 0, 0, 5);     // room C's group: not this area's
    spawnzones::SpawnSetZone(1, 0, 0, 0, 5, 1, 5);     // wants 5 free
    spawnzones::SpawnSetZone(2, 0, 0, 0, 4, 1, 1);     // wants 4: fires, once
    spawnzones::SpawnSetZone(3, 0, 0, 0, 0, 1, 5);
    Frames(22);
    std::vector<CaughtEvent> woke = Caught(EvSpawnZoneEntered::code);
    ASSERT_GE(woke.size(), 2u);
    EXPECT_EQ(woke[0].words[0], 2);
    EXPECT_EQ(LevelBlockFloat(woke[0].words.data(), 1), 0.0f);
    EXPECT_EQ(woke[1].words[0], 3) << "zone 2 is used up; zone 3 is next";
    spawnzones::SpawnEnableZone(2, 1);
    g_caught.clear();
    Frames(22);
    for (const CaughtEvent& e : Caught(EvSpawnZoneEntered::code)) EXPECT_NE(e.words[0], 2) << "no uses left";

    // Distance mode without groups: the nearest ready zone, first of equals; 8000 away never.
    spawnzones::InitSpawnSystem(3, 1);
    spawnzones::SpawnSetParamB(0);
    FVEC3 at;
    player->GetPosition(&at);
    spawnzones::SpawnSetZone(0, at.x + 9000.0f, at.y, at.z, 0, 0, 5);
    spawnzones::SpawnSetZone(1, at.x + 300.0f, at.y, at.z, 0, 0, 5);
    spawnzones::SpawnSetZone(2, at.x - 300.0f, at.y, at.z, 0, 0, 5);
    g_caught.clear();
    Frames(22);
    woke = Caught(EvSpawnZoneEntered::code);
    ASSERT_GE(woke.size(), 2u);
    EXPECT_EQ(woke[0].words[0], 1);
    EXPECT_NEAR(LevelBlockFloat(woke[0].words.data(), 1), 300.0f, 1.0f);
    EXPECT_EQ(woke[1].words[0], 2) << "zone 1 went idle after firing";
    spawnzones::SpawnResetZones();
    spawnzones::SpawnEnableZone(0, 0);
    g_caught.clear();
    Frames(22);
    EXPECT_TRUE(Caught(EvSpawnZoneEntered::code).empty()) << "zone 0 is 9000 away";

    // The sync leaves every listed entry at 0, the active soldier's too.
    ASSERT_TRUE(IsActive(Object(kSleepingGuard)));
    const LevelUnitEntry listed[] = {{kSleepingGuard, 1}, {kPoolDog, 1}};
    spawnzones::SpawnSyncUnitList(listed, 2);
    EXPECT_EQ(spawnzones::SpawnFindUnitEntry(ToScript(static_cast<CHLO*>(Object(kSleepingGuard))))->active, 0);
    EXPECT_EQ(spawnzones::SpawnCountActive(1), 1);
    EXPECT_TRUE(IsActive(Object(kSleepingGuard))) << "a soldier is left as he is";
}

TEST_F(SpawnSystemTest, APlayerInNoListedAreaEndsTheWholeCheckWithTheReport)
{
    StartDemo();
    static const uint32_t roomC[] = {kRoomCArea, 0};
    static const uint32_t* lists[] = {roomC};
    static LevelGroupRow groups[] = {{nullptr, 0}};
    const LevelInformation information{lists, 1, groups, 1};
    spawnzones::SpawnSetLevelInformation(&information);
    spawnzones::InitSpawnSystem(1, 0);
    spawnzones::SpawnSetZone(0, 0, 0, 0, 0, 0, 5);
    // A second local player stands in the yard too: had the check gone on, it would report twice.
    g_localPlayers[1].controlledUnit = Object(kSleepingGuard);
    filetest::ReportCatcher reports;
    size_t checks = 0;
    for (int frame = 0; frame < 24; ++frame) {
        const uint32_t last = g_spawnZones.lastCheck;
        Frames(1);
        checks += g_spawnZones.lastCheck != last;
    }
    g_localPlayers[1].controlledUnit = nullptr;
    ASSERT_GE(checks, 1u);
    EXPECT_EQ(reports.Count("Zone ID not in an area: "), checks) << "one report a check";
    EXPECT_TRUE(reports.Contains("*** ARE THEY IN NUMERICAL ORDER?"));
    EXPECT_TRUE(Caught(EvSpawnZoneEntered::code).empty());
}

TEST_F(SpawnSystemTest, SwarmsCrittersAndSparksOfTheRows)
{
    StartDemo();
    // A region past the count: no swarm, no critters.
    SwarmDescriptor flock = {{0, 0, 0}, 0, 8, 100.0f, 10.0f, 0, 0xFFFFFFFFu, 1.0f};
    const int32_t regions = g_pRegionManager->GetCount();
    EXPECT_EQ(spawnrows::SwarmCreateInRegion(&flock, regions), -1);
    EXPECT_EQ(spawnrows::SwarmCreateInRegion(nullptr, 1), -1);
    EXPECT_EQ(GetGameFuncs()->CritterCreateGroup(1, 3, regions, 200.0f), -1);
    // In the yard's box the descriptor takes the region's sphere.
    const int32_t slot = spawnrows::SwarmCreateInRegion(&flock, 1);
    ASSERT_GE(slot, 0);
    const _REGION* yard = g_pRegionManager->GetRegion(1);
    EXPECT_EQ(flock.centre[1], yard->sphere.centre.y);
    EXPECT_EQ(flock.radius, yard->sphere.radius);
    EXPECT_EQ(spawnrows::SwarmCommand(slot, 1), 1);
    EXPECT_EQ(g_pSwarmManager->GetSwarm(slot)->mode, 1);
    spawnrows::SwarmSetValue(slot, 0);
    EXPECT_EQ(g_pSwarmManager->GetSwarm(slot)->active, 0);
    EXPECT_EQ(spawnrows::SwarmCommand(16, 1), 0) << "no slot 16";

    // A burst: one straight spark up and out at 40 to 50 degrees, within 20 of north, for 2 s.
    for (int burst = 0; burst < 20; ++burst) {
        const float at[3] = {0.0f, 100.0f, 0.0f};
        const uint32_t before = g_pProjectileManager->GetActiveCount();
        auto* spark = reinterpret_cast<CProjectile*>(spawnrows::EffectBurstAt(at));
        ASSERT_NE(spark, nullptr);
        EXPECT_EQ(g_pProjectileManager->GetActiveCount(), before + 1);
        EXPECT_EQ(spark->kind, CProjectile::KIND_STRAIGHT);
        EXPECT_GE(spark->heading, -20.0f);
        EXPECT_LE(spark->heading, 20.0f);
        EXPECT_GE(spark->elevation, 40.0f);
        EXPECT_LE(spark->elevation, 50.0f);
        EXPECT_NE(spark->flags & CProjectile::FLAG_TIMED, 0u);
        EXPECT_EQ(spark->endTime - spark->launchTime, 2000u);
        spark->Release();
    }
}

// ---- No world ----

TEST(SpawnPointTableTest, PointsAreFoundByTheirWaypointAndUnknownOnesChangeNothing)
{
    SpawnPointTable table;
    table.Reset();
    SpawnPoint* point = table.AddPoint(7, 2);
    ASSERT_NE(point, nullptr);
    table.SetupPoint(7, 3, 2, 1, 0);
    point->scanIndex = 5;
    EXPECT_EQ(table.AddPoint(7, 9), point) << "the existing point, unchanged";
    EXPECT_EQ(point->kind, 2);
    EXPECT_EQ(point->targetCount, 3);
    EXPECT_EQ(point->scanIndex, 5);
    table.SetKind(7, 4);
    EXPECT_EQ(point->scanIndex, 0) << "a setter restarts the search";
    EXPECT_FALSE(table.SetTargetCount(8, 1));
    EXPECT_EQ(table.GetLiveCount(8), 0);
    table.RemovePoint(7);
    EXPECT_EQ(point->waypoint, -1);
    EXPECT_EQ(point->retireMode, 0);
    for (int32_t w = 0; w < SpawnPointTable::kPoints; ++w) EXPECT_NE(table.AddPoint(100 + w, 1), nullptr);
    EXPECT_EQ(table.AddPoint(500, 1), nullptr) << "all 32 taken";
}

TEST(SpawnRowsTest, RowsWithoutTheirDataAnswerTheirFailureValues)
{
    SpawnPointTable table;
    table.Reset();
    SpawnPointTable* saved = g_pSpawnTable;
    g_pSpawnTable = &table;
    EXPECT_EQ(spawnrows::SpawnPointSetMaxLive(16), 0);
    EXPECT_EQ(table.unitCap, 0) << "no spawning at all";
    EXPECT_EQ(spawnrows::SpawnPointGetLiveCount(3), 0);
    g_pSpawnTable = saved;

    EffectTable effects;
    ResetEffectTable(&effects);
    EffectTable* savedEffects = g_pEffectTable;
    g_pEffectTable = &effects;
    spawnrows::EffectTableRepeat(1, 500, 3);
    for (const EffectLine& line : effects.lines) EXPECT_EQ(line.fromWaypoint, -1);
    g_pEffectTable = savedEffects;

    LevelInformation* savedInformation = g_scriptLevelState.levelInformation;
    g_scriptLevelState.levelInformation = nullptr;
    EXPECT_EQ(spawnzones::SpawnFindZoneGroup(kYardArea), -1);
    EXPECT_EQ(spawnzones::SpawnCountActive(0), 0);
    g_scriptLevelState.levelInformation = savedInformation;

    // Zone indices outside the table are ignored.
    spawnzones::InitSpawnSystem(2, 0);
    for (int32_t zone : {-2, 2, 10000}) {
        spawnzones::SpawnSetZone(zone, 1, 2, 3, 0, 0, 1);
        spawnzones::SpawnEnableZone(zone, 1);
        spawnzones::SpawnSetZoneUsed(zone, 1);
        EXPECT_EQ(spawnzones::SpawnGetZone(zone), nullptr);
    }
    spawnzones::InitSpawnSystem(-2, 0);
    EXPECT_EQ(g_spawnZones.zoneCount, 0);
    spawnzones::ShutdownSpawnSystem();
}

TEST(LevelInformationTest, TheCopyRefusesLyingCountsAndSkipsGroupsWithoutEntries)
{
    LevelUnitEntry entries[] = {{5, 1}, {6, 0}};
    LevelGroupRow rows[] = {{entries, 2}, {nullptr, 3}, {entries, -4}, {entries, 100000}};
    filetest::ReportCatcher reports;
    const LevelInformation lying{nullptr, 0, rows, 4};
    LevelInformation* copy = spawnzones::CloneLevelInformation(&lying);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->groupCount, 4);
    EXPECT_NE(copy->groups[0].entries, entries) << "the entries are the game's own";
    EXPECT_EQ(copy->groups[0].count, 2);
    for (int g = 1; g < 4; ++g) EXPECT_EQ(copy->groups[g].count, 0) << g;
    EXPECT_EQ(reports.lines.size(), 3u);
    const LevelInformation tooMany{nullptr, 0, rows, 5000};
    EXPECT_EQ(spawnzones::CloneLevelInformation(&tooMany)->groupCount, 0);
    EXPECT_EQ(spawnzones::CloneLevelInformation(nullptr), nullptr);
    spawnzones::ReleaseLevelInformation();
}

}  // namespace spawnsystemtest
