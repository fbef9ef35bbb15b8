// The demo level's reinforcements through the game's own frame, headless: the yard's spawn zone
// wakes, the pooled guards appear out of the player's sight and the camera's, and when the level
// stands them down they retire unseen; the event log tells it with events 18, 66 and 67. A save
// made with guards out keeps them in their slots through a restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Core/ByteStream.h"
#include "Core/EventLog.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/SpawnSystem.h"
#include "player/SpawnZones.h"
#include "player/UnitVisibility.h"
#include "shell/Game.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"

namespace spawndemoleveltest {

constexpr int32_t kFirstPoolGuard = 45;
constexpr int32_t kPoolDog = 51;  // after the six pooled guards

class SpawnDemoLevelTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override
    {
        DemoLevelWindowTest::TearDown();
        EventLogReset();
    }
    void StartDemo()
    {
        LogEvents();
        StartDemoGame();
    }
    std::string Log() const { return LoggedLines(); }
    static CHLOUnit* Pooled(int32_t id) { return static_cast<CHLOUnit*>(g_pHLOManager->GetHLO(id)); }
    static bool IsActive(const CHLO* hlo) { return (hlo->Flags & HLOF_ACTIVE) != 0; }

};

TEST_F(SpawnDemoLevelTest, GuardsSpawnOutOfSightAndRetireWhenTheLevelStandsThemDown)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pSpawnTable, nullptr);
    // The level's set-up added its spawn points; the level start emptied the table before it.
    for (int32_t waypoint : {1, 3, 5, 20}) EXPECT_NE(g_pSpawnTable->FindPoint(waypoint), nullptr) << waypoint;
    for (int32_t id = kFirstPoolGuard; id <= kPoolDog; ++id) {
        ASSERT_NE(Pooled(id), nullptr) << id;
        EXPECT_FALSE(IsActive(Pooled(id))) << "the pool waits out of play: " << id;
    }
    // Frame by frame: a guard that appears is seen neither by the camera nor by the player.
    std::set<int32_t> appeared;
    int32_t mostOut = 0;
    for (int frame = 0; frame < 480; ++frame) {
        demolevelfiles::RunSteppedFrames(1, 50);
        int32_t out = 0;
        for (int32_t id = kFirstPoolGuard; id <= kPoolDog; ++id) {
            CHLOUnit* unit = Pooled(id);
            if (!IsActive(unit)) continue;
            ++out;
            if (appeared.insert(id).second) {
                EXPECT_EQ(isUnitVisibleFromCamera(unit), 0) << "unit " << id << " appeared in view";
                FVEC3 at;
                unit->GetPosition(&at);
                at.y += 150.0f;
                EXPECT_EQ(canUnitSeePoint(at), 0) << "unit " << id << " appeared where the player sees it";
            }
        }
        mostOut = std::max(mostOut, out);
    }
    const std::string lines = Log();
    EXPECT_NE(lines.find(" event 18 "), std::string::npos) << "the yard's zone woke";
    EXPECT_NE(lines.find(" event 66 "), std::string::npos) << lines.substr(0, 4000);
    EXPECT_NE(lines.find(" event 67 "), std::string::npos) << "the stood-down guards retired";
    EXPECT_GE(mostOut, 1);
    EXPECT_EQ(appeared.count(kPoolDog), 1u) << "the dog's point sent its pooled dog";
    EXPECT_NE(lines.find(" event 66 " + std::to_string(kPoolDog) + " "), std::string::npos) << "the dog's spawn told the level";
    EXPECT_LT(lines.find(" event 66 "), lines.find(" event 67 "));
}

// A reinforcement killed in play leaves its point's live count at once (the frame's spawn update
// has not run yet), and the point, short of a guard, spawns another from the pool. The pooled dog
// is taken out of the pool once the first frame has pooled it: it would hear the death cry and
// stand at the point's waypoint, and a point does not spawn while a unit stands near it.
TEST_F(SpawnDemoLevelTest, AKilledReinforcementLeavesItsPointAndThePointSpawnsAgain)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    demolevelfiles::RunSteppedFrames(1, 50);  // the level's first frame pools its units
    ASSERT_GE(g_pSpawnTable->FindSlot(Pooled(kPoolDog)), 0);
    g_pSpawnTable->RemoveUnit(Pooled(kPoolDog));
    constexpr int32_t kRoomCPoint = 5;  // wants two guards once the yard's zone has woken
    const SpawnPoint* point = g_pSpawnTable->FindPoint(kRoomCPoint);
    ASSERT_NE(point, nullptr);
    for (int frame = 0; frame < 900 && point->liveCount < 2; ++frame) demolevelfiles::RunSteppedFrames(1, 50);
    ASSERT_EQ(point->liveCount, 2) << "the point's two guards are out";
    CHLOUnit* victim = nullptr;
    for (const SpawnSlot& slot : g_pSpawnTable->slots) {
        if (slot.unit != nullptr && slot.point >= 0 && &g_pSpawnTable->points[slot.point] == point) victim = slot.unit;
    }
    ASSERT_NE(victim, nullptr);
    victim->TakeDamage(victim->Life + 1.0f, nullptr, 1);
    ASSERT_LE(victim->Life, 0.0f);
    EXPECT_EQ(point->liveCount, 1) << "the death is reported, not waited for";
    EXPECT_EQ(g_pSpawnTable->slots[g_pSpawnTable->FindSlot(victim)].point, -1);
    demolevelfiles::RunSteppedFrames(1, 50);
    EXPECT_EQ(point->liveCount, 1) << "the frame's update does not count the death twice";
    for (int frame = 0; frame < 900 && point->liveCount < 2; ++frame) demolevelfiles::RunSteppedFrames(1, 50);
    EXPECT_EQ(point->liveCount, 2) << "the point sent another guard";
    const std::string lines = Log();
    const size_t died = lines.find("spawn unit " + std::to_string(victim->ID) + " dead: the point on waypoint 5 has 1 of 2");
    ASSERT_NE(died, std::string::npos) << lines.substr(0, 4000);
    EXPECT_NE(lines.find(" event 66 ", died), std::string::npos) << "a spawn after the death";
    EXPECT_FALSE(IsActive(Pooled(kPoolDog))) << "the dog stayed out of the scene";
}

TEST_F(SpawnDemoLevelTest, ASaveWithGuardsOutRestoresTheSameSlotsAndBytes)
{
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    demolevelfiles::RunSteppedFrames(260, 50);
    const auto active = [](const SpawnSlot& slot) { return slot.unit != nullptr && (slot.unit->Flags & HLOF_ACTIVE) != 0; };
    ASSERT_TRUE(std::any_of(std::begin(g_pSpawnTable->slots), std::end(g_pSpawnTable->slots), active))
        << "guards are out after the alarm";
    ByteWriter first;
    ASSERT_TRUE(SpawnSystemSave(g_pSpawnTable, first));
    ASSERT_EQ(first.Position(), static_cast<size_t>(SpawnPointTable::kSaveSize));
    const SpawnPointTable before = *g_pSpawnTable;

    // The table is wiped, then read back from the block.
    g_pSpawnTable->Reset();
    ByteReader in(first.Buffer().data(), first.Buffer().size());
    ASSERT_TRUE(SpawnSystemRestore(g_pSpawnTable, in));
    EXPECT_EQ(in.Position(), static_cast<size_t>(SpawnPointTable::kSaveSize));
    for (int k = 0; k < SpawnPointTable::kSlots; ++k) {
        EXPECT_EQ(g_pSpawnTable->slots[k].unit, before.slots[k].unit) << k;
        EXPECT_EQ(g_pSpawnTable->slots[k].point, before.slots[k].point) << k;
    }
    ByteWriter second;
    ASSERT_TRUE(SpawnSystemSave(g_pSpawnTable, second));
    EXPECT_EQ(first.Buffer(), second.Buffer());
}

}  // namespace spawndemoleveltest
