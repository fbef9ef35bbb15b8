// The statistics loaders over tables written by owstats' writer (the demo tables with a test's own
// tables or records over them), read in the game's order: the tables' edge cases, the weapon rows'
// checks and corrections, the columns' order and conversions, the look-ups, and the demo
// description reproduced by the loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "FileTestSupport.h"
#include "OsTestSupport.h"
#include "StatsTestSupport.h"
#include "objects/HUDUnitReads.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "platform/os/Os.h"

namespace statsloadtest {

using statstest::DemoTableWith;
using statstest::Reported;

// Writes folders of statistics tables under a temporary home, runs the loaders over them through
// statsdump::LoadFolder, and checks what they leave behind: the global tables, the look-ups, the
// reports and the dump text. Load puts a test's changes over the demo tables, while LoadOnly gives
// the loaders nothing but the tables described. The loaded tables are global to the process, so a
// test that loads more than once calls statsShutDown between loads, and pointers taken from one
// load must not be used after it. The later tests also run the same data through the dump, the
// warnings and the owstats tool.
class StatsLoadTest : public ostest::TempHomeTest {
protected:
    // Runs even when an ASSERT has left a test early, so a half-finished test does not hand its
    // loaded tables to the next one.
    void TearDown() override
    {
        // Harmless when the test has already shut down: a second call finds nothing to free and
        // returns 0.
        statsShutDown();
        ostest::TempHomeTest::TearDown();
    }

    // The demo tables with the described tables over them, and raw files over those, loaded.
    statsdump::LoadResult Load(const std::string& description, const std::map<std::string, std::string>& raw = {})
    {
        const std::string folder = root_ + "/stats";
        // The described tables go first and the raw files after them, so a raw file replaces the
        // table of the same name. This is how a case gets bytes that a description of records does
        // not give, such as an empty file or a last row cut short.
        statstest::WriteFolder(folder, description);
        for (const auto& [file, bytes] : raw) statstest::WriteBytes(folder + "/" + file, bytes);
        return statsdump::LoadFolder(folder);
    }

    // Only the described tables, loaded.
    statsdump::LoadResult LoadOnly(const std::string& description)
    {
        const std::string folder = root_ + "/only";
        // Tests call this repeatedly with the same folder. Without the removal, a table written by
        // an earlier call would still lie there and be loaded with the new ones.
        std::filesystem::remove_all(folder);
        statsdesc::Description own;
        std::string error;
        // EXPECT is used here because gtest's ASSERT returns without a value, which a function
        // returning a LoadResult cannot do.
        EXPECT_TRUE(statsdesc::Read(description, &own, &error)) << error;
        EXPECT_TRUE(statsdesc::WriteTables(own, folder, &error)) << error;
        return statsdump::LoadFolder(folder);
    }
};

// ---- The tables' edge cases ---------------------------------------------------------------------

TEST_F(StatsLoadTest, TheTablesEdgeCasesLoadFailAndCorrectAsTheirRulesSay)
{
    // The demo's own face table as file text, so that the first case can cut its last two bytes
    // and take the line end off the last row.
    const std::string faces = statstest::TableText(DemoTableWith("Faces.txt"));
    // One load of the demo tables with changes. The description is applied first and raw over it;
    // check, when given, looks at the tables while they are still loaded.
    struct Case {
        const char* what;
        std::string description;
        std::map<std::string, std::string> raw;
        const char* failed;  // "" when the load succeeds
        const char* report;  // null: none needed
        std::function<void()> check;
    };
    // Cases with a file name in the failed column stop the load, and the others load with a
    // correction. In the case of the overlong name, 40 characters are cut to 34, so the record can
    // only be found afterwards under the shortened name. Where two records share a name, the
    // look-up stops at the first, and the second stays hidden behind it.
    const Case cases[] = {
        {"a last row without a line end is lost",
         "",
         {{"Faces.txt", faces.substr(0, faces.size() - 2)}},
         "",
         "Faces.txt: last line has no line end and is not read",
         [] { EXPECT_EQ(g_faceStats.count, 1); }},
        {"an empty face table gives every human face 0",
         "",
         {{"Faces.txt", ""}},
         "",
         nullptr,
         [] {
             // An empty file is a valid table of no records, not a failure. With the full table
             // the Officer has face 1, so the 0 for every human comes from the missing faces. The
             // link to the base record does not depend on faces and still holds.
             EXPECT_EQ(g_faceStats.count, 0);
             for (const HumanStat& human : g_humanStats) EXPECT_EQ(human.face, 0) << human.name;
             EXPECT_EQ(FindHumanStat("Player")->baseStat, FindBaseHumanStat("SoldierBase"));
         }},
        {"a human with model -1 takes its own name",
         DemoTableWith("Units.txt", "record\n  name Sarge\n  modelName -1\n  characterType SOLDIER\n"
                                    "  experienceLevel Crack\n  soundBank Sarge\n  unitAIType Ferret\n"),
         {},
         "",
         nullptr,
         [] {
             // A modelName of -1 does not mean "no model" for a human: the record's own name is
             // put in its place. The words for level and behaviour are stored as numbers, here
             // Crack as 8 and Ferret as 4.
             const HumanStat* sarge = FindHumanStat("Sarge");
             ASSERT_NE(sarge, nullptr);
             EXPECT_STREQ(sarge->modelName, "Sarge");
             EXPECT_EQ(sarge->unitAIType, 4);
             EXPECT_EQ(sarge->experienceLevel, 8);
         }},
        {"ammunition naming an unknown weapon fails",
         DemoTableWith("Inven.txt", "record\n  name Bullets\n  type AMMO\n  ammoForWeapon Blunderbuss\n"),
         {},
         "Inven.txt",
         "loadInventoryStats: Unable to find weapon for ammo item Bullets",
         nullptr},
        {"ammunition for no weapon loads",
         DemoTableWith("Inven.txt", "record\n  name Bullets\n  type AMMO\n  ammoForWeapon -1\n  holdNode -1\n"),
         {},
         "",
         nullptr,
         [] {
             // A weapon of -1 is accepted and leaves the link null, while a name that matches no
             // weapon fails the table, as the case before shows. Code that follows ammoForWeapon
             // therefore has to expect null. PistolAmmo shows the normal link, a pointer straight
             // into the weapon table.
             ASSERT_NE(FindItemStat("Bullets"), nullptr);
             EXPECT_EQ(FindItemStat("Bullets")->ammoForWeapon, nullptr);
             EXPECT_EQ(FindItemStat("Bullets")->holdNodeHash, 0u) << "a node of -1 is none";
             EXPECT_EQ(FindItemStat("PistolAmmo")->ammoForWeapon, FindWeaponStat("Pistol"));
         }},
        {"a vehicle given an existing non-weapon fails",
         DemoTableWith("VehWpns.txt", "record\n  unit DemoTank\n  item MediKit\n  type MEDI KIT\n  count 1\n"),
         {},
         "VehWpns.txt",
         "loadUnitItems:Trying to assign non-weapon to vehicle MediKit",
         nullptr},
        {"a fifth item for a human of four slots fails",
         DemoTableWith("UnitWpns.txt", "record\n  unit Guard\n  item Food\n  type FOOD\n  count 1\n"),
         {},
         "UnitWpns.txt",
         "loadUnitItems:Trying to allocate too many Items for Human Guard",
         nullptr},
        {"a crew of 9 becomes 8",
         DemoTableWith("VStat.txt", "record\n  name BusBase\n  propulsion PropTruck\n  crewSize 9\n"),
         {},
         "",
         "loadBaseVehicleStats: Unhandled crew size for vehicle \t\t\t\tstat BusBase - limiting to 8",
         [] {
             // The excess crew is cut to 8 and reported, and the load goes on. The propulsion
             // column is a name in the file but a pointer to the propulsion record once loaded.
             EXPECT_EQ(FindBaseVehicleStat("BusBase")->crewSize, 8);
             EXPECT_EQ(FindBaseVehicleStat("BusBase")->propulsion->kind, 13);
         }},
        {"a skill level of 7 becomes 0",
         DemoTableWith("HSkills.txt", "record\n  human Guard\n  skill REPAIR\n  level 7\n"),
         {},
         "",
         "loadHumanSkills:Invalid Skill level for Guard",
         [] {
             // Each skill is a bit in skills and an index in skillLevels: REPAIR is bit 2, so the
             // value is 4 and its level sits at index 2. The invalid level is replaced by 0, but
             // the bit stays set, so the human still has the skill.
             EXPECT_EQ(FindHumanStat("Guard")->skills, 4);
             EXPECT_EQ(FindHumanStat("Guard")->skillLevels[2], 0);
             const HumanStat* player = FindHumanStat("Player");
             // Bits 0, 1 and 3 make 1 + 2 + 8 = 11, and the levels stand at the same positions, 3
             // at index 0 and 4 at index 3.
             EXPECT_EQ(player->skills, 1 | 2 | 8);
             EXPECT_EQ(player->skillLevels[0], 3);
             EXPECT_EQ(player->skillLevels[3], 4);
         }},
        {"the second Veteran row wins",
         DemoTableWith("ExMods.txt", "record\n  level Veteran\n  threshold 900\n  modifier[4] 0.25\n"),
         {},
         "",
         nullptr,
         [] {
             // The experience table is indexed by level, with Veteran at 4, so a later row for the
             // same level writes over the earlier one. This is the opposite of the named tables,
             // where the first of two records is found. Slot 0 holds the threshold and slot n
             // holds modifier n.
             EXPECT_EQ(g_experienceTable[4][0], 900.0f);
             EXPECT_EQ(g_experienceTable[4][4], 0.25f);
             EXPECT_EQ(g_experienceTable[4][10], 1.0f);
         }},
        {"an experience table that leaves a level out keeps it 0",
         "table ExMods.txt\nrecord\n  level Guard\n  threshold 300\n" +
             std::string("  modifier[1] 1\n  modifier[2] 1\n  modifier[3] 1\n  modifier[4] 1\n  modifier[5] 1\n"
                         "  modifier[6] 1\n  modifier[7] 1\n  modifier[8] 1\n  modifier[9] 1\n  modifier[10] 1\n"
                         "  modifier[11] 1\n  modifier[12] 1\n  modifier[13] 1\n  modifier[14] 1\n"
                         "  modifier[15] 1\n  modifier[16] 1\n"),
         {},
         "",
         nullptr,
         [] {
             // Guard is level 7, and its last modifier is in slot 16. The case before this one
             // filled row 4 with a threshold of 900, so the zeros also show that nothing of an
             // earlier load stays in the table.
             EXPECT_EQ(g_experienceTable[7][16], 1.0f);
             for (float value : g_experienceTable[4]) EXPECT_EQ(value, 0.0f);
         }},
        {"the item table answers any item type",
         "",
         {},
         "",
         nullptr,
         [] {
             // The item types share one table, and the look-up does not compare the type asked for
             // with the record's own: Food is found even when asked for as a medikit. Type numbers
             // that are not items give null, and STAT_WEAPON searches the weapons instead, where
             // there is no Food.
             const ItemStat* food = FindItemStat("Food");
             ASSERT_NE(food, nullptr);
             EXPECT_EQ(food->type, STAT_FOOD);
             EXPECT_EQ(getStatByName("Food", STAT_MEDI_KIT), food);
             EXPECT_EQ(getStatByName("Food", 13), nullptr);
             EXPECT_EQ(getStatByName("Food", 28), nullptr);
             EXPECT_EQ(getStatByName("Food", 32), nullptr);
             EXPECT_EQ(getStatByName("Food", 0), nullptr);
             EXPECT_EQ(getStatByName("Food", STAT_WEAPON), nullptr);
         }},
        {"uniform names are upper-cased",
         DemoTableWith("Uniform.txt", "record\n  UniformTypeName camo\n  MeshName Camo\n  TextureName Camo\n"
                                      "  HatName -1\n  uniformClass 4\n"),
         {},
         "",
         nullptr,
         [] {
             // The name is turned to upper case when loaded, but the look-up compares exactly, so
             // a caller has to pass CAMO and gets null for camo. A HatName of -1 becomes the empty
             // string, and the class column is stored one higher than written, 4 as 5.
             ASSERT_NE(FindUniformStat("CAMO"), nullptr);
             EXPECT_EQ(FindUniformStat("camo"), nullptr);
             EXPECT_STREQ(FindUniformStat("CAMO")->HatName, "");
             EXPECT_EQ(FindUniformStat("CAMO")->uniformClass, 5);
             EXPECT_STREQ(FindUniformStat("GUARD")->HatName, "Helmet");
         }},
        {"of two records with one name the first is found",
         DemoTableWith("Feats.txt", "record\n  name Crate\n  modelName Barrel\n  objectStat DrumObject\n"
                                    "  featureType COMBUSTIBLE\n"),
         {},
         "",
         nullptr,
         [] { EXPECT_STREQ(FindFeatureStat("Crate")->modelName, "Crate"); }},
        {"a name over its field is cut and reported",
         DemoTableWith("Feats.txt", "record\n  name CrateWithANameFarLongerThanItsFieldWidth\n  modelName Crate\n"
                                    "  objectStat CrateObject\n  featureType CRATE\n"),
         {},
         "",
         "FeatureName \"CrateWithANameFarLongerThanItsFiel\" has a name greater than 34 characters",
         [] { EXPECT_NE(FindFeatureStat("CrateWithANameFarLongerThanItsFiel"), nullptr); }},
        {"more than 25 item slots are 25",
         DemoTableWith("Units.txt", "record\n  name Quartermaster\n  characterType SOLDIER\n  experienceLevel Guard\n"
                                    "  soundBank Q\n  unitAIType Guard\n  itemSlots 40\n"),
         {},
         "",
         "Units.txt line 15: itemSlots 40 is more than 25 slots; 25 are used",
         [] { EXPECT_EQ(FindHumanStat("Quartermaster")->itemSlots, 25); }},
    };
    // An ASSERT inside a check returns only from that check's lambda, so a failing case does not
    // stop the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const statsdump::LoadResult result = Load(c.description, c.raw);
        // An empty failedTable means that the load went through, so this one comparison covers
        // both outcomes.
        EXPECT_EQ(result.failedTable, c.failed);
        if (c.report) {
            EXPECT_TRUE(Reported(result, c.report));
        }
        // Has to run before the shut-down below, which frees the records the check reads.
        if (c.check) c.check();
        // Frees this case's tables, so that the next case starts from empty ones and cannot pass
        // on records left over from this one.
        statsShutDown();
    }
}

// Checks each kind of record through getStatByName against its own Find function by comparing
// pointers, so both must reach the same record and not merely an equal one. It then follows the
// links the loaders made between tables.
TEST_F(StatsLoadTest, TheLookUpsFindEveryKindOfRecordAndItsLinks)
{
    const statsdump::LoadResult result = Load("");
    ASSERT_EQ(result.failedTable, "");
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(result.reports.empty()) << result.reports.front();
    EXPECT_EQ(getStatByName("Guard", STAT_HUMAN), FindHumanStat("Guard"));
    EXPECT_EQ(getStatByName("DemoTank", STAT_MACHINE), FindVehicleStat("DemoTank"));
    EXPECT_EQ(getStatByName("Hut", STAT_BUILDING), FindStructureStat("Hut"));
    EXPECT_EQ(getStatByName("Crate", STAT_FEATURE), FindFeatureStat("Crate"));
    EXPECT_EQ(getStatByName("Rifle", STAT_WEAPON), FindWeaponStat("Rifle"));
    EXPECT_EQ(getStatByName("DoorB", STAT_DOOR), FindDoorStat("DoorB"));
    EXPECT_EQ(getStatByName("TargetBoard", STAT_TARGET), FindTargetStat("TargetBoard"));
    EXPECT_EQ(getStatByName("GuardDog", STAT_ANIMAL), FindAnimalStat("GuardDog"));
    EXPECT_NE(getStatByName("DemoLever", STAT_SWITCH), nullptr) << "the switch kinds are the world's";
    // The type chooses the table that is searched, so a human's name gives null when asked for as
    // a machine. The comparison respects case, so "guard" is not "Guard".
    EXPECT_EQ(getStatByName("Guard", STAT_MACHINE), nullptr);
    EXPECT_EQ(getStatByName("guard", STAT_HUMAN), nullptr);

    const HumanStat* guard = FindHumanStat("Guard");
    EXPECT_STREQ(guard->firstName->text, "Hans");
    EXPECT_STREQ(guard->surname->text, "Weber");
    // The items come from UnitWpns.txt and are placed in the slots as pointers. A slot may point
    // to an item record or a weapon record, and startItemCounts runs parallel to startItems.
    EXPECT_EQ(guard->startItems[0], FindItemStat("GuardUniform"));
    EXPECT_EQ(guard->startItems[1], FindWeaponStat("Rifle"));
    EXPECT_EQ(guard->startItemCounts[2], 2);
    EXPECT_EQ(FindVehicleStat("AAGun")->weapons[0], FindWeaponStat("GER_VWPN_AA_CANNON"));
    int32_t index = -1;
    EXPECT_NE(FindFaceStat("FaceB", &index), nullptr);
    EXPECT_EQ(index, 1);
    // The index still holds 1 from the look-up before, so the -1 shows that a failed look-up
    // writes to it and does not leave the old value standing.
    EXPECT_EQ(FindItemStat("Nothing", &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindItemStat("Key", &index), &g_itemStats.records[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(FindHumanStat("Officer")->face, 1);
    EXPECT_EQ(FindStructureStat("Hut")->objectStat, FindObjectStat("HutObject"));

    // The HUD's alternative weapon picture is the grenade-launching rifle's.
    EXPECT_EQ(HLOAlternativeWeaponSprite(), 59);

    filetest::ReportCatcher reports;
    // An unknown reader name gives 0 and a report with the name in it. A known reader called with
    // 7 as its last argument gives 0 as well.
    EXPECT_EQ(RunStatReader("loadEverything", "x\n", 2, -1), 0);
    EXPECT_EQ(RunStatReader("loadUnitItems", "x\n", 2, 7), 0);
    EXPECT_TRUE(reports.Contains("RunStatReader: there is no statistics reader loadEverything"));
}

// Uses the memory tracker to show which loader allocated each block, and that a whole load
// followed by a shut-down leaves the number of live blocks as it was.
TEST_F(StatsLoadTest, TheTablesBelongToTheirLoadersUntilTheShutDownFreesThem)
{
    // Once before counting, so that what lives for the whole process is made.
    ASSERT_EQ(Load("").failedTable, "");
    statsShutDown();
    // Counted while no tables are loaded, so that an equal count after the next load and shut-down
    // means each block of that load was freed.
    const uint32_t before = MemLiveUnitCount();
    ASSERT_EQ(Load("").failedTable, "");
    const std::optional<MemAllocUnit> weapons = MemFindUnit(g_weaponStats.records);
    ASSERT_TRUE(weapons.has_value());
    EXPECT_STREQ(weapons->function, "loadWeaponStats");
    // A record's name is a block of its own, apart from the array of records. The shut-down
    // therefore has to free the names before it lets go of the array that leads to them.
    EXPECT_STREQ(MemFindUnit(g_humanStats.records[0].name)->function, "loadHumanStats");
    EXPECT_STREQ(MemFindUnit(g_itemStats.records)->function, "loadInventoryStats");
    // The addresses are copied out now because the arrays that hold them are gone after the
    // shut-down. Later they are only looked up in the tracker, not read through.
    const void* names[] = {g_weaponStats.records[0].name, g_itemStats.records[0].name, g_doorStats.records[0].name};
    EXPECT_EQ(statsShutDown(), 1);
    for (const void* name : names) EXPECT_FALSE(MemFindUnit(name).has_value());
    EXPECT_EQ(MemLiveUnitCount(), before);
    // This pointer leads into the weapon table, so it has to be cleared along with it; otherwise
    // it would point at freed memory.
    EXPECT_EQ(g_fistStat, nullptr);
    EXPECT_EQ(FindWeaponStat("Rifle"), nullptr);
    EXPECT_EQ(statsShutDown(), 0);
}

// ---- Weapon rows -------------------------------------------------------------------------------

TEST_F(StatsLoadTest, EachWeaponRowIsCheckedAndCorrectedAsTheWeaponTableSays)
{
    // One weapon row named Test. The fields text is pasted into its record, so further columns are
    // separated by a line break and two spaces.
    struct Case {
        const char* what;
        const char* fields;  // the test weapon's columns over the table's defaults
        const char* failed;  // "" when the load succeeds
        const char* report;  // null: no zoom or timer report may come
        std::function<void(const WeaponStat&)> check;
    };
    // The cases sit on both sides of each limit. A magazine of -1 or 255 is stored as 255, while
    // 256 and -2 fail the table. Surface to air is sorted into classes: 0 gives 1, 50 gives 2, 51
    // and 255 give 3, and 256 fails. View and fuse values are corrected with a report instead of
    // failing.
    const Case cases[] = {
        {"a magazine of -1 is unlimited", "roundsPerMagazine -1", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.roundsPerMagazine, 255); }},
        {"a magazine of 255 is unlimited too", "roundsPerMagazine 255", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.roundsPerMagazine, 255); }},
        {"a magazine of 256 fails", "roundsPerMagazine 256", "Weaps.txt",
         "loadWeaponStats: roundsPerMagazine is outside of limits for weapon Test", nullptr},
        {"a magazine of -2 fails", "roundsPerMagazine -2", "Weaps.txt",
         "loadWeaponStats: roundsPerMagazine is outside of limits for weapon Test", nullptr},
        {"a negative damage counts as above 255", "damage -1", "Weaps.txt",
         "loadWeaponStats: damage is outside of limits for weapon Test", nullptr},
        {"a field of view of 75 becomes 60", "fieldOfView 75\n  minFOV 20", "",
         "loadWeaponStats:fieldOfView is > 60.000000 for weapon Test",
         [](const WeaponStat& w) {
             // Only the value over the limit changes: 75 is lowered to 60, and the narrowest view
             // of 20 still fits below it and is kept.
             EXPECT_EQ(w.fieldOfView, 60);
             EXPECT_EQ(w.minFOV, 20);
         }},
        {"a narrowest view wider than the widest resets both", "fieldOfView 40\n  minFOV 50", "",
         "loadWeaponStats:minFOV is greather than fieldOfView for weapon Test",
         [](const WeaponStat& w) {
             // With 50 above 40 the two values are not swapped or clamped to each other. Both are
             // thrown away for the full range of 60 down to 1.
             EXPECT_EQ(w.fieldOfView, 60);
             EXPECT_EQ(w.minFOV, 1);
         }},
        {"a zoom without a narrowest view gets 1", "fieldOfView 30\n  minFOV 0", "",
         "loadWeaponStats:minFOV is < 1.000000 for weapon Test",
         [](const WeaponStat& w) { EXPECT_EQ(w.minFOV, 1); }},
        {"no zoom leaves the narrowest view unchecked", "fieldOfView 0\n  minFOV 0", "", nullptr,
         [](const WeaponStat& w) {
             // A field of view of 0 means that the weapon has no zoom, so the narrowest view may
             // stay at 0, although the same 0 is raised to 1 for a weapon that zooms.
             EXPECT_EQ(w.fieldOfView, 0);
             EXPECT_EQ(w.minFOV, 0);
         }},
        {"a timed weapon without a fuse gets 10000", "fireMode32 1\n  fuseTime 0", "",
         "loadWeaponStats:Timer value not set for Timed weapon Test",
         [](const WeaponStat& w) {
             // The stored fuse is a thousand times the column, as the next case shows with 2.5
             // becoming 2500, so this substitute stands for 10 seconds.
             EXPECT_EQ(w.fuseTime, 10000);
             // One column sets two flags, FIRE_TIMED and FIRE_TIMED_SECOND. FIRE_SINGLE comes
             // without any column asking for it, because the test weapon is an assault rifle; the
             // grenade case further down does not get it.
             EXPECT_EQ(w.fireModes, FIRE_SINGLE | FIRE_TIMED | FIRE_TIMED_SECOND);
         }},
        {"a fuse of 2.5 seconds is 2500", "fireMode32 1\n  fuseTime 2.5", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.fuseTime, 2500); }},
        {"surface to air 0", "surfaceToAir 0", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.surfaceToAir, 1); }},
        {"surface to air 50", "surfaceToAir 50", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.surfaceToAir, 2); }},
        {"surface to air 51", "surfaceToAir 51", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.surfaceToAir, 3); }},
        {"surface to air 255", "surfaceToAir 255", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.surfaceToAir, 3); }},
        {"surface to air 256 fails", "surfaceToAir 256", "Weaps.txt",
         "loadWeaponStats: Surface to Air is outside of limits for weapon Test", nullptr},
        {"a grenade has no single shot", "weaponClass GRENADE\n  fireMode16 1", "", nullptr,
         [](const WeaponStat& w) { EXPECT_EQ(w.fireModes, FIRE_MODE_16); }},
        {"the fire mode columns", "fireMode2 1\n  fireMode4 1\n  fireMode8 1\n  fireMode64 1\n  fireMode128 1", "",
         nullptr,
         [](const WeaponStat& w) {
             // Five columns add five flags to the FIRE_SINGLE the rifle already has.
             EXPECT_EQ(w.fireModes, FIRE_SINGLE | FIRE_BURST | FIRE_AUTOMATIC | FIRE_SINGLE_SECOND | FIRE_MODE_64 |
                                        FIRE_MODE_128);
         }},
        {"a grenade-launching rifle without a launcher fails after the last row",
         "weaponClass GRENADE LAUNCH/RIFLE", "Weaps.txt",
         "GRENADE/RIFLE stat does not have a GRENADE_LAUNCHER \t\t\t\tstat associated with it!",
         [](const WeaponStat& w) { EXPECT_EQ(g_grenadeRifleStat, &w) << "every row was read"; }},
        {"an unknown class fails", "weaponClass RAYGUN", "Weaps.txt",
         "loadWeaponStats:Invalid weapon class for weapon Test", nullptr},
        {"an unknown fire-on-move word fails", "fireOnMove SOMETIMES", "Weaps.txt",
         "loadWeaponStats: Invalid fire on move flag for weapon Test", nullptr},
        {"a size above 65535 fails", "ejectSize 65536", "Weaps.txt",
         "loadWeaponStats: ejectSize is greater than 65535 for weapon Test", nullptr},
        {"a model of -1 fails unreported", "modelName -1", "Weaps.txt", nullptr, nullptr},
        {"a second fist is remembered", "weaponClass FIST", "", "More than one fist has been loaded!",
         [](const WeaponStat& w) { EXPECT_EQ(g_fistStat, &w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string test = std::string("record\n  name Test\n  ") + c.fields + "\n";
        // The class is added only when the case does not choose one, so the record does not name
        // its class twice.
        if (!std::strstr(c.fields, "weaponClass")) test += "  weaponClass ASSAULT RIFLE\n";
        // The FIST record is needed in every case, because a weapon table without one fails
        // whatever the tested row holds. It stands before Test, so in the case of the second fist
        // the later record is the one remembered.
        const std::string weapons =
            statstest::Defaults("Weaps.txt") + "record\n  name FIST\n  weaponClass FIST\n" + test;
        const statsdump::LoadResult result = LoadOnly(weapons);
        // Only the weapon table is in the folder, so a failure here can come from no other table's
        // rows.
        EXPECT_EQ(result.failedTable, c.failed);
        if (c.report) {
            EXPECT_TRUE(Reported(result, c.report));
        } else {
            // Without an expected report only the view and timer corrections are ruled out; other
            // reports do not fail the case.
            EXPECT_FALSE(Reported(result, "FOV") || Reported(result, "fieldOfView") || Reported(result, "Timer"));
        }
        // A case with a check needs the record to be there even if the load failed. The rifle
        // without a launcher depends on this: the table is refused only after the last row, when
        // Test is already stored. A case that fails on its own row has no check, and there the
        // record must be absent.
        if (c.check) {
            const WeaponStat* weapon = FindWeaponStat("Test");
            ASSERT_NE(weapon, nullptr);
            c.check(*weapon);
        } else if (*c.failed) {
            EXPECT_EQ(FindWeaponStat("Test"), nullptr) << "a failing row is not stored";
        }
        statsShutDown();
    }
}

// The row itself is an ordinary rifle with the default columns, like those that load in the test
// above. What fails the table is the missing FIST, which can be known only once the rows have been
// read.
TEST_F(StatsLoadTest, AWeaponWithoutAFistFailsTheLoad)
{
    const statsdump::LoadResult result = LoadOnly(statstest::Defaults("Weaps.txt") + "record\n  name Rifle\n"
                                                  "  weaponClass ASSAULT RIFLE\n");
    EXPECT_EQ(result.failedTable, "Weaps.txt");
    EXPECT_TRUE(Reported(result, "FIST stat has not been loaded"));
}

// The tables are loaded but no animations have been resolved, so the rifle's slots are empty, and
// each kind that reads a slot has to say which one it missed.
TEST_F(StatsLoadTest, AnEmptyAnimationSlotIsReportedByItsKind)
{
    ASSERT_EQ(Load("").failedTable, "");
    const struct {
        int32_t kind;
        const char* report;  // null: the kind reads no slot
    } kinds[] = {
        {0, "Weapon: required anim (aim) missing!"},
        {1, nullptr},
        {2, "Weapon: required anim (use) missing!"},
        {3, "Weapon: required anim (reload) missing!"},
        {4, "Weapon: required anim (prone aim blend) missing!"},
        {5, "Weapon: required anim (prone aim) missing!"},
        {6, "Weapon: required anim (prone use) missing!"},
        {7, "Weapon: required anim (prone reload) missing!"},
        {8, "Weapon: required anim (aim blend) missing!"},
        {9, nullptr},
        {10, "Weapon: required anim (kneel aim blend) missing!"},
        {11, "Weapon: required anim (kneel aim) missing!"},
        {12, "Weapon: required anim (kneel reload) missing!"},
        {13, nullptr},
    };
    const WeaponStat* rifle = FindWeaponStat("Rifle");
    for (const auto& k : kinds) {
        // A new catcher for each kind, so that a report from the kind before cannot satisfy this
        // check.
        filetest::ReportCatcher reports;
        // The result is null both for an empty slot and for a kind that reads no slot (1, 9 and
        // 13). Only the report tells the two apart.
        EXPECT_EQ(GetWeaponAnimation(rifle, k.kind), nullptr) << k.kind;
        if (k.report) {
            EXPECT_TRUE(reports.Contains(k.report)) << k.kind;
        } else {
            EXPECT_TRUE(reports.lines.empty()) << k.kind;
        }
    }
}

// ---- Asset resolution ----------------------------------------------------------------------------

std::vector<std::string> g_asked;
int g_found;  // stands for whatever a source gives back; never read

// The asset source is a set of plain function pointers, which cannot capture anything, so the
// three Ask functions record their requests in the global g_asked. Only the model B is found; the
// other names come back null and stay missing.
CEnvObject* AskModel(const char* name)
{
    g_asked.push_back(std::string("model ") + name);
    return std::strcmp(name, "B") == 0 ? reinterpret_cast<CEnvObject*>(&g_found) : nullptr;
}
// No texture is ever found, so the record's texture remains to be asked for in a later pass.
CTexturePage* AskTexture(const char* name)
{
    g_asked.push_back(std::string("texture ") + name);
    return nullptr;
}
// Compares with the suffix on, because the loader has already added .prs to the name by the time
// it is asked for.
CAnim* AskAnimation(const char* name)
{
    g_asked.push_back(std::string("anim ") + name);
    return std::strcmp(name, "A0.prs") == 0 ? reinterpret_cast<CAnim*>(&g_found) : nullptr;
}

// Swaps in a source that records each request, so the test can see the exact order in which assets
// are asked for, and that a later pass leaves out what was found.
TEST_F(StatsLoadTest, AWeaponsAssetsResolveInTheirOrderAndWhatFailsIsTriedAgain)
{
    // Each asset column gets a name of its own, so that every request in the list can be traced
    // back to one column. The animations are numbered in the order of their slots, with A0 in slot
    // 0.
    const std::string description = statstest::Defaults("Weaps.txt") + R"(record
  name FIST
  weaponClass FIST
record
  name Probe
  weaponClass SNIPER RIFLE
  projectileModel P
  impactTexture T
  modelB B
  modelC C
  muzzleFlashModel M
  modelE E
  ejectModel J
  modelG G
  aimBlendAnim A0
  aimAnim A1
  reloadAnim A2
  useAnim A3
  kneelAimBlendAnim A4
  kneelAimAnim A5
  kneelReloadAnim A6
  proneAimBlendAnim A7
  proneAimAnim A8
  proneReloadAnim A9
  proneUseAnim A10
)";
    ASSERT_EQ(LoadOnly(description).failedTable, "");
    const StatAssetSource recording{&AskModel, &AskTexture, &AskAnimation};
    // The source is handed over by address and is a local of this test, so it is taken out again
    // with null at the end, before it goes out of scope.
    SetStatAssetSource(&recording);
    // The look-up gives a const record, but resolving writes the found pointers into it.
    WeaponStat* probe = const_cast<WeaponStat*>(FindWeaponStat("Probe"));
    // Drops whatever may have been asked for before, so that the list holds the requests of this
    // one pass.
    g_asked.clear();
    filetest::ReportCatcher reports;
    ResolveWeaponAssets(probe);
    // The projectile model and the impact texture come first, then the remaining models, then the
    // animations. The animations follow their slots except for the first two: the aim (A1) is
    // asked for before the aim blend (A0). The exact comparison also shows that a missing asset is
    // asked for only once in a pass.
    const std::vector<std::string> order = {
        "model P",     "texture T",   "model B",     "model C",     "model M",     "model E",
        "model J",     "model G",     "anim A1.prs", "anim A0.prs", "anim A2.prs", "anim A3.prs",
        "anim A4.prs", "anim A5.prs", "anim A6.prs", "anim A7.prs", "anim A8.prs", "anim A9.prs",
        "anim A10.prs"};
    EXPECT_EQ(g_asked, order);
    EXPECT_EQ(reports.Count("Unable to find model P"), 1u);
    EXPECT_NE(probe->modelB.model, nullptr);
    EXPECT_NE(probe->anims[0].anim, nullptr);
    EXPECT_EQ(probe->impactTexture, nullptr);

    // The next pass asks only for what is still missing; the level start's pass over every record
    // takes the weapon's own models first.
    g_asked.clear();
    // Model B and A0.prs were found in the first pass and are kept, so they are not asked for
    // again. Model P is still null and is tried once more, which is how a file that turns up later
    // gets picked up.
    ResolveWeaponAssets(probe);
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "model B"), 0);
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "anim A0.prs"), 0);
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "model P"), 1);
    g_asked.clear();
    // This pass goes over the whole table, and the FIST is its first record, so the first request
    // shows what is resolved first within a record.
    LoadStatModels();
    ASSERT_FALSE(g_asked.empty());
    EXPECT_EQ(g_asked.front(), "model Weapon") << "the FIST's own model";
    SetStatAssetSource(nullptr);
}

// ---- Columns, conversions and the dump ---------------------------------------------------------

TEST_F(StatsLoadTest, TheColumnsOrderAndConversionsMatchTheExpectedDump)
{
    // Most values are picked so that a wrong width or factor would show in the dump. 70000 does
    // not fit 16 bits and leaves 70000 - 65536 = 4464; 65546 leaves 10 in the same way. A recovery
    // of -2 wraps to 65534.
    const std::string description = statstest::DemoTableWith("HStat.txt", R"(record
  name Probe
  maxLife 70000
  column3 -3
  column4 4
  column5 5
  column6 6
  viewAngle 100
  sightRange 12.5
  column9 65545
  verticalViewAngle 45
  hearing 80
  column16 16
  aimError 2.5
  aimErrorTime 1.25
  notTargetable 7
  stamina -1
  strength 65546
  recovery -2
)") + statstest::DemoTableWith("VStat.txt", R"(record
  name ProbeBase
  propulsion PropTracks
  maxLife 65537
  column10 3
  pitchLimits0[0] -20
  pitchLimits0[1] 70000
  cameraOffset[0] 0.5
  cameraTarget[2] -1.25
  column27 27
  column28 28
  column29 29
  column30 30
)");
    const statsdump::LoadResult result = Load(description);
    ASSERT_EQ(result.failedTable, "");
    const std::string humans = statsdump::Dump("HStat.txt");
    // Cuts the dump from the added record to its end, which works because Probe is the last record
    // in the table. A sight range of 12.5 is stored times 100 as 1250, an error time of 1.25 times
    // 1000 as 1250, and a flag of 7 as 1. The stamina of -1 is read as the unsigned 4294967295 and
    // then multiplied by 100, giving 4.29497e+11. Column 6 comes before column 5, in the dump's
    // own order.
    EXPECT_EQ(humans.substr(humans.find("] Probe")), R"(] Probe
  maxLife 4464
  column3 -3
  column4 4
  column6 6
  column5 5
  viewAngle 100
  sightRange 1250
  column9 9
  column10 0
  column11 0
  column12 0
  column13 0
  verticalViewAngle 45
  hearing 80
  column16 16
  aimError 2.5
  aimErrorTime 1250
  notTargetable 1
  stamina 4.29497e+11
  strength 10
  recovery 65534
)");
    const std::string vehicles = statsdump::Dump("VStat.txt");
    const std::string probe = vehicles.substr(vehicles.find("] ProbeBase"));
    // Values the description does not give come from the table's defaults. A maxLife of 65537
    // wraps to 1, and the pitch limit of 70000 to 4464, while -20 keeps its sign. Camera values
    // are stored times 100, so 0.5 becomes 50 and -1.25 becomes -125. Column 10 is a flag and
    // turns 3 into 1. Column 29 stands before column 28.
    EXPECT_EQ(probe, R"(] ProbeBase
  maxLife 1
  frontArmour 10
  sideArmour 5
  rearArmour 2
  yawArc0 360
  sightRange 5000
  yawArc1 360
  column9 0
  column10 1
  column11 0
  crewSize 2
  propulsion PropTracks
  column14 0
  maxSpeed 20
  column16 0
  pitchLimits0 -20 4464
  pitchLimits1 10 -45
  cameraOffset 50 300 -800
  cameraTarget 0 100 -125
  column27 27
  column29 29
  column28 28
  column30 30
)");
}

// Checks the stored fields one by one, where a swapped factor or a field of the wrong width would
// give a different number.
TEST_F(StatsLoadTest, AWeaponRowsConversionsMatchTheExpectedDump)
{
    const std::string description = statstest::Defaults("Weaps.txt") + R"(record
  name FIST
  weaponClass FIST
record
  name Probe
  weaponClass SNIPER RIFLE
  holdNode bip01 r Hand connector
  interfaceImage IMAGE_INV_MAUSERKARABINER98K
  column8 5
  fireInterval 0.57
  column12 1.5
  reloadTime 2.25
  explosionRadius 1.5
  column19 0.001
  column21 2
  projectileSpeed 9.5
  column24 -1
  muzzleSize 150
  muzzle2Size 65535
  fieldOfView 300
  minFOV 20
  recoilDirection 65535
  noiseRadius 0.5
  attackRange 12
  searchlight 257
  trailWidth 0.02
  aimBlendAnim AimBlend
  proneUseAnim ProneUse
  soundBank Sniper
  impactTexture Holes
  projectileModel Shell
  ejectModel Casing
)";
    const statsdump::LoadResult result = LoadOnly(description);
    ASSERT_EQ(result.failedTable, "");
    const WeaponStat* w = FindWeaponStat("Probe");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->interfaceImage, 59);
    EXPECT_EQ(w->itemFlag, 1);
    // Times are stored times 1000, so 0.57 becomes 570, and 0.001 in column 19 becomes exactly 1.
    EXPECT_EQ(w->fireInterval, 570.0f);
    EXPECT_EQ(w->column12, 1500.0f);
    EXPECT_EQ(w->reloadTime, 2250.0f);
    // Distances and speeds are stored times 100: 1.5 becomes 150 and 9.5 becomes 950. A -1 in
    // column 24 gets no special treatment and becomes -100.
    EXPECT_EQ(w->explosionRadius, 150.0f);
    EXPECT_EQ(w->column19, 1.0f);
    EXPECT_EQ(w->column21, 200.0f);
    EXPECT_EQ(w->projectileSpeed, 950.0f);
    EXPECT_EQ(w->column24, -100.0f);
    // The muzzle sizes go the other way and are divided by 100: 150 becomes 1.5, and 65535 becomes
    // 655.35.
    EXPECT_EQ(w->muzzleSize, 1.5f);
    EXPECT_EQ(w->muzzle2Size, 655.35f);
    // 300 - 256 = 44. The limit of 60 is thus applied to the value after it has been cut; applied
    // to 300 it would have left 60 here.
    EXPECT_EQ(w->fieldOfView, 44) << "the low 8 bits of 300";
    EXPECT_EQ(w->minFOV, 20);
    EXPECT_EQ(w->recoilDirection, 65535);
    EXPECT_EQ(w->noiseRadius, 50.0f);
    EXPECT_EQ(w->attackRange, 1200.0f);
    EXPECT_EQ(w->searchlight, 1) << "the low 8 bits of 257";
    EXPECT_EQ(w->trailWidth, 2.0f);
    // The suffix is added only to a name that is there. The empty slot below stays an empty string
    // and does not become ".prs", so an empty name can still be told from a missing file.
    EXPECT_STREQ(w->anims[0].name, "AimBlend.prs");
    EXPECT_STREQ(w->anims[10].name, "ProneUse.prs");
    EXPECT_STREQ(w->anims[1].name, "");
    EXPECT_STREQ(w->soundBank, "Sniper.sbk");
    EXPECT_STREQ(w->impactTextureName, "Holes");
    EXPECT_STREQ(w->projectileModel.name, "Shell");
    EXPECT_STREQ(w->ejectModel.name, "Casing");
    EXPECT_EQ(w->holdNodeHash, GetNameHash("BIP01 R HAND CONNECTOR")) << "node names are hashed upper-cased";
    EXPECT_EQ(w->secondNodeHash, 0u);
    // The weapon's name is hashed without regard to case, so "probe" gives the same hash as the
    // "Probe" in the table.
    EXPECT_EQ(w->nameHash, CalcHashNoCase("probe"));
    EXPECT_EQ(w->fireModes, FIRE_SINGLE);
}

// ---- The demo description reproduced ------------------------------------------------------------

TEST_F(StatsLoadTest, TheDemoDescriptionIsReproducedByTheLoaders)
{
    const statsdump::LoadResult result = Load("");
    ASSERT_EQ(result.failedTable, "");
    EXPECT_TRUE(result.reports.empty());
    const std::string dump = statsdump::Dump("");
    // Every record of every described table is in the dump under its name, in file order, and
    // every text column the game keeps as written reads back unchanged.
    for (const statsdesc::Table& table : statstest::Demo().tables) {
        const std::string file = table.spec->file;
        // The rows of these four tables do not make named records of their own: they fill the
        // items and skills of units and the experience levels, so there is no record head to look
        // for.
        if (file == "UnitWpns.txt" || file == "VehWpns.txt" || file == "HSkills.txt" || file == "ExMods.txt") continue;
        // Finding the table's heading with the number of described records shows that no row was
        // lost, and gives the place where the search for its records starts.
        size_t at = dump.find(file + " " + std::to_string(table.records.size()) + " records\n");
        ASSERT_NE(at, std::string::npos) << file;
        for (size_t i = 0; i < table.records.size(); ++i) {
            std::string key;
            const char* keyColumn = file == "Uniform.txt" ? "UniformTypeName" : file == "Faces.txt" ? "faceName"
                                  : file == "fNames.txt" || file == "sNames.txt"                    ? "text"
                                                                                                    : "name";
            // The interface numbers have no key column, so for them only the count in the heading
            // is checked.
            if (file == "intIDs.txt") continue;
            ASSERT_TRUE(statsdesc::Value(table, table.records[i], keyColumn, &key));
            const std::string head = "[" + std::to_string(i) + "] " + key;
            // The search starts from the record found before, not from the top, so a record out of
            // file order would not be found.
            at = dump.find(head, at);
            ASSERT_NE(at, std::string::npos) << file << " " << head;
            // A record runs up to the next line that starts with a bracket, or to the end of the
            // dump when no other record follows.
            const size_t end = dump.find("\n[", at + 1);
            const std::string record = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
            for (const char* column : {"modelName", "altModelName", "MeshName", "TextureName", "HatName",
                                       "bodyName", "soundBank", "projectileModel", "muzzleFlashModel", "ejectModel"}) {
                std::string value;
                // The list of columns covers every table, so a column that this table does not
                // have is passed over.
                if (!statsdesc::Value(table, table.records[i], column, &value)) continue;
                // A -1 in these columns reads back as empty text. A bank name gets .sbk for
                // weapons and doors only; in other tables it is kept as written.
                std::string expected = value == "-1" ? "" : value;
                if (!expected.empty() && std::string(column) == "soundBank" &&
                    (file == "Weaps.txt" || file == "Doors.txt"))
                    expected += ".sbk";
                EXPECT_NE(record.find(std::string("  ") + column + " \"" + expected + "\""), std::string::npos)
                    << file << " " << key << " " << column;
            }
        }
    }
    // The numbers of a few records through their conversions.
    const WeaponStat* rifle = FindWeaponStat("Rifle");
    EXPECT_EQ(rifle->fireInterval, 800.0f);
    EXPECT_EQ(rifle->reloadTime, 2000.0f);
    EXPECT_EQ(rifle->projectileSpeed, 30000.0f);
    EXPECT_EQ(rifle->roundsPerMagazine, 5);
    EXPECT_EQ(FindWeaponStat("GER_VWPN_AA_CANNON")->numBullets, 4);
    EXPECT_EQ(FindWeaponStat("GER_VWPN_AA_CANNON")->surfaceToAir, 3);
    EXPECT_EQ(FindWeaponStat("SearchlightLamp")->searchlight, 1);
    EXPECT_EQ(FindWeaponStat("C4")->fuseTime, 5000);
    // C4 has no FIRE_SINGLE, so code cannot take it for granted that every weapon has that flag.
    EXPECT_EQ(FindWeaponStat("C4")->fireModes, FIRE_TIMED | FIRE_TIMED_SECOND | FIRE_MODE_128);
    EXPECT_EQ(FindWeaponStat("RifleGrenade")->fireModes, FIRE_SINGLE | FIRE_LAUNCHER);
    // While reading the rows the loader remembers these three weapons by their class. They must be
    // the very records in the table, not copies.
    EXPECT_EQ(g_grenadeRifleStat, FindWeaponStat("RifleGrenade"));
    EXPECT_EQ(g_grenadeLauncherStat, FindWeaponStat("GrenadeLauncher"));
    EXPECT_EQ(g_fistStat, FindWeaponStat("FIST"));
    EXPECT_EQ(FindItemStat("Binoculars")->roundsPerPack, 50);
    EXPECT_EQ(FindItemStat("MediKit")->useTime, 3000.0f);
    EXPECT_EQ(FindBaseHumanStat("SoldierBase")->sightRange, 3000.0f);
    EXPECT_EQ(FindBaseHumanStat("SoldierBase")->aimErrorTime, 2000);
    EXPECT_EQ(FindBaseHumanStat("SoldierBase")->stamina, 10000.0f);
    EXPECT_EQ(FindAnimalStat("GuardDog")->hearing, 1.5f);
    EXPECT_FLOAT_EQ(FindDoorStat("DoorB")->pivotOffset[0], -60.0f);
    EXPECT_EQ(FindVehicleStat("DemoCar")->column25, 0);
    EXPECT_EQ(FindVehicleStat("DemoCar")->seatNodeHashes[0], GetNameHash("CONNECTOR_SEAT0"));
    // A seat without a connector node has the hash 0, which stands for no node, as it does for an
    // item's hold node.
    EXPECT_EQ(FindVehicleStat("DemoCar")->seatNodeHashes[2], 0u);
    EXPECT_EQ(g_experienceTable[9][0], 3000.0f);
    EXPECT_EQ(g_experienceTable[9][1], 0.8f);
    EXPECT_EQ(g_interfaceIDs.count, 3);
    EXPECT_EQ(g_interfaceIDs.records[2], 47);
    // The demo data has to hold a propulsion record for each of the kinds 0 to 17, in any order.
    for (int32_t kind = 0; kind < 18; ++kind) {
        bool found = false;
        for (const PropulsionStat& p : g_propulsionStats) found = found || p.kind == kind;
        EXPECT_TRUE(found) << "propulsion kind " << kind;
    }
}

TEST_F(StatsLoadTest, TheDemoDataWarnsOfNothing)
{
    // The built data folder, as `owstats check` reads it in the build.
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(data + "/Weaps.txt")) GTEST_SKIP() << "the demo data is not built";
    // Loads the folder directly, not through Load, so that the demo data is read without a test's
    // tables over it.
    const statsdump::LoadResult result = statsdump::LoadFolder(data);
    EXPECT_EQ(result.failedTable, "");
    EXPECT_TRUE(result.reports.empty());
    EXPECT_TRUE(statsdump::Warnings(data).empty());
    EXPECT_EQ(result.counts.front(), "Uniform.txt 5");

    // An experience level without a row and a model no file provides are warned of.
    statsShutDown();
    // The built data is still loaded at this point and has to go before the second folder is read.
    const std::string folder = root_ + "/stats";
    // The second part names the experience table without any records, which replaces the demo's
    // rows with none. The cadet's level is therefore sure to have no row.
    statstest::WriteFolder(folder, DemoTableWith("Units.txt", "record\n  name Cadet\n  modelName Figurine\n"
                                                              "  characterType SOLDIER\n  experienceLevel Skill Two\n"
                                                              "  soundBank C\n  unitAIType Guard\n") +
                                       "table ExMods.txt\n");
    statsdump::LoadFolder(folder);
    // With an empty experience table other humans' levels may be warned of too, so the loop looks
    // for the two expected warnings and does not count them. The first is matched by its beginning
    // only, the second as a whole.
    bool levelWarned = false, modelWarned = false;
    for (const std::string& warning : statsdump::Warnings(folder)) {
        levelWarned = levelWarned || warning.find("human Cadet: experience level Skill Two has no ExMods.txt row") == 0;
        modelWarned = modelWarned || warning == "Cadet: no data file provides the model Figurine";
    }
    EXPECT_TRUE(levelWarned);
    EXPECT_TRUE(modelWarned);
}

// Runs the built tool as a separate process, so what is checked is its printed text and its exit
// status.
TEST_F(StatsLoadTest, OwstatsBuildsDumpsAndChecksTheDemoTables)
{
    const std::string owstats = plat::ProgramDirectory() + "/owstats";
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(owstats) || !std::filesystem::exists(data + "/Models")) {
        GTEST_SKIP() << "owstats or the demo data is not built";
    }
    int status = -1;
    // The check the build runs: the counts, and neither a report nor a warning.
    const std::string check = ostest::RunCommand(owstats + " check " + data + " 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("Weaps.txt 19\n"), std::string::npos) << check;
    EXPECT_NE(check.find("Switches.txt 1\n"), std::string::npos) << check;
    EXPECT_EQ(check.find("warning"), std::string::npos) << check;
    EXPECT_EQ(check.find("report"), std::string::npos) << check;

    // Built again from the description, then dumped: the game reads the records as described.
    const std::string folder = root_ + "/built";
    ostest::RunCommand(owstats + " build " + statstest::DemoDescriptionPath() + " -o " + folder + " 2>&1", status);
    // An ASSERT, because the dump below has nothing to read if the tables were not built.
    ASSERT_EQ(status, 0);
    const std::string dump = ostest::RunCommand(owstats + " dump " + folder + " Weaps.txt 2>&1", status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find("[16] GER_VWPN_AA_CANNON\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  numBullets 4\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("remembered FIST FIST, GRENADE LAUNCHER GrenadeLauncher, GRENADE LAUNCH/RIFLE RifleGrenade"),
              std::string::npos)
        << dump;

    // A table whose loader fails is named, and the tool fails.
    statstest::WriteBytes(folder + "/Weaps.txt", "Rifle\r\n");
    // The single short row replaces the whole weapon table, so there is no FIST in it, and the
    // dump has to stop with the table's name and the loader's report.
    const std::string failed = ostest::RunCommand(owstats + " dump " + folder + " 2>&1", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(failed.find("the loader of Weaps.txt failed"), std::string::npos) << failed;
    EXPECT_NE(failed.find("report: FIST stat has not been loaded"), std::string::npos) << failed;
}

}  // namespace statsloadtest
