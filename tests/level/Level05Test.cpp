// Level05 in the harness: the walkthrough to success, the spotters of the unrepaired half-track,
// the alarm spawn and the guards' deaths, the repair as a timed action, the failures, the
// context query for other units, the cut-scene names, and save and load along the walkthrough.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level05 {
#include "levels/Level05/Level05State.h"
}

// A namespace of its own: the level tests are compiled together.
namespace level05test {

using level05::LevelState;

const char* const kMovies[] = {"Level05_Briefing", "Train_Crash", "Level05_Goons_in_field", "Burn_Codebook"};

class Level05 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    ~Level05() { if (checkNeeds) ExpectNeedsListed(*this); }
    Level05() : CLevelHarness("Level05", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
    }
    void In(int32_t region) { World().unitInRegion.insert({60, region}); }
    int ContextQuery(int32_t unit = 60) { return Event(EvContextActionQuery::code, {unit})[EvContextActionQuery::answer]; }
    void Use() { Event(EvContextActionUsed::code, {60, 0}); }
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        ClearLog();
    }
};

using Step = std::function<void(Level05&)>;
struct WalkStep {
    const char* name;
    Step run;
};

std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](Level05& l) { l.Frame(3); }},
        {"region 23", [](Level05& l) {
             l.World().playerRegions = {23};
             l.Frame();
             l.World().playerRegions.clear();
             l.Frame();
         }},
        {"the tool", [](Level05& l) {
             l.Event(EvItemPickedUp::code, {60, 103});
             l.World().holding.insert({60, 103});
             l.Frame();
         }},
        {"repair started", [](Level05& l) {
             l.In(8);
             l.World().acceptedRequests.insert({60, 235});
             EXPECT_EQ(l.ContextQuery(), 35);
             l.Use();
             l.RunFor(2000);
         }},
        {"repair done", [](Level05& l) {
             l.RunFor(3000);
             l.World().timedAction[0] = 1;
             EXPECT_EQ(l.ContextQuery(), 35);  // still offered while the repair runs
             l.Use();
             l.World().unitInRegion.erase({60, 8});
             l.Frame();
         }},
        {"half-track driven into region 12", [](Level05& l) {
             l.Event(EvVehicleBoarded::code, {60, 41});
             l.World().unitInRegion.insert({41, 12});
             l.Frame(2);
         }},
        {"waypoint 73", [](Level05& l) {
             l.World().nearWaypoint.insert({60, 73});
             l.Frame(2);
         }},
        {"codebook", [](Level05& l) {
             l.Event(EvVehicleLeft::code, {60, 41});
             l.In(10);
             EXPECT_EQ(l.ContextQuery(), 19);
             l.Use();
             l.Frame(2);
             l.MovieEnded("Burn_Codebook");
             l.Frame(3);
         }},
    };
}

TEST(Level05Test, WalkthroughEndsInSuccessOnce) {
    Level05 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    EXPECT_TRUE(level.InOrder({
        "GruntGiveItem(unit 60, item 161) -> 1",
        "UnitToggle(vehicle 41, 0)",
        "MissionCompleteObjective(0)",
        "PlayerStartTimedAction(60, 10, bank Wrench.sbk, sound 1829, 236, 249, 5000) -> 0",
        "UnitToggle(vehicle 41, 1)",
        "MissionCompleteObjective(1)",
        "MissionCompleteObjective(2)",
        "TriggerEMovie(movie \"Burn_Codebook\", 6) -> 1",
        "event 20 Burn_Codebook",
        "MissionSetNameId(text 259809410)",
        "SoundPlayMusic(bank Level05Music.sbk, sound 23, 1)",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
}

// Saves at points of the walkthrough; the restored module asks the same of the game for the rest
// of it as the run that was never interrupted, and keeps its objectives.
TEST(Level05Test, SaveAndLoadAnywhereGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    for (const size_t point : {size_t(2), size_t(4), size_t(6)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level05>(steps, point);

        Level05 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        ASSERT_TRUE(resumed.Restore(save));
        // A second save and load keeps the block and the objectives.
        // The chicken groups' handles are the new start's; the rest of the block is the save's.
        const HarnessSave again = resumed.Save();
        LevelState first;
        LevelState second;
        std::memcpy(&first, save.block.data(), sizeof first);
        std::memcpy(&second, again.block.data(), sizeof second);
        std::memcpy(second.critterGroups, first.critterGroups, sizeof first.critterGroups);
        EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
        ASSERT_TRUE(resumed.Restore(again));
        ASSERT_EQ(resumed.World().objectives.size(), 4u);
        for (size_t key = 0; key < 4; ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, save.world.objectives[key].completed);
        }
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

TEST(Level05Test, OnlyTheFirstSpotterOfTheUnrepairedHalfTrackAttacksAndTheFailureRunsOnce) {
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvVehicleBoarded::code, {60, 41});
    // 126 is near but cannot see; 62 and 66 both could: 62 comes first in the table.
    level.World().withinRange = {{126, 41}, {62, 41}, {66, 41}};
    level.World().canSee = {{62, 60}, {66, 60}, {127, 60}};
    level.Frame();
    EXPECT_TRUE(level.Never("UnitAttackFor*")) << "no alarm, no spotting";
    level.World().detectionMonitor = 1;
    level.ClearLog();
    level.Frame(5);
    EXPECT_TRUE(level.InOrder({"UnitAttackFor(unit 62, unit 60, 21)", "UnitStartDistracted(unit 62, 110)",
                               "GruntExitVehicle(unit 60)", "CameraSetActive(camera 16)",
                               "SoundPlayMusic(bank Level05Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"}))
        << level.Dump();
    EXPECT_EQ(level.Count("UnitAttackFor*"), 1);
    EXPECT_TRUE(level.Never("UnitsWithinRange(unit 66*"));
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    // Leaving the half-track after being seen gives up.
    level.Event(EvVehicleLeft::code, {60, 41});
    EXPECT_EQ(level.Count("UnitRequestActionOrIdle(unit 60, 1, 124)*"), 1);
    level.Unload();

    // Repaired, nobody looks.
    Level05 repaired;
    repaired.StartWith([](LevelState& s) {
        s.halfTrackRepaired = 1;
        s.inHalfTrack = 1;
    });
    repaired.World().withinRange = {{62, 41}};
    repaired.World().canSee = {{62, 60}};
    repaired.World().detectionMonitor = 1;
    repaired.Frame(3);
    EXPECT_TRUE(repaired.Never("UnitAttackFor*"));
}

TEST(Level05Test, AlarmSpawnSwitchesToFourUnitsAfterTheSecondGuardDies) {
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().detectionMonitor = 1;
    level.Frame();
    EXPECT_EQ(level.Count("SpawnPointSetup(*"), 1);
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 89, 2, 3, 0)*"), 1) << level.Dump();
    level.Event(EvUnitKilled::code, {64, 60});
    level.Frame(2);
    EXPECT_EQ(level.Count("SpawnPointSetup(*"), 1);
    level.Event(EvUnitKilled::code, {66, 60});
    level.Frame();
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 89, 4, 3, 0)*"), 1) << level.Dump();
    // The third and fourth deaths only count.
    level.Event(EvUnitKilled::code, {62, 60});
    level.Event(EvUnitKilled::code, {65, 60});
    level.Frame(3);
    EXPECT_EQ(level.Count("SpawnPointSetup(*"), 2);
    EXPECT_EQ(level.State().guardDeaths, 4);
    EXPECT_EQ(level.State().flagsG & level05::FG_TWO_GUARDS_DEAD, level05::FG_TWO_GUARDS_DEAD);
    // Alarm over: the point is reset and the mechanic comes out.
    level.World().detectionMonitor = 0;
    level.ClearLog();
    level.Frame(2);
    EXPECT_TRUE(level.InOrder({"SpawnPointReset(spawn point 89, 0)*", "UnitSetDistractedMode2(unit 166)",
                               "UnitSetWalkMode(unit 166)", "UnitSetAIState(unit 166, 0)"}))
        << level.Dump();
    EXPECT_EQ(level.Count("SpawnPointReset*"), 1);
}

TEST(Level05Test, AfterRegion27TheAlarmArmsPoint47OnlyOnceThePlayerHasBeenInRegion16) {
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().detectionMonitor = 1;
    level.Frame();  // point 89 armed with 2
    level.World().playerRegions = {27};
    level.Frame();
    // Never in region 16: the armed point 89 is reset and nothing else is armed.
    EXPECT_EQ(level.Count("SpawnPointReset(spawn point 89, 0)*"), 1) << level.Dump();
    level.Frame(2);
    EXPECT_TRUE(level.Never("SpawnPointSetup(spawn point 47*"));
    level.In(16);
    level.Frame();
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 47, 2, 3, 1)*"), 1) << level.Dump();
    for (const char* line : {"CritterGroupSetA(1, 1)", "CritterGroupSetA(2, 1)", "CritterGroupSetA(3, 1)"}) {
        EXPECT_EQ(level.Count(line), 1) << line;
    }
}

TEST(Level05Test, SurrenderFailsOnlyBeforeTheCodebookIsBurnt) {
    for (const int burnt : {0, 1}) {
        SCOPED_TRACE(burnt);
        Level05 level;
        level.StartWith([burnt](LevelState& s) { s.codebookBurnt = burnt; });
        level.Event(EvUnitSurrendered::code, {60});
        level.Frame();
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), burnt ? 0 : 1) << level.Dump();
    }
}

TEST(Level05Test, CutSceneNamesAreMatchedWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"LEVEL05_BRIEFING", "UnitToggle(vehicle 41, 0)"},
        {"train_crash", "UnitPlaceAtWaypointAndForget(object 60, waypoint 144)*"},
        {"level05_goons_IN_FIELD", "UnitStartDistracted(unit 143, 99)"},
        {"burn_CODEBOOK", "MissionEnd(2, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level05 level;
        level.World().introMoviePlaying = true;
        ASSERT_TRUE(level.Start());
        level.Frame();
        EXPECT_EQ(level.State().sg_gameOrMovieStatus, 0);
        EXPECT_TRUE(level.Never("UnitToggle(vehicle 41, 0)"));  // the briefing still runs
        level.MovieEnded(c.name);
        EXPECT_EQ(level.State().sg_gameOrMovieStatus, 2);
        EXPECT_EQ(level.Count(c.expected), 1) << level.Dump();
    }
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.ClearLog();
    level.MovieEnded("Some_Other_Scene");
    EXPECT_EQ(level.Lines().size(), 1u) << level.Dump();
}

TEST(Level05Test, RepairIsATimedActionThatCanBeCancelled) {
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.In(8);
    // Without the tool in hand nothing is offered, but the tool hint shows once.
    EXPECT_EQ(level.ContextQuery(), 0);
    EXPECT_EQ(level.ContextQuery(), 0);
    EXPECT_EQ(level.Count("HudShowHint(text 1688967279)"), 1) << level.Dump();
    level.World().holding.insert({60, 103});
    level.World().acceptedRequests.insert({60, 235});
    EXPECT_EQ(level.ContextQuery(), 35);
    level.Use();
    EXPECT_TRUE(level.InOrder({"UnitRequestAction(unit 60, 235) -> 1", "GruntStepToWaypoint(unit 60, waypoint 103)",
                               "PlayerStartTimedAction(60, 10, bank Wrench.sbk, sound 1829, 236, 249, 5000) -> 0"}))
        << level.Dump();
    EXPECT_EQ(level.State().repairInProgress, 1);
    // Broken off: the repair is cleared and the stand-up action requested.
    level.ClearLog();
    level.Event(EvTimedActionCancelled::code, {60});
    EXPECT_EQ(level.State().repairInProgress, 0);
    EXPECT_EQ(level.Count("UnitRequestAction(unit 60, 237)*"), 1);
    // Again, to the end: the half-track is turned on.
    level.ContextQuery();
    level.Use();
    level.Use();  // not done yet: nothing
    EXPECT_EQ(level.State().halfTrackRepaired, 0);
    level.World().timedAction[0] = 1;
    level.ClearLog();
    level.Use();
    EXPECT_TRUE(level.InOrder({"UnitRequestAction(unit 60, 237)*", "UnitToggle(vehicle 41, 1)"})) << level.Dump();
    EXPECT_EQ(level.State().halfTrackRepaired, 1);
    EXPECT_EQ(level.State().repairInProgress, 0);
    // Boarding it: the repaired hint once, where the broken one showed every time.
    level.Event(EvVehicleBoarded::code, {60, 41});
    level.Event(EvVehicleBoarded::code, {60, 41});
    EXPECT_EQ(level.Count("HudShowHint(text 4150249926)"), 1);
}

TEST(Level05Test, DrivingIntoRegion29WhileTheTankLivesKillsPlayerAndHalfTrack) {
    for (const bool tankDead : {false, true}) {
        SCOPED_TRACE(tankDead);
        Level05 level;
        level.StartWith([](LevelState& s) { s.inHalfTrack = 1; });
        if (tankDead) level.World().dead.insert(43);
        level.World().playerRegions = {29};
        level.Frame(3);
        if (tankDead) {
            EXPECT_TRUE(level.Never("UnitKill*"));
            EXPECT_TRUE(level.Never("MissionEnd*"));
        } else {
            // The player's death reaches the level as event 1 from inside the kill.
            EXPECT_TRUE(level.InOrder({"UnitKill(object 60) -> 1", "event 1 (60, -1)",
                                       "SoundPlayMusic(bank Level05Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"}))
                << level.Dump();
            EXPECT_EQ(level.Count("UnitKill(object 41) -> 1"), 1);
            EXPECT_EQ(level.Count("MissionEnd*"), 1);
        }
    }
}

TEST(Level05Test, ContextQueryForAnotherUnitLeavesThePlayersChoiceAlone) {
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.In(10);
    EXPECT_EQ(level.ContextQuery(), 19);
    level.ClearLog();
    EXPECT_EQ(level.ContextQuery(126), 0);
    EXPECT_EQ(level.Lines().size(), 1u) << level.Dump();  // the event alone: no question asked
    level.Use();
    EXPECT_EQ(level.Count("TriggerEMovie(movie \"Burn_Codebook\", 6) -> 1"), 1) << level.Dump();
}

TEST(Level05Test, QueryAnswerTable) {
    struct Case {
        const char* name;
        int code;
        std::vector<int> words;
        int answerWord;
        int answer;
    };
    const Case cases[] = {
        {"37 another unit", 37, {126, 62, 0, 1}, 2, 0},
        {"37 the player undisguised", 37, {60, 62, 0, 0}, 2, 1},
        {"37 the player disguised", 37, {60, 62, 0, 1}, 2, 10},
        {"38 the commander sees the player", 38, {60, 75, 0, 0}, 2, 1},
        {"38 another seer", 38, {60, 62, 0, 0}, 2, 0},
        {"45 item 31", 45, {60, 31}, 2, 0},
        {"45 item 133", 45, {60, 133}, 2, 0},
        {"45 item 103", 45, {60, 103}, 2, 1},
        {"59 the player", 59, {60, 124}, 2, 1},
        {"59 another unit", 59, {62, 124}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level05 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        const std::vector<int> block = level.Event(c.code, c.words);
        EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer);
    }
    // The half-track counts as seen only with the player driving it; the mechanic reacts only to
    // the disguised player.
    Level05 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    EXPECT_EQ(level.Event(38, {41, 62, 0, 0})[2], 0);
    level.World().vehicleDrivers[41] = 60;
    EXPECT_EQ(level.Event(38, {41, 62, 0, 0})[2], 1);
    level.Event(37, {60, 166, 0, 0});
    EXPECT_TRUE(level.Never("UnitSetTarget*"));
    level.Event(37, {60, 166, 0, 1});
    EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 166, waypoint -1)", "UnitSetAIState(unit 166, 2)",
                               "UnitSetTarget(unit 166, unit 60)"}))
        << level.Dump();
}

// A saved block's fired-flag index and chicken-group handles are never used: the start's own stand.
TEST(Level05Test, GarbageFiredIndexAndCritterHandlesInASaveAreIgnored) {
    Level05 level;
    level.StartWith([](LevelState& s) {
        s.timer0FiredIndex = 0x7FFFFFF0;
        s.critterGroups[0] = -5;
        s.critterGroups[1] = 999999;
        s.critterGroups[2] = 0;
        s.crittersOn = 1;
    });
    const LevelState state = level.State();
    EXPECT_EQ(state.timer0FiredIndex, 0);
    level.Frame();  // outside region 16: the groups this start made are stopped
    // The restored start made groups 4 to 6.
    for (const char* line : {"CritterGroupSetA(4, 0)", "CritterGroupSetA(5, 0)", "CritterGroupSetA(6, 0)"}) {
        EXPECT_EQ(level.Count(line), 1) << line << level.Dump();
    }
    EXPECT_TRUE(level.Never("CritterGroupSetA(-5*"));
    EXPECT_TRUE(level.Never("CritterGroupSetA(999999*"));
    // The blast timer still fires into its own flag.
    level.World().unitInRegion.insert({60, 2});
    level.RunFor(1500);
    EXPECT_EQ(level.Count("BlastAtWaypointByUnit(waypoint 30, object 60, 500, 0, 0)*"), 1) << level.Dump();
    EXPECT_EQ(level.State().timer0Fired, 1);
}

}  // namespace level05test
