// The guard dog in a small world: its seize meter and call-off, two automatic rules in one step,
// its move speeds and stat overrides, the not-targetable stat, the guard pattern's cycle, a stuck
// dog asking for a new route, a waypoint reached from afar, and its save section.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOFactory.h"
#include "objects/Stats.h"
#include "tests/support/TestUnit.h"
#include "player/LevelTable.h"
#include "shell/SaveState.h"
#include "world/WaypointManager.h"

namespace animaltest {

// Drives guard dogs through a world whose time moves only when a test moves it, so that state
// changes and timed actions can be checked to the millisecond. SetUp puts the fixture's clock and
// a rule set parsed from the source tree into the globals, and MakeDog has the manager build a dog
// from an edited definition. Most tests then call one of the dog's methods directly, with fields
// set by hand beforehand. The rule text is looked for under OSTWICK_SOURCE_DIR, or under the
// working directory when that is not set, and a file that cannot be opened reads as empty text.
std::string SourceFile(const std::string& path) {
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AnimalTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so the failure has
        // to be looked for here before its world is used.
        if (HasFatalFailure()) return;
        WriteBox("Dog", 20.0f, FVEC3{0, 20, 0});
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(1000);
        // A fixed seed makes the random draws the same in each run.
        SeedRandomTables(5);
        savedRules_ = AnimalStateRules;
        rules_.Parse(SourceFile("data/rules/AnimalStateRules.txt").c_str());
        AnimalStateRules = &rules_;
    }
    void TearDown() override {
        AnimalStateRules = savedRules_;
        // The test framework calls TearDown even after a set-up that stopped on a fatal failure,
        // so there may be no manager. The dogs are purged while the fixture's clock is still the
        // global one; the global is put back before the fixture that owns the clock is destroyed.
        if (manager_ != nullptr) manager_->PurgeHLOs();
        g_pGameClock = savedClock_;
        ObjectWorldTest::TearDown();
    }
    // The edit runs after the default fields are filled and before the dog is created, so it can
    // change any of them and the dog is still built from the result. The manager purges the dog in
    // TearDown; callers check the returned pointer for null.
    CHLOAnimal* MakeDog(const FVEC3& at, void (*edit)(_HLODEF&) = nullptr) {
        HLODefLease def;
        Fill(*def, "Dog", "Rex", "GuardDog", STAT_ANIMAL, at);
        def->Player = 1;
        if (edit != nullptr) edit(*def);
        return CHLOAnimal::AsAnimal(manager_->CreateHLO(*def));
    }
    // Time moves before each Process, so even the first frame sees a clock 20 ms later than the
    // caller did.
    void Step(CHLOAnimal* dog, int frames, uint32_t ms = 20) {
        for (int i = 0; i < frames; ++i) {
            clock_->AdvanceMs(ms);
            dog->Process();
        }
    }

    // A frame counts at most half a second: longer waits go in steps.
    void Wait(uint32_t ms) {
        // Only time passes here; no dog is processed. A wait of 1990 goes as nineteen steps of 100
        // and one of 90.
        while (ms > 0) {
            const uint32_t step = ms < 100 ? ms : 100;
            clock_->AdvanceMs(step);
            ms -= step;
        }
    }

    // Declared before the clock, which keeps working from its address: members are destroyed in
    // reverse order, so the source outlives the clock.
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CRuleSet rules_;
    CRuleSet* savedRules_ = nullptr;
};

// Ties the data file to the code: a state or an event added to one of them and not to the other
// fails here.
TEST_F(AnimalTest, TheRuleFileHoldsTheDogsStatesAndEvents) {
    EXPECT_EQ(rules_.stateCount, kAnimalStates);
    EXPECT_EQ(rules_.ruleCount, kAnimalEvents);
}

TEST_F(AnimalTest, SeizingTakesATenthOfLifeAndCallingOffGivesItBack) {
    CHLOAnimal* dog = MakeDog(FVEC3{0, 0, 0});
    ASSERT_NE(dog, nullptr);
    // The victim is a local and is gone before TearDown purges the dogs, so both dogs must have
    // let go of it by the end of the test.
    CHLOTestUnit victim(0, 900, 100.0f);
    const float most = dog->MaxLife;
    ASSERT_GT(most, 0.0f);
    dog->Seize(&victim);
    EXPECT_FLOAT_EQ(dog->Life, most * 0.1f);
    EXPECT_EQ(dog->SeizedUnit, &victim);
    EXPECT_EQ(victim.SeizedBy, dog);
    dog->CallOff(1);
    EXPECT_FLOAT_EQ(dog->Life, most);
    EXPECT_EQ(dog->SeizedUnit, nullptr);
    EXPECT_EQ(victim.SeizedBy, nullptr);
    EXPECT_EQ(dog->IsAIPaused(), 1) << "called off with the pause";

    // A victim that dies is let go at the next frame, without the pause.
    CHLOAnimal* other = MakeDog(FVEC3{300, 0, 0});
    ASSERT_NE(other, nullptr);
    other->Seize(&victim);
    // Setting the life directly tells the dog nothing; it finds the victim dead when it is next
    // processed.
    victim.Life = 0.0f;
    Step(other, 1);
    EXPECT_EQ(other->SeizedUnit, nullptr);
    EXPECT_FLOAT_EQ(other->Life, other->MaxLife);
    EXPECT_EQ(other->IsAIPaused(), 0);
}

TEST_F(AnimalTest, TwoAutomaticRulesFireInOneStep) {
    CHLOAnimal* dog = MakeDog(FVEC3{0, 0, 0});
    ASSERT_NE(dog, nullptr);
    // The rules are tried in event order, each against the state the earlier ones left: a bite
    // whose animation has finished (event 0, which clears the bite flag) lets go into the stop of
    // a run, and at speed 0 (event 1) the dog stands, in the same step.
    dog->EnterState(15);
    dog->BiteFlag = 1;
    dog->CurrentSpeed = 0.0f;
    // One call has to apply both rules. Were the second tried against the state the call began
    // with, the dog would be left in the stop of its run instead of state 1.
    dog->ApplyAutomaticRules();
    EXPECT_EQ(dog->AnimalState, 1);
    EXPECT_EQ(dog->BiteFlag, 0);
    // A stop at speed 0 stands once; it is idle at the next step, its standing done.
    dog->EnterState(4);
    dog->ApplyAutomaticRules();
    EXPECT_EQ(dog->AnimalState, 1);
    dog->ApplyAutomaticRules();
    EXPECT_EQ(dog->AnimalState, 2);
    // Death takes any state to dying.
    dog->Life = 0.0f;
    dog->ApplyAutomaticRules();
    EXPECT_EQ(dog->AnimalState, 14);
    // The number given to IsInState is a question and not a row of the state table: 4 is answered
    // with yes while AnimalState is 14.
    EXPECT_EQ(dog->IsInState(4), 1) << "a dead dog lies dead";
}

TEST_F(AnimalTest, MoveSpeedsOverridesAndTheNotTargetableStat) {
    CHLOAnimal* dog = MakeDog(FVEC3{0, 0, 0});
    ASSERT_NE(dog, nullptr);
    struct Case {
        int32_t mode;
        float speed;
    };
    // Modes 2 and 3 have speeds of their own, while modes 1 and 4 share 350.
    for (const Case c : {Case{2, 130.0f}, Case{3, 525.0f}, Case{1, 350.0f}, Case{4, 350.0f}}) {
        dog->MoveMode = c.mode;
        EXPECT_FLOAT_EQ(dog->GetMoveSpeed(), c.speed) << c.mode;
    }
    const AnimalStat* stat = FindAnimalStat("GuardDog");
    ASSERT_NE(stat, nullptr);
    EXPECT_FLOAT_EQ(dog->FieldOfView, stat->viewAngle) << "-1000 takes the stat's value";
    // Slot 1 overrides the field of view and slot 4 the hearing, given in hundredths, so 50
    // becomes 0.5. An override of 0 must not be taken for one that was left unset.
    CHLOAnimal* zero = MakeDog(FVEC3{300, 0, 0}, [](_HLODEF& def) {
        def.SetStatOverride(1, 0.0f);
        def.SetStatOverride(4, 50.0f);
    });
    ASSERT_NE(zero, nullptr);
    EXPECT_FLOAT_EQ(zero->FieldOfView, 0.0f) << "0 is a value";
    EXPECT_FLOAT_EQ(zero->HearingFactor, 0.5f);

    EXPECT_EQ(dog->GetStatClass(), 0);
    EXPECT_EQ(dog->IsInState(7), 0);
    EXPECT_EQ(dog->UnitStateFlags & UNITF_NOTTARGETABLE, 0u);
    // A changed copy leaves the stat that the other dogs use as it is. It is declared before the
    // dog built from it and so outlives that dog.
    AnimalStat hidden = *stat;
    hidden.notTargetable = 1;
    HLODefLease def;
    Fill(*def, "Dog", "Ghost", "GuardDog", STAT_ANIMAL, FVEC3{600, 0, 0});
    // This dog is constructed directly and not through the manager as in MakeDog, so that it can
    // be given the changed stat; its type is set by hand.
    def->Type = HLOT_ANIMAL;
    CHLOAnimal ghost(*def, &hidden);
    EXPECT_EQ(ghost.GetStatClass(), 1);
    EXPECT_EQ(ghost.IsInState(7), 1);
    EXPECT_EQ(ghost.IsInState(6), 0);
    EXPECT_NE(ghost.UnitStateFlags & UNITF_NOTTARGETABLE, 0u);
    // Switched off here because it is a local, destroyed at the end of the test and not by the
    // manager's purge.
    ghost.Activate(0);
}

TEST_F(AnimalTest, GuardModeThreeVisitsItsFourHeadingsForTheirDwellTimes) {
    CHLOAnimal* dog = MakeDog(FVEC3{0, 0, 0}, [](_HLODEF& def) {
        def.KindParam(29).i = 1;
        def.KindParam(30).i = 2;
        // The first four values are headings and the last four their dwell times in seconds:
        // heading 90 is value 1 and its time is value 5, which is 2, so it is held for 2000 ms.
        // The first update already moves on from value 0, which is why 90 comes first and 0
        // fourth.
        const float headings[8] = {0, 90, 180, 270, 1, 2, 3, 4};
        for (int i = 0; i < 8; ++i) def.KindParam(HLOKP_PATHVALUES + i).f = headings[i];
    });
    ASSERT_NE(dog, nullptr);
    ASSERT_NE(dog->UnitStateFlags & UNITF_GUARDPATTERN, 0u);
    EXPECT_EQ(dog->GuardPatternMode, 3);
    // The pattern advances at each change time: headings 90, 180, 270, 0, each held for its dwell.
    const float expected[5] = {90, 180, 270, 0, 90};
    const uint32_t dwell[5] = {2000, 3000, 4000, 1000, 2000};
    for (int k = 0; k < 5; ++k) {
        // The update leaves the dog turning, and as nothing here processes it the turn would not
        // end. The test sets it back to holding for each round.
        dog->Action = HOLD_POSITION;
        dog->UpdateGuardPattern();
        EXPECT_FLOAT_EQ(dog->BaseRotation.y, expected[k]) << k;
        EXPECT_EQ(dog->Action, TURN_ON_SPOT_TO_BASE_ROTATION);
        EXPECT_EQ(dog->GuardPatternTime, GameMilliseconds() + dwell[k]) << k;
        // Stops one millisecond short of the change time to see the heading held. The single
        // millisecond added at the end of the round lands exactly on that time, where the next
        // update must already advance.
        Wait(dwell[k] - 1);
        dog->UpdateGuardPattern();
        EXPECT_FLOAT_EQ(dog->BaseRotation.y, expected[k]) << "held until its time " << k;
        clock_->AdvanceMs(1);
    }
}

TEST_F(AnimalTest, AStuckDogStandsTwoSecondsThenHoldsAndAsksForANewRoute) {
    CHLOAnimal* dog = MakeDog(FVEC3{0, 0, -500});
    ASSERT_NE(dog, nullptr);
    dog->Destination = FVEC3{0, 0, 500};
    dog->Action = STUCK_WHILST_ROUTING;
    dog->ActionTime = GameMilliseconds();
    dog->EnterState(3);
    float yaw = 0.0f;
    // 1990 ms is just inside the two seconds, and the 20 added later make 2010, just past them.
    // FollowAction is called directly, so the rest of a frame's processing has no part in the
    // result.
    Wait(1990);
    dog->FollowAction(&yaw);
    EXPECT_EQ(dog->Action, STUCK_WHILST_ROUTING);
    EXPECT_EQ(dog->AnimalState, 4) << "it stands (event 4)";
    clock_->AdvanceMs(20);
    dog->FollowAction(&yaw);
    EXPECT_NE(dog->Action, STUCK_WHILST_ROUTING) << "after 2000 ms it holds and routes again";
}

// A dog whose wait at its waypoint ends more than 150 units off it heads for it again, and the level
// hears nothing; within 150 the level hears the waypoint reached and the dog, at its last
// waypoint, holds.
std::vector<std::vector<int32_t>> g_reached;
// The level table takes a plain function, which has no place for a test's own data, so the results
// go through a global list. Code 10 carries the dog's ID and then the waypoint number; other codes
// are ignored.
int RecordReached(int code, int* block)
{
    if (code == 10) g_reached.push_back({block[0], block[1]});
    return 0;
}

TEST_F(AnimalTest, AWaypointReachedFromAfarIsRoutedToAgain) {
    CWaypointManager* saved = g_pWaypointManager;
    CWaypointManager waypoints;
    g_pWaypointManager = &waypoints;
    const char* none = "ENDWAYPTS";
    const char* cursor = none;
    // The text is just the nine-character end marker, so the manager reads a list without
    // waypoints. The one added next is therefore both waypoint 0 and the last.
    waypoints.Read(&cursor, none + 9, 60, 0);
    ASSERT_EQ(waypoints.AddWaypoint(FVEC3{0, 0, 1000}, FVEC3{0, 0, 1}), 0);
    LevelFuncs table{};
    table.LevelOnEvent = &RecordReached;
    g_pLevelTable = &table;
    struct Case {
        float z;
        bool rerouted;
    };
    // With the waypoint at z 1000, a dog at 0 is 1000 units off and beyond the 150 limit, while
    // one at 900 is 100 off and within it.
    for (const Case c : {Case{0, true}, Case{900, false}}) {
        g_reached.clear();
        CHLOAnimal* dog = MakeDog(FVEC3{0, 0, c.z});
        ASSERT_NE(dog, nullptr);
        dog->Action = FOLLOW_WAYPOINTS;
        dog->Waypoint = 0;
        dog->WaitUntil = GameMilliseconds() + 1000;
        dog->WaypointRoutePending = 1;
        float yaw = 0.0f;
        dog->FollowAction(&yaw);
        EXPECT_EQ(dog->WaypointRoutePending, 0);
        if (c.rerouted) {
            EXPECT_TRUE(g_reached.empty()) << "not reached from 1000 away";
            EXPECT_EQ(dog->Action, FOLLOW_WAYPOINTS);
            EXPECT_EQ(dog->Waypoint, 0) << "still heading for it";
        } else {
            EXPECT_EQ(g_reached, (std::vector<std::vector<int32_t>>{{dog->ID, 0}}));
            EXPECT_EQ(dog->Action, HOLD_POSITION) << "the last waypoint reached: it holds";
            EXPECT_EQ(dog->Waypoint, -1);
        }
        dog->Activate(0);
    }
    // Both globals point at locals of this test, so they are put back before those go out of scope
    // and before the dogs are purged.
    g_pLevelTable = nullptr;
    g_pWaypointManager = saved;
}

TEST_F(AnimalTest, TheDogsSaveSectionRestoresItsStateAndItsHold) {
    CHLOAnimal* dog = MakeDog(FVEC3{0, 0, 0});
    ASSERT_NE(dog, nullptr);
    CHLOTestUnit victim(0, 900, 100.0f);
    dog->ID = 25;
    dog->EnterState(15);
    dog->GuardHeadingIndex = 2;
    dog->GuardPatternTime = 12345;
    const HLOKindEntry* kind = GetHLOKind(HLOT_ANIMAL);
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(kind->save, nullptr);
    // The kind's table counts four-byte fields: first those of the unit, then the dog's own.
    EXPECT_EQ(kind->saveFieldCount * 4, kUnitSaveSize + kAnimalSaveSize);
    // The common part of the record is not written by the kind's save function, so it is taken
    // off; the writer must end exactly at the size that is left.
    const size_t size = HLORecordSize(HLOT_ANIMAL) - kHLOCommonSize;
    std::vector<uint8_t> bytes(size);
    ByteWriter out(bytes.data(), bytes.size());
    ASSERT_TRUE(kind->save(dog, out));
    EXPECT_EQ(out.Position(), size);

    // A second dog that was never given these values shows that they come from the saved bytes.
    CHLOAnimal* fresh = MakeDog(FVEC3{500, 0, 0});
    ASSERT_NE(fresh, nullptr);
    ByteReader in(bytes.data(), bytes.size());
    kind->restore(fresh, in);
    EXPECT_EQ(fresh->AnimalState, 15);
    EXPECT_EQ(fresh->GuardHeadingIndex, 2);
    EXPECT_EQ(fresh->GuardPatternTime, 12345u);
    std::vector<uint8_t> again(size);
    ByteWriter out2(again.data(), again.size());
    ASSERT_TRUE(kind->save(fresh, out2));
    // Only the dog's own section is compared, which starts after the unit's; saving the restored
    // dog must give the same bytes again.
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + kUnitSaveSize, again.begin() + kUnitSaveSize + kAnimalSaveSize),
              std::vector<uint8_t>(bytes.begin() + kUnitSaveSize, bytes.begin() + kUnitSaveSize + kAnimalSaveSize));

    // A state row past the table reads as standing, with a report.
    filetest::ReportCatcher reports;
    // The state is the first field of the dog's section. It held 15, so changing its low byte
    // makes it 99.
    bytes[kUnitSaveSize] = 99;
    ByteReader bad(bytes.data(), bytes.size());
    kind->restore(fresh, bad);
    EXPECT_EQ(fresh->AnimalState, 2);
    EXPECT_TRUE(reports.Contains("saved state 99"));
}

}  // namespace animaltest
