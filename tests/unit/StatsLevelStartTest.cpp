// The statistics tables in the running game: the shell's table loop reads the demo tables at
// start-up and at the demo level's start (through the game's own frame), the models they name are
// resolved, a missing one is reported and tried again at the next level start, a refused table
// fails the level start with its name, the level shut-down frees every table after the objects
// are purged, and the model callback of placed units reads the real records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Input.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "FileTestSupport.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "objects/LevelObjectSetUp.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "platform/os/Os.h"
#include "shell/GameDataTables.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"

namespace statslevelstarttest {

class StatsLevelStartTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void SetUp() override
    {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        UseLevelFolder();
    }

    // Starts the demo level through the game's frame; true when it runs.
    static bool StartDemoLevel()
    {
        StartNamedLevel();
        return g_gameState == GS_INGAME;
    }
};

TEST_F(StatsLevelStartTest, TheDemoTablesLoadAtStartUpAndAtTheLevelStartWithTheirModels)
{
    ServiceTraceStart();
    StartGame();
    EXPECT_GE(ServiceTraceFind("GameDataTable ExMods.txt"), 0) << "the start-up reads every table";
    EXPECT_EQ(g_humanStats.count, 14);
    // The start-up resolves every record's models once, with the weapons' assets.
    EXPECT_NE(FindHumanStat("Guard")->model, nullptr);
    EXPECT_NE(FindAnimalStat("GuardDog")->model, nullptr);
    EXPECT_NE(FindVehicleStat("DemoCar")->model, nullptr);
    const WeaponStat* rifle = FindWeaponStat("Rifle");
    EXPECT_NE(rifle->model, nullptr);
    EXPECT_NE(rifle->muzzleFlashModel.model, nullptr);
    EXPECT_NE(rifle->ejectModel.model, nullptr);
    EXPECT_NE(FindWeaponStat("Panzerfaust")->projectileModel.model, nullptr);
    EXPECT_EQ(FindItemStat("GuardUniform")->altModel, nullptr) << "a uniform's second name is no model";

    const int levelStart = static_cast<int>(ServiceTraceLines().size());
    filetest::ReportCatcher reports;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    EXPECT_GE(ServiceTraceFind("GameDataTable Uniform.txt", levelStart), 0);
    EXPECT_GT(ServiceTraceFind("GameDataTable ExMods.txt", levelStart), ServiceTraceFind("GameDataTable Switches.txt", levelStart));
    // Nothing of the statistics goes through a stand-in any more.
    for (const std::string& line : ServiceTraceLines()) {
        EXPECT_NE(line.rfind("load", 0), 0u) << line;
        EXPECT_NE(line, "LoadStatModels");
        EXPECT_NE(line, "FreeStatTables");
    }
    EXPECT_FALSE(reports.Contains("Unable to find model")) << "every model the level's objects name is there";

    // The level start resolves the models of the objects the level holds; the tables' other
    // records (made anew by the level's load) wait for objects of theirs.
    ASSERT_EQ(g_weaponStats.count, 19);
    EXPECT_NE(FindFeatureStat("Crate")->model, nullptr);
    EXPECT_NE(FindFeatureStat("OilDrum")->model, nullptr);
    EXPECT_NE(FindFeatureStat("Fence")->model, nullptr);
    EXPECT_NE(FindStructureStat("Hut")->model, nullptr);
    EXPECT_NE(FindStructureStat("Hut")->altModel, nullptr);
    EXPECT_NE(FindTargetStat("TargetBoard")->model, nullptr);
    EXPECT_NE(FindDoorStat("DoorShut")->model, nullptr) << "the office door's";
    EXPECT_EQ(FindDoorStat("DoorB")->model, nullptr) << "the least worlds' door";
    EXPECT_NE(FindHumanStat("Guard")->model, nullptr) << "the demo world's two guards";
    EXPECT_NE(FindVehicleStat("DemoCar")->model, nullptr) << "the demo world's car";
    EXPECT_EQ(FindVehicleStat("DemoSidecar")->model, nullptr);
    EXPECT_NE(FindWeaponStat("Rifle")->model, nullptr) << "the guards carry rifles";
    EXPECT_EQ(FindWeaponStat("Shotgun")->model, nullptr);

    // A placed guard is drawn as the body of its face in the mesh of its uniform.
    UnitCreationRecord guard;
    std::snprintf(guard.statName, sizeof guard.statName, "Guard");
    guard.statType = STAT_HUMAN;
    EXPECT_STREQ(StatModelCallback(&guard), "Body_Guard");
    UnitCreationRecord officer;
    std::snprintf(officer.statName, sizeof officer.statName, "Officer");
    officer.statType = STAT_HUMAN;
    std::snprintf(officer.items[0], sizeof officer.items[0], "GuardUniform");
    EXPECT_STREQ(StatModelCallback(&officer), "Body_Guard") << "a uniform in its slots comes first";
}

TEST_F(StatsLevelStartTest, AMissingModelIsReportedOnceAndTriedAgainAtTheNextLevelStart)
{
    StartGame();
    // The hut's ruin: the hut stands without its destroyed form, and its record's second model is
    // reported once by the level start's resolution.
    const std::filesystem::path ruin = std::filesystem::path(root_) / "Models" / "HutRuin.evo";
    const std::filesystem::path aside = std::filesystem::path(root_) / "HutRuin.evo.aside";
    std::filesystem::rename(ruin, aside);
    {
        filetest::ReportCatcher reports;
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        EXPECT_EQ(reports.Count("Unable to find model HutRuin"), 1u);
        EXPECT_EQ(FindStructureStat("Hut")->altModel, nullptr);
        EXPECT_NE(FindStructureStat("Hut")->model, nullptr);
    }
    std::filesystem::rename(aside, ruin);
    filetest::ReportCatcher reports;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    EXPECT_FALSE(reports.Contains("Unable to find model HutRuin"));
    EXPECT_NE(FindStructureStat("Hut")->altModel, nullptr);
}

TEST_F(StatsLevelStartTest, ARefusedTableStillFailsTheLevelStartWithItsName)
{
    StartGame();
    // A weapon table without a FIST fails its loader.
    filetest::WriteBytes(root_ + "/Weaps.txt", std::vector<uint8_t>{'W', ',', '1', '\n'});
    filetest::ReportCatcher reports;
    EXPECT_FALSE(StartDemoLevel());
    EXPECT_NE(std::string(GetLevelStartFailure()).find("Weaps.txt"), std::string::npos) << GetLevelStartFailure();
    EXPECT_TRUE(reports.Contains("FIST stat has not been loaded"));
}

TEST_F(StatsLevelStartTest, TheLevelShutDownFreesEveryTableAfterThePurge)
{
    StartGame();
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    std::vector<const void*> blocks = {g_uniformStats.records, g_weaponStats.records, g_itemStats.records,
                                       g_humanStats.records,   g_vehicleStats.records, g_doorStats.records,
                                       g_interfaceIDs.records};
    for (const WeaponStat& weapon : g_weaponStats) blocks.push_back(weapon.name);
    for (const HumanStat& human : g_humanStats) blocks.push_back(human.name);
    for (const FeatureStat& feature : g_featureStats) blocks.push_back(feature.name);
    for (const void* block : blocks) ASSERT_TRUE(MemFindUnit(block).has_value());
    EXPECT_STREQ(MemFindUnit(g_vehicleStats.records)->function, "loadVehicleStats");

    ServiceTraceStart();
    levelShutDown();
    const int purge = ServiceTraceFind("CHLOManager::Purge");
    EXPECT_GE(purge, 0);
    EXPECT_GT(ServiceTraceFind("FreeStatTables 1"), purge);
    // (The shut-down may hand a freed address to something else, never to a loader.)
    for (const void* block : blocks) {
        const std::optional<MemAllocUnit> unit = MemFindUnit(block);
        EXPECT_TRUE(!unit || std::string(unit->function).rfind("load", 0) != 0) << unit->function;
    }
    EXPECT_EQ(g_weaponStats.records, nullptr);
    EXPECT_EQ(g_fistStat, nullptr);
    ServiceTraceStart();
    levelShutDown();
    EXPECT_GE(ServiceTraceFind("FreeStatTables 0"), 0) << "a second call finds nothing to free";
    ServiceTraceStop();
}

}  // namespace statslevelstarttest
