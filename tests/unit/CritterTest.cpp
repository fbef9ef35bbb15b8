// Critters in a small world: groups made in a region (the default range, a region or species that
// does not exist, the seventeenth group), what alarms a chicken, braking before the destination,
// an alarmed group fleeing to its waypoint and coming back, an alarmed group with no flee
// waypoint wandering on at a run, and the dead state's animation row.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOCritter.h"
#include "tests/support/TestUnit.h"
#include "world/EnvInstance.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace crittertest {

// Builds the surroundings critters need on top of the object world: a clock moved by the tests,
// one region, one waypoint, the rule file and a critter manager of its own. The game reaches these
// through globals, so the earlier values are saved and put back.
class CritterTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked before going on with a half-built world.
        if (HasFatalFailure()) return;
        WriteBox("Critter", 10.0f, FVEC3{0, 10, 0});
        WriteBox("Chicken", 5.0f, FVEC3{0, 5, 0});
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(1000);
        // A fixed seed makes the random choices repeat from run to run.
        SeedRandomTables(5);
        savedRegions_ = g_pRegionManager;
        g_pRegionManager = &regions_;
        _REGION field;
        field.kind = REGION_BOX;
        // The box covers x from -200 to 200, z from -1700 to -1300 and heights from 50 to 150, so
        // it hangs above the floor that critters must be stood on.
        field.box.centre = FVEC3{0, 100, -1500};
        field.box.halfExtents = FVEC3{200, 50, 200};
        regions_.Add(field);
        savedWaypoints_ = g_pWaypointManager;
        g_pWaypointManager = &waypoints_;
        const char* none = "ENDWAYPTS";
        const char* cursor = none;
        // The text holds nothing but its end word, nine characters long, so the list is read as
        // empty and the waypoint added next gets index 0.
        waypoints_.Read(&cursor, none + 9, 60, 0);
        // The flee point lies 200 units past the region's edge at z -1700, so a critter has to
        // leave its region to reach it.
        waypoints_.AddWaypoint(FVEC3{0, 0, -1900}, FVEC3{});
        // The rule file is read from the source folder, as the game reads it from its data.
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        const std::string rules = std::string(source != nullptr ? source : ".") + "/data/rules/CritterStateRules.txt";
        std::ifstream in(rules);
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        // The rules are copied to where the game's file reading finds them. This must come before
        // CreateCritterManager, as the tests expect the manager to have its rules from the start.
        worldtest::WriteFile("CritterStateRules.txt", std::vector<uint8_t>(body.begin(), body.end()));
        // No frame drawn yet: a critter made now counts as in view (critters out of view rest).
        savedRenderFrame_ = CEnvInstance::s_renderFrame;
        CEnvInstance::s_renderFrame = 1;
        savedManager_ = g_pCritterManager;
        g_pCritterManager = nullptr;
        CreateCritterManager();
    }
    void TearDown() override {
        // The objects go while the critter manager, clock and regions are still there; the globals
        // are restored after that. The manager can be null when the base SetUp failed.
        if (manager_ != nullptr) manager_->PurgeHLOs();
        DeleteCritterManager();
        g_pCritterManager = savedManager_;
        CEnvInstance::s_renderFrame = savedRenderFrame_;
        g_pWaypointManager = savedWaypoints_;
        g_pRegionManager = savedRegions_;
        g_pGameClock = savedClock_;
        ObjectWorldTest::TearDown();
    }
    static CCritterGroup& Group(int32_t index) { return *g_pCritterManager->GetGroup(index); }
    // One frame moves the clock, updates the groups and then processes the active critters of each
    // species. At the default 20 ms, 50 frames make a second.
    void Step(int frames, uint32_t ms = 20) {
        for (int i = 0; i < frames; ++i) {
            clock_->AdvanceMs(ms);
            g_pCritterManager->Update();
            for (int32_t type = HLOT_CRITTER_RABBIT; type <= HLOT_CRITTER_RAT; ++type)
                for (CHLO* hlo = manager_->GetActiveList(0, type); hlo != nullptr;) {
                    // The next pointer is taken first, in case Process removes the critter from
                    // this list.
                    CHLO* next = hlo->Next;
                    hlo->Process();
                    hlo = next;
                }
        }
    }

    // A frame counts at most half a second: longer waits go in steps.
    void Wait(uint32_t ms) {
        // Moves time and nothing else, so critters do not react until the next Step. A wait of 250
        // ms goes as 100, 100 and 50.
        while (ms > 0) {
            const uint32_t step = ms < 100 ? ms : 100;
            clock_->AdvanceMs(step);
            ms -= step;
        }
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CRegionManager regions_;
    CRegionManager* savedRegions_ = nullptr;
    CWaypointManager waypoints_;
    CWaypointManager* savedWaypoints_ = nullptr;
    CCritterManager* savedManager_ = nullptr;
    uint32_t savedRenderFrame_ = 0;
};

TEST_F(CritterTest, GroupsAreMadeOnTheGroundOfTheirRegionAndTheSeventeenthIsRefused) {
    ASSERT_NE(g_pCritterManager->GetRules(), nullptr);
    // A lookup that gives the dead state shows that the rules were really read from the file, not
    // just that an object for them exists.
    EXPECT_EQ(g_pCritterManager->NextState(0, 7), kCritterDeadState);
    const int32_t first = critterscript::CritterCreateGroup(CRITTER_CHICKEN, 4, 0, -1.0f);
    ASSERT_EQ(first, 0);
    EXPECT_FLOAT_EQ(Group(first).AlarmRange, 500.0f) << "range -1 watches at 500";
    ASSERT_EQ(Group(first).Count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        CHLOCritter* critter = Group(first).Critters[i];
        ASSERT_NE(critter, nullptr);
        EXPECT_EQ(critter->Type, HLOT_CRITTER_CHICKEN);
        EXPECT_EQ(critter->GetSpecies(), CRITTER_CHICKEN);
        EXPECT_EQ(critter->Alive, 1);
        FVEC3 at;
        critter->GetPosition(&at);
        // The region starts at height 50, so a height near 0 proves the critter was set down on
        // the floor and not left where its random point was.
        EXPECT_NEAR(at.y, 0.0f, 1.0f) << "stood on the floor " << at.x << " " << at.y << " " << at.z << " dest " << critter->Destination.x << " " << critter->Destination.y << " " << critter->Destination.z;
        EXPECT_LE(std::fabs(at.z + 1500.0f), 200.0f);
    }

    filetest::ReportCatcher reports;
    struct Bad {
        int32_t species, count, region;
        const char* report;
    };
    // One argument is wrong in each case and the rest are valid, so the report has a single cause.
    // Species -1 and 6 lie just outside the range on either side.
    for (const Bad b : {Bad{6, 2, 0, "species 6"}, Bad{-1, 2, 0, "species -1"}, Bad{0, 2, 9, "no region 9"},
                        Bad{0, 0, 0, "a group of 0"}}) {
        EXPECT_EQ(critterscript::CritterCreateGroup(b.species, b.count, b.region, 200.0f), -1) << b.report;
        EXPECT_TRUE(reports.Contains(b.report)) << b.report;
    }
    // Numbering goes on at 1, which shows that the refused requests used up no group. The chickens
    // hold 0, so this fills groups 1 to 15.
    for (int32_t k = 1; k < kCritterGroups; ++k) EXPECT_EQ(critterscript::CritterCreateGroup(CRITTER_RAT, 1, 0, 200.0f), k);
    EXPECT_EQ(critterscript::CritterCreateGroup(CRITTER_RAT, 1, 0, 200.0f), -1);
    EXPECT_TRUE(reports.Contains("all 16 groups are in use"));
    // Index 16 is one past the last group, and waypoint 0 is the only one there is; both setters
    // answer 0 when they refuse.
    EXPECT_EQ(critterscript::CritterGroupSetA(16, 1), 0);
    EXPECT_EQ(critterscript::CritterGroupSetB(0, 5), 0) << "no waypoint 5";

    // A new level frees every group.
    InitialiseCritterGroups();
    EXPECT_EQ(Group(0).Count, 0u);
    EXPECT_EQ(Group(0).Critters, nullptr);
}

TEST_F(CritterTest, AChickenMindsOnlyASoldierRunningAtIt) {
    const int32_t group = critterscript::CritterCreateGroup(CRITTER_CHICKEN, 1, 0, 200.0f);
    ASSERT_EQ(group, 0);
    CHLOCritter* chicken = Group(group).Critters[0];
    FVEC3 at;
    chicken->GetPosition(&at);
    CHLOTestUnit soldier(0, 900, 100.0f);
    struct Case {
        const char* what;
        int32_t mode;
        float speed;
        float distance;
        int threatened;
    };
    // Standing uses the running mode at speed 0, so the mode alone does not alarm. The last case
    // differs from the running one just in its distance, 250 against a range of 200.
    const Case cases[] = {{"standing", 3, 0.0f, 50.0f, 0},
                          {"walking", 2, 150.0f, 50.0f, 0},
                          {"running", 3, 300.0f, 50.0f, 1},
                          {"running out of range", 3, 300.0f, 250.0f, 0}};
    for (const Case& c : cases) {
        soldier.LastPosition = FVEC3{at.x + c.distance, at.y, at.z};
        soldier.MoveMode = c.mode;
        soldier.CurrentSpeed = c.speed;
        EXPECT_EQ(chicken->IsThreatenedBy(&soldier, 200.0f), c.threatened) << c.what;
    }
    // Other critters mind anyone near.
    const int32_t rats = critterscript::CritterCreateGroup(CRITTER_RAT, 1, 0, 200.0f);
    soldier.CurrentSpeed = 0.0f;
    // The unit passed is the chicken, not the soldier: a rat is alarmed by another critter that is
    // not running. The huge range takes distance out of the question.
    EXPECT_EQ(Group(rats).Critters[0]->IsThreatenedBy(chicken, 100000.0f), 1);
}

TEST_F(CritterTest, ACritterBrakesWhenItWouldArriveBeforeItCouldStop) {
    const int32_t group = critterscript::CritterCreateGroup(CRITTER_RABBIT, 1, 0, 200.0f);
    ASSERT_EQ(group, 0);
    CHLOCritter* rabbit = Group(group).Critters[0];
    FVEC3 at;
    rabbit->GetPosition(&at);
    const FVEC3 face{0, 0, 0};
    rabbit->SetRotation(&face);
    // The next move is put 100 seconds off, so that the critter does not choose another
    // destination during the test and replace the one set below.
    rabbit->NextMoveTime = GameMilliseconds() + 100000;
    rabbit->SetState(3);
    ASSERT_FLOAT_EQ(rabbit->MaxSpeed, 800.0f);
    ASSERT_FLOAT_EQ(rabbit->Accel, 800.0f);
    struct Case {
        float distance;
        bool brakes;
    };
    // From speed 800 with a braking rate of 800, stopping takes 800 * 800 / (2 * 800) = 400 units.
    // A destination 30 away calls for braking at once, while 2000 leaves room to speed up.
    for (const Case c : {Case{30.0f, true}, Case{2000.0f, false}}) {
        rabbit->Instance->SetPosition(at, 1);
        rabbit->Destination = FVEC3{at.x, at.y, at.z + c.distance};
        rabbit->Running = 1;
        rabbit->SetState(3);
        rabbit->Speed = 800.0f;
        // Set after SetState, which gives the state's own top speed of 800. The limit of 900
        // leaves room to accelerate; at 800 the far case could not gain speed.
        rabbit->MaxSpeed = 900.0f;
        // One frame of 20 ms covers 16 units at this speed, so the near destination is not reached
        // before the check.
        clock_->AdvanceMs(20);
        rabbit->ProcessCritter();
        if (c.brakes) {
            EXPECT_LT(rabbit->Speed, 800.0f) << c.distance;
        }
        else EXPECT_GT(rabbit->Speed, 800.0f) << c.distance;
    }
}

TEST_F(CritterTest, AnAlarmedGroupFleesToItsWaypointVanishesAndComesBack) {
    const int32_t group = critterscript::CritterCreateGroup(CRITTER_SHEEP, 2, 0, 200.0f);
    ASSERT_EQ(group, 0);
    // The waypoint is given before the alarm, so the group has somewhere to flee to from its first
    // alarmed frame.
    ASSERT_EQ(critterscript::CritterGroupSetB(group, 0), 1);
    ASSERT_EQ(critterscript::CritterGroupSetA(group, 1), 1);
    CHLOCritter* sheep = Group(group).Critters[0];
    // A few hundred units at up to 500 a second: gone within a few seconds.
    Step(400);
    // The 400 frames make 8 seconds. The farthest point of the region is about 630 units from the
    // waypoint, under two seconds at 500 a second.
    EXPECT_EQ(sheep->AtFleePoint, 1);
    EXPECT_EQ(sheep->Flags & HLOF_ACTIVE, 0u) << "vanished at the flee point";
    EXPECT_EQ(sheep->Running, 1);
    // Calm again: it returns 5 to 30 s later.
    critterscript::CritterGroupSetA(group, 0);
    // Clearing the alarm is noticed in the next frame, which ends the stay at the flee point and
    // sets the time of return.
    Step(1);
    EXPECT_EQ(sheep->AtFleePoint, 0);
    const uint32_t back = sheep->NextMoveTime - GameMilliseconds();
    // The lower bound is 5000 less one 20 ms frame.
    EXPECT_GE(back, 4980u);
    EXPECT_LE(back, 30000u);
    // The clock passes the return time here, but the sheep stays hidden until a frame runs.
    Wait(back + 20);
    Step(1);
    EXPECT_NE(sheep->Flags & HLOF_ACTIVE, 0u);
}

TEST_F(CritterTest, AnAlarmedGroupWithoutAFleeWaypointWandersOnRunning) {
    const int32_t group = critterscript::CritterCreateGroup(CRITTER_GOAT, 1, 0, 200.0f);
    ASSERT_EQ(group, 0);
    critterscript::CritterGroupSetA(group, 1);
    CHLOCritter* goat = Group(group).Critters[0];
    FVEC3 start;
    goat->GetPosition(&start);
    Step(100);
    // No waypoint was set for this group, so the alarm changes its pace and does not make it
    // vanish.
    EXPECT_EQ(goat->Running, 1);
    EXPECT_EQ(goat->Flags & HLOF_ACTIVE, HLOF_ACTIVE) << "it stays";
    FVEC3 now;
    goat->GetPosition(&now);
    EXPECT_GT(Vec3Length(Vec3Sub(now, start)), 50.0f) << "it keeps moving";
    // Either state is accepted, because two seconds of wandering do not fix whether the goat is
    // under way at the last frame.
    EXPECT_EQ(goat->State == 3 || goat->State == 0, true);
}

TEST_F(CritterTest, TheDeadStatePlaysTheDyingRowAndAHitKills) {
    const int32_t group = critterscript::CritterCreateGroup(CRITTER_HORSE, 1, 0, 200.0f);
    ASSERT_EQ(group, 0);
    CHLOCritter* horse = Group(group).Critters[0];
    EXPECT_EQ(horse->RequestAction(7), 1) << "struck";
    EXPECT_EQ(horse->State, 7);
    // The strike puts the horse in state 7, and UpdateState then follows the rules on to the dead
    // state.
    horse->UpdateState();
    EXPECT_EQ(horse->State, kCritterDeadState);
    EXPECT_EQ(horse->Alive, 0);
    // Rows come in blocks of kCritterStates for each species. The row is the one for state 7, not
    // for the dead state, so the dying animation is kept.
    EXPECT_EQ(horse->AnimRow, 7 + kCritterStates * CRITTER_HORSE) << "the species' dying row";
    // Slots go by sevens for each species from 276, and dying is the last of the seven: species 0
    // would have slot 282.
    EXPECT_EQ(CritterStateTable[horse->AnimRow].AnimSlot, 276 + 7 * CRITTER_HORSE + 6);

    const int32_t rats = critterscript::CritterCreateGroup(CRITTER_RAT, 1, 0, 200.0f);
    CHLOCritter* rat = Group(rats).Critters[0];
    // A hit with no attacker given kills at once and clears the active flag, without a frame or a
    // state change in between.
    rat->Hit(nullptr, 10.0f, nullptr);
    EXPECT_EQ(rat->Alive, 0);
    EXPECT_EQ(rat->Flags & HLOF_ACTIVE, 0u);
}

}  // namespace crittertest
