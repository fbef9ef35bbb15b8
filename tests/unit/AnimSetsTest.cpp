// The animation-slot rows on files of their own: row 0 binding by name with its three reports, the
// loading bar and the kept animations of a restart; the set rows' table (every set's slots and the
// files they share) and the sets bound from files, with the standard set's default faces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <string>

#include "Core/CommandSwitch.h"
#include "Core/Hash.h"
#include "FileTestSupport.h"
#include "media/anim/AnimManager.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "player/AnimSets.h"
#include "player/AnimSlots.h"
#include "player/script/ScriptRows.h"
#include "shell/Mission.h"
#include "tools/animwriter/AnimWriter.h"
#include "tools/kanwriter/KanWriter.h"
#include "world/Environment.h"

namespace animsetstest {

// Puts managers, a mission and an environment of its own behind the globals that the script rows
// use. The slot table is global too, so it is emptied before and after each test.
class AnimSetsTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        SetCommandSwitch('q', 1);  // no ".prb" caches written beside the fixtures
        ClearAnimSlots();
        g_pAnimManager = &anims_;
        g_pTmKeyAnimManager = &keyAnims_;
        g_pMission = &mission_;
        MEM_OWNER("AnimSetsTest", "SetUp");
        // Needed because binding a slot advances the loading step, which the tests read back from
        // the environment.
        environment_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr);
        g_pEnvironment = environment_.get();
    }
    void TearDown() override {
        // The slots point at animations held by the manager in this fixture, so they are emptied
        // while that manager still exists.
        ClearAnimSlots();
        // The global is cleared before the object is destroyed, so it does not point at a dead
        // environment.
        g_pEnvironment = nullptr;
        environment_.reset();
        g_pMission = nullptr;
        g_pTmKeyAnimManager = nullptr;
        g_pAnimManager = nullptr;
        ClearCommandSwitch('q');
        FileLayerTest::TearDown();
    }

    // A one-track animation under the file name, different for each name (its frame count).
    static void WriteAnim(const std::string& fileName) {
        animwriter::Anim anim;
        animwriter::Track track;
        track.name = "BIP01";
        track.frameRate = 30;
        track.keys.resize(1 + CalcHash(fileName.c_str()) % 7);
        anim.tracks.push_back(track);
        std::ofstream(fileName) << animwriter::PrsText(anim);
    }
    // Every file the sets bind.
    static void WriteSetFiles() {
        // Several slots share one file, and the set lets each file be written once: insert reports
        // true just for a name not seen before.
        std::set<std::string> written;
        for (int32_t row = kFirstAnimSetRow; row <= kLastAnimSetRow; ++row) {
            const AnimSet* set = AnimSetOfRow(row);
            for (int32_t i = 0; i < set->count; ++i)
                if (written.insert(set->bindings[i].fileName).second) WriteAnim(set->bindings[i].fileName);
        }
    }
    // Writes the smallest key animation, one track with one key acting on the head, into the
    // folder where the loader looks for it.
    static void WriteKeyAnim(const char* name) {
        kanwriter::Anim anim;
        kanwriter::Track track;
        track.nameHash = CalcHash(name);
        track.influences = {CalcHash("BIP01 HEAD")};
        track.keys.resize(1);
        anim.tracks.push_back(track);
        std::filesystem::create_directories("Data/Characters/KeyAnims");
        filetest::WriteBytes(std::string("Data/Characters/KeyAnims/") + name + ".kan", kanwriter::KanImage(anim));
    }
    // Gives the animation bound to a named slot, or null while the slot is empty.
    static CAnim* Slot(const char* name) { return GetSlotAnim(FindAnimSlot(name)); }

    CAnimManager anims_;
    CTmKeyAnimManager keyAnims_;
    CMission mission_;
    std::unique_ptr<CEnvironment> environment_;
};

TEST_F(AnimSetsTest, RowZeroBindsBySlotNameOnceAndReportsTheRest) {
    struct Index {
        int32_t slot;
        const char* name;
    };
    // Spot checks at the start and further into the table, in both directions. A name added or
    // removed in the middle would shift the numbers behind it and show up here.
    for (const Index& i : {Index{0, "STANDING_PATROL_STANCE_WITH_PISTOL"}, Index{318, "SIT"}, Index{490, "GETINKUBELWAGEN"}}) {
        EXPECT_STREQ(AnimSlotName(i.slot), i.name);
        EXPECT_EQ(FindAnimSlot(i.name), i.slot);
    }
    WriteAnim("Sat_Down.prs");
    WriteAnim("Other.prs");
    filetest::ReportCatcher reports;
    // The loading step is compared as a difference from here, so its starting value does not
    // matter.
    const int32_t steps = environment_->GetLoadingStep();
    EXPECT_EQ(script::AnimLoadToSlot("SIT", "Sat_Down.prs"), 1);
    CAnim* sitting = Slot("SIT");
    ASSERT_NE(sitting, nullptr);
    // Binding a filled slot still answers 1, although it is reported and changes nothing: the slot
    // is usable, so the call does not count as a failure.
    EXPECT_EQ(script::AnimLoadToSlot("SIT", "Other.prs"), 1);
    EXPECT_TRUE(reports.Contains("Attempt to load anim 'SIT' twice!"));
    EXPECT_EQ(Slot("SIT"), sitting) << "the first binding stays";
    // Slot names are matched with their case, so the lower-case spelling is unknown and answers 0.
    EXPECT_EQ(script::AnimLoadToSlot("sit", "Other.prs"), 0);
    EXPECT_TRUE(reports.Contains("Anim 'sit' slot name not defined in code!"));
    const std::string longName(60, 'S');
    EXPECT_EQ(script::AnimLoadToSlot(longName.c_str(), "Other.prs"), 0) << "no slot name is longer than 51";
    // Files the manager refuses leave the slot empty: a missing one, a name without ".prs".
    for (const char* file : {"Missing.prs", "Other"}) {
        EXPECT_EQ(script::AnimLoadToSlot("STAND", file), 0) << file;
        EXPECT_TRUE(reports.Contains(std::string("Bad anim: '") + file + "'")) << file;
        EXPECT_EQ(Slot("STAND"), nullptr) << file;
    }
    // Two calls for SIT, one for sit, one with the long name and two for STAND make 6. Refused
    // calls count too, so the bar does not depend on how many files load.
    EXPECT_EQ(environment_->GetLoadingStep() - steps, 6) << "one loading-bar step for every call";

    // While a restart keeps the level's animations every call answers 1 at once, still a step.
    mission_.levelRestarted = 1;
    // Drops the reports of the first half, so the emptiness check below covers just the two calls
    // made during the restart.
    reports.lines.clear();
    EXPECT_EQ(script::AnimLoadToSlot("NO_SUCH_SLOT", "Other.prs"), 1);
    EXPECT_EQ(script::AnimLoadToSlot("STAND", "Other.prs"), 1);
    EXPECT_EQ(Slot("STAND"), nullptr);
    EXPECT_TRUE(reports.lines.empty());
    // The 6 steps from before plus one for each of the two calls.
    EXPECT_EQ(environment_->GetLoadingStep() - steps, 8);
}

// The sets as the game's data: each row binds its number of slots, every name a slot, no slot twice
// in a set, and the files the sets share; the rifle stances every level binds itself are in none.
TEST_F(AnimSetsTest, EverySetRowBindsItsSlotsToItsFiles) {
    // Indexed by row minus kFirstAnimSetRow: entry 0 is row 7 with 125 slots and entry 28 is row
    // 35 with 15. A new set or slot has to be entered here as well.
    const int32_t counts[] = {125, 2, 23, 16, 7, 2, 7, 12, 3, 12, 7, 7, 7, 7, 7, 7, 2, 3, 3, 7, 5, 10, 3, 3, 14, 2, 11, 2, 15};
    // Rows on either side of the range answer null, so a caller can ask about any row number near
    // it.
    EXPECT_EQ(AnimSetOfRow(kFirstAnimSetRow - 1), nullptr);
    EXPECT_EQ(AnimSetOfRow(kLastAnimSetRow + 1), nullptr);
    for (int32_t row = kFirstAnimSetRow; row <= kLastAnimSetRow; ++row) {
        SCOPED_TRACE(row);
        const AnimSet* set = AnimSetOfRow(row);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->row, row);
        EXPECT_EQ(set->count, counts[row - kFirstAnimSetRow]);
        std::set<std::string> names;
        for (int32_t i = 0; i < set->count; ++i) {
            EXPECT_GE(FindAnimSlot(set->bindings[i].slotName), 0) << set->bindings[i].slotName;
            // insert answers false for a repeated name. A repeat would be refused as a second
            // binding at load time and its file would not be used.
            EXPECT_TRUE(names.insert(set->bindings[i].slotName).second) << set->bindings[i].slotName;
            const std::string file = set->bindings[i].fileName;
            // The manager refuses names without this ending, so a misspelt one would leave its
            // slot empty in the game.
            EXPECT_EQ(file.substr(file.size() - 4), ".prs") << file;
        }
    }
    EXPECT_STREQ(AnimSetOfRow(7)->name, "AnimLoadStandardSet");
    EXPECT_STREQ(AnimSetOfRow(35)->name, "AnimLoadIdleSet");
    struct Bound {
        const char* slot;
        int32_t row;
        const char* file;
    };
    // Picked for the less obvious choices: several slots on one file, files named for another
    // weapon or posture, and sheep moving on the goat's files. UPRIGHT_AIM_PISTOL_STATIC is also
    // in the pistol-aim set, yet the lookup answers row 7.
    for (const Bound& b : {
             Bound{"STANDING_WALK_WITH_PISTOL", 7, "Standing_Walk_With_Pistol.prs"},
             Bound{"GUARD_PATROL_WITH_PISTOL", 7, "Standing_Walk_With_Pistol.prs"},
             Bound{"STANDING_KNOCKED_DOWN_LEFT", 7, "hunched_knocked_down_forward_with_gun.prs"},
             Bound{"MG_DEATH_RIGHT", 7, "hunched_knocked_down_forward_with_gun.prs"},
             Bound{"CLIMB_BOX", 7, "Upright_Jump_Onto_1M.prs"},
             Bound{"STANDING_TURN_180_WITH_PISTOL", 7, "upright_turn180_with_rifle.prs"},
             Bound{"CRAWLING_TURN_RIGHT_WITH_PISTOL", 7, "prone_turn_right_with_rifle.prs"},
             Bound{"UPRIGHT_AIM_PISTOL_STATIC", 7, "Upright_Aim_Pistol_Static.prs"},
             Bound{"GUARD_PATROL_WITH_LAW", 11, "upright_walk_with_rifle.prs"},
             Bound{"AIM_BLEND_SMG_SHOULDERED", 13, "upright_aim_smg_high.prs"},
             Bound{"SHEEP_RUNNING", 20, "Goat_Walking.prs"},
             Bound{"SHEEP_IDLE_2", 20, "Goat_Idle_2.prs"},
             Bound{"RAT_DIE", 22, "Rat_Idle_1.prs"},
             Bound{"RIFLE_IDLE_GUARD_SMOKING", 35, "Guard_Scratch.prs"},
             Bound{"BARTER_OK", 28, "Barter_Ok.prs"},
         }) {
        const char* file = nullptr;
        const AnimSet* set = AnimSetOfSlot(FindAnimSlot(b.slot), &file);
        ASSERT_NE(set, nullptr) << b.slot;
        EXPECT_EQ(set->row, b.row) << b.slot;
        EXPECT_STREQ(file, b.file) << b.slot;
    }
    // A set binding one of these first would keep a level's own (flashlight) files out.
    for (const char* levelOwn : {"STANDING_PATROL_STANCE_WITH_RIFLE", "GUARD_PATROL_WITH_RIFLE", "STANDING_STANCE_WITH_RIFLE",
                                 "STANDING_WALK_WITH_RIFLE"})
        EXPECT_EQ(AnimSetOfSlot(FindAnimSlot(levelOwn), nullptr), nullptr) << levelOwn;
}

TEST_F(AnimSetsTest, TheStandardSetLoadsTheDefaultFacesBindsItsSlotsAndRunsThreeSets) {
    WriteSetFiles();
    // Written in another order than they are loaded, so the indices checked below come from the
    // loading code and not from the files.
    for (const char* face : {"FaceSleepingDefault", "FaceTalkDefault", "FaceIdleDefault"}) WriteKeyAnim(face);
    filetest::ReportCatcher reports;
    const int32_t steps = environment_->GetLoadingStep();
    script::AnimLoadStandardSet();
    // The last of the three is required first, because the checks that follow read through the
    // pointers.
    ASSERT_NE(keyAnims_.GetAnim(2), nullptr);
    EXPECT_EQ(keyAnims_.GetAnim(0)->nameHash, CalcHashNoCase("FaceIdleDefault"));
    EXPECT_EQ(keyAnims_.GetAnim(1)->nameHash, CalcHashNoCase("FaceTalkDefault")) << "the speech rows' default face";
    EXPECT_EQ(keyAnims_.GetAnim(2)->nameHash, CalcHashNoCase("FaceSleepingDefault"));
    // Comes to 171. The sum holds only if the four sets have no slot in common, as a shared slot
    // would be counted once.
    EXPECT_EQ(CountFilledAnimSlots(), 125 + 23 + 16 + 7) << "its own, the rifle, rifle-stealth and smg sets";
    EXPECT_NE(Slot("STANDING_RUN_WITH_RIFLE"), nullptr);
    EXPECT_NE(Slot("KNEELING_RELOAD_RIFLE"), nullptr);
    EXPECT_NE(Slot("UPRIGHT_AIM_STEN"), nullptr);
    EXPECT_EQ(Slot("KNEELING_DISCARD_LAW"), nullptr) << "the anti-tank set is not among them";
    // Both slots name the same file, and the manager hands out the animation it already has.
    EXPECT_EQ(Slot("MG_DEATH_LEFT"), Slot("STANDING_KNOCKED_DOWN_BACK")) << "one file, one animation";
    EXPECT_NE(Slot("STANDING_WALK_WITH_PISTOL"), Slot("STANDING_RUN_WITH_PISTOL"));
    EXPECT_FALSE(reports.Contains("twice")) << "no set of the four binds a slot of another";
    EXPECT_EQ(environment_->GetLoadingStep(), steps) << "the sets bind without the loading bar";

    // The pistol-aim set's two slots are the standard set's: it changes nothing.
    CAnim* aim = Slot("UPRIGHT_AIM_PISTOL_STATIC");
    ASSERT_NE(aim, nullptr);
    script::AnimLoadPistolAimSet();
    EXPECT_EQ(Slot("UPRIGHT_AIM_PISTOL_STATIC"), aim);
    EXPECT_EQ(CountFilledAnimSlots(), 171);
    // One report for each of the two slots, and the pointer and the count show that the earlier
    // bindings stayed.
    EXPECT_EQ(reports.Count("twice!"), 2u);
}

TEST_F(AnimSetsTest, EachSetBindsItsSlotsAndAFailedFileLeavesItsSlotEmpty) {
    WriteSetFiles();
    // One file of the dog set is taken away after the rest are written, so a single binding fails
    // in the middle of a set.
    std::remove("DogBark.prs");
    filetest::ReportCatcher reports;
    // The rows the standard set does not run, each on its own.
    using Row = void (*)();
    // Pairs each row number with its script function, so a function wired to the wrong set shows
    // up as a wrong count. Row 8, the pistol-aim set, is run in the standard set's test.
    const std::pair<int32_t, Row> rows[] = {
        {11, &script::AnimLoadLawSet},        {12, &script::AnimLoadGrenadeSet},
        {14, &script::AnimLoadBikeSet},       {15, &script::AnimLoadPickpocketSet},
        {16, &script::AnimLoadDogSet},        {17, &script::AnimLoadRabbitSet},
        {18, &script::AnimLoadChickenSet},    {19, &script::AnimLoadGoatSet},
        {20, &script::AnimLoadSheepSet},      {21, &script::AnimLoadHorseSet},
        {22, &script::AnimLoadRatSet},        {23, &script::AnimLoadShowPassSet},
        {24, &script::AnimLoadPushPullSet},   {25, &script::AnimLoadWireCuttersSet},
        {26, &script::AnimLoadLadderSet},     {27, &script::AnimLoadTowerFallSet},
        {28, &script::AnimLoadBarterSet},     {29, &script::AnimLoadDistractionFightSet},
        {30, &script::AnimLoadLockpickSet},   {31, &script::AnimLoadVehicleSet},
        {32, &script::AnimLoadSleepingSet},   {33, &script::AnimLoadSittingSet},
        {34, &script::AnimLoadAAGunSet},      {35, &script::AnimLoadIdleSet},
    };
    // A running total over all rows bound so far. If two of these sets shared a slot, the second
    // would not fill a new one and the count would fall short.
    int32_t filled = 0;
    for (const auto& [row, bind] : rows) {
        SCOPED_TRACE(row);
        bind();
        // Row 16 is the dog set, one slot short because of the removed file.
        filled += AnimSetOfRow(row)->count - (row == 16 ? 1 : 0);
        EXPECT_EQ(CountFilledAnimSlots(), filled);
    }
    EXPECT_TRUE(reports.Contains("Bad anim: 'DogBark.prs'"));
    EXPECT_EQ(Slot("DOG_BARKING"), nullptr);
    EXPECT_NE(Slot("DOG_WALK"), nullptr) << "the set goes on after a failed file";
    EXPECT_EQ(Slot("SHEEP_WALKING"), Slot("GOAT_RUNNING")) << "the sheep walk and the goat runs on the goat's walk";
    // The slot holds the manager's own animation, found here again by the hash of its file name.
    EXPECT_EQ(Slot("SIT"), anims_.FindAnim(AnimNameHash("Sat_Down.prs")));
}

// While a restart keeps the level's animations no set binds anything.
TEST_F(AnimSetsTest, NoSetBindsWhileTheAnimationsAreKept) {
    WriteSetFiles();
    // Binds the 11 slots of the sitting set while binding is still allowed, which gives the later
    // count something to differ from.
    script::AnimLoadSittingSet();
    EXPECT_EQ(CountFilledAnimSlots(), 11);
    // Stands for a restart of the same level. The slots keep what they have, and the files for the
    // next two sets exist, so a changed count could come just from a set that ignores this flag.
    mission_.levelRestarted = 1;
    script::AnimLoadStandardSet();
    script::AnimLoadDogSet();
    EXPECT_EQ(CountFilledAnimSlots(), 11);
    EXPECT_EQ(keyAnims_.GetAnim(0), nullptr) << "nor are the faces loaded";
}

}  // namespace animsetstest
