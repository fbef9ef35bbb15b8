// The built levels on their least worlds in the game's frame: a save made through the game's save
// chain, loaded, saved and loaded again, keeps the mission (its objectives with their keys, texts
// and states, the current one, the distraction records), the level's own state block byte for
// byte, and the player where the save found him (and an item the level's set-up gives him again
// carried once); only the count of saves made goes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "LevelWorldSupport.h"
#include "OwsaveSupport.h"
#include "ai/SeatTable.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "player/script/LevelModule.h"
#include "shell/LevelStart.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/Mission.h"
#include "shell/StageFlow.h"
#include "world/RegionManager.h"

namespace levelsaveloadtest {

struct LevelCase {
    const char* name;
    int32_t player;
    int32_t region;  // where the player is put before the save, away from his start
    int32_t objectives;
    int32_t distractions;
    size_t block;         // the level's state block, first in the save's chain
    size_t comparedFrom;  // where the bytes a load must give back start in the block
    int32_t givenItem = -1;  // an item the level's set-up gives the player again on a load: carried once
    // A request the level's restore leaves in its block for its next frame to act on and clear (a
    // save taken straight after the load holds it): the word's offset in the block and its bits.
    size_t requestWord = 0;
    uint32_t requestBits = 0;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

const LevelCase kLevels[] = {
    // Aboard the bomber, by the bail-out hatch, which does nothing until the parachute is taken.
    // Its restore asks the next frame to hide a HUD panel (bit 0x20000 of the effect flags).
    {"LevelA", 8, 5, 6, 0, 672, 0, -1, 0x174, 0x20000},
    {"Level01", 187, 37, 10, 0, 124, 0},
    // By the generator's lever, where the save-and-load play-through saves: the level's first-frame
    // set-up puts the player at his start waypoint before the game's objects are restored.
    {"Level02", 116, 2, 6, 1, 768, 0},
    // On the way north to the guard's seat; the compound's single objective stays open.
    {"Level03", 193, 22, 1, 0, 360, 0},
    {"Level05", 60, 23, 4, 0, 144, 0},
    {"Level07", 151, 22, 9, 1, 180, 0},
    {"Level08", 184, 4, 5, 0, 240, 0},
    {"Level16", 87, 6, 5, 0, 188, 0},
    {"Level20", 95, 1, 8, 0, 132, 0},
    // The town's restore places its crowd stage again, which restarts the crowd's timer: its
    // timer tables (the first 240 bytes) are the level's to change.
    {"Level17", 56, 25, 3, 0, 580, 240},
    {"Level18", 138, 42, 7, 1, 428, 0},
    {"Level19", 127, 18, 9, 0, 500, 0, 165},
    {"Level21", 0, 2, 4, 0, 172, 0},
    {"Level22", 44, 30, 1, 0, 232, 0},
};

// The count of saves made, a byte of the mission block.
constexpr size_t kSavesCount = kMissionBlockOffset + 8;

class LevelSaveLoadTest : public levelworld::LevelWorldTest, public testing::WithParamInterface<LevelCase> {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        if (IsSkipped()) return;
        if (!CopyLevelFiles(GetParam().name)) GTEST_SKIP() << GetParam().name << "'s world or module is not built";
    }
    // A save made after a load of the previous one: the same but for the count of saves, one more.
    static void ExpectTheSameSave(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& next,
                                  const LevelCase& c) {
        ASSERT_EQ(next.size(), previous.size());
        EXPECT_TRUE(std::equal(previous.begin() + kMissionBlockOffset, previous.begin() + kSavesCount,
                               next.begin() + kMissionBlockOffset));
        EXPECT_EQ(next[kSavesCount], previous[kSavesCount] + 1);
        EXPECT_TRUE(std::equal(previous.begin() + kSavesCount + 1, previous.begin() + kSaveChainOffset,
                               next.begin() + kSavesCount + 1));
        ASSERT_GE(previous.size(), kSaveChainOffset + c.block);
        const auto block = [&c](const std::vector<uint8_t>& save) {
            std::vector<uint8_t> bytes(save.begin() + static_cast<std::ptrdiff_t>(kSaveChainOffset + c.comparedFrom),
                                      save.begin() + static_cast<std::ptrdiff_t>(kSaveChainOffset + c.block));
            if (c.requestBits != 0 && c.requestWord >= c.comparedFrom && c.requestWord + 4 <= c.block) {
                for (size_t i = 0; i < 4; ++i)
                    bytes[c.requestWord - c.comparedFrom + i] &= static_cast<uint8_t>(~(c.requestBits >> (8 * i)));
            }
            return bytes;
        };
        EXPECT_EQ(block(next), block(previous));
    }
};

// owsave reads the save as the game wrote it: the level's block where it is, and the seat table
// the game holds (every seat in use with its waypoint, pending word and occupant, and no other).
void ExpectOwsaveReadsTheSave(const std::vector<uint8_t>& save, const LevelCase& c, const std::string& folder) {
    int status = -1;
    const std::string dump = owsavetest::Dump(save, folder + "/owsave.sav", "--ai", status);
    if (dump.empty()) return;
    EXPECT_EQ(status, 0) << dump;
    char line[96];
    std::snprintf(line, sizeof line, "  %-8zu %-8zu level (owner-sized)\n", kSaveChainOffset, c.block);
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump.substr(0, 3000);
    ASSERT_NE(g_pSeatTable, nullptr);
    EXPECT_EQ(owsavetest::SeatSection(dump), owsavetest::SeatSectionOf(*g_pSeatTable));
}

TEST_P(LevelSaveLoadTest, ASaveLoadSaveLoadKeepsTheMissionTheLevelsBlockAndThePlayer) {
    const LevelCase& c = GetParam();
    const std::vector<std::string> offered = listStartLevels();
    EXPECT_NE(std::find(offered.begin(), offered.end(), std::string(c.name) + ".dll"), offered.end());

    StartLevel(c.name);
    if (HasFatalFailure()) return;
    // Past the level's opening (a briefing cut-scene) and its first-frame set-up. The player stands
    // still meanwhile, which a level that opens under attack (Level17) would not let him survive:
    // his side takes no damage until he has been moved on.
    g_playerSideVulnerable = 0;
    RunFrames(120);
    ASSERT_NE(g_pMission, nullptr);
    const FVEC3 start = Position(c.player);
    CHLO* player = g_pHLOManager->GetHLO(c.player);
    const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->GetRegion(c.region) : nullptr;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(region, nullptr);
    FVEC3 inside = region->sphere.centre;
    inside.y = start.y;
    player->SetPosition(&inside, 1);
    RunFrames(10);
    g_playerSideVulnerable = 1;
    // The first objective done and the second shown: states that differ from a fresh start's (a
    // level of one objective keeps it open, its value moving with the ride).
    if (c.objectives > 1) {
        GetGameFuncs()->MissionCompleteObjective(0);
        GetGameFuncs()->MissionShowObjective(1, 1);
    }
    RunFrames(2);
    ASSERT_EQ(g_pMission->objectiveCount, c.objectives);
    const std::vector<levelworld::ObjectiveRecord> before = Objectives();
    ASSERT_EQ(before.size(), static_cast<size_t>(c.objectives));
    EXPECT_EQ(g_pMission->distractionCount, c.distractions);
    ASSERT_NE(g_pMission->currentObjective, nullptr);
    const uint32_t current = g_pMission->currentObjective->textId;
    const FVEC3 saved = Position(c.player);
    ASSERT_GT(std::hypot(saved.x - start.x, saved.z - start.z), 200.0f);

    std::vector<uint8_t> previous = Save();
    ExpectOwsaveReadsTheSave(previous, c, root_);
    // The level moves on before the load, so that the load has something to put back.
    RunFrames(5);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Load();
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> next = Save();
        ExpectTheSameSave(previous, next, c);
        previous = next;

        RunFrames(2);
        EXPECT_EQ(g_pMission->objectiveCount, c.objectives);
        EXPECT_EQ(Objectives(), before);
        EXPECT_EQ(g_pMission->distractionCount, c.distractions);
        ASSERT_NE(g_pMission->currentObjective, nullptr);
        EXPECT_EQ(g_pMission->currentObjective->textId, current);
        const FVEC3 loaded = Position(c.player);
        EXPECT_NEAR(loaded.x, saved.x, 1.0f);
        EXPECT_NEAR(loaded.z, saved.z, 1.0f);
        if (c.givenItem >= 0) {
            const CHLOGrunt* soldier = AsGrunt(g_pHLOManager->GetHLO(c.player));
            ASSERT_NE(soldier, nullptr);
            ASSERT_NE(soldier->Items, nullptr);
            int carried = 0;
            for (int32_t slot = 0; slot < kGruntItemSlots; ++slot)
                if (soldier->Items[slot] != nullptr && soldier->Items[slot]->ID == c.givenItem) ++carried;
            EXPECT_EQ(carried, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSaveLoadTest, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

}  // namespace levelsaveloadtest
