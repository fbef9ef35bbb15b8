// Level22 in the harness: the ride to an end region, each ending once (the fall with its own
// values), the pursuer list (never the player's bike, empty for good after the stop region), the
// jumps' slow motion and cameras, route progress as the objective's value, the second truck's
// unloading, save and load midway, and hostile blocks and events.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level22 {
#include "levels/Level22/Level22State.h"
}

namespace level22_test {

using level22::LevelState;

constexpr int32_t kPlayer = 44;

class Level22 : public CLevelHarness {
public:
    Level22() : CLevelHarness("Level22", LevelFolder()) {}
    ~Level22() {
        if (checkNeeds) ExpectNeedsListed(*this);
    }
    // Off only where the input is random ids on purpose.
    bool checkNeeds = true;
    // The player's unit (and the player) stand in these regions only.
    void Enter(std::initializer_list<int32_t> regions) {
        World().unitInRegion.clear();
        World().playerRegions.clear();
        for (const int32_t region : regions) {
            World().unitInRegion.insert({kPlayer, region});
            World().playerRegions.insert(region);
        }
    }
    void Pass(std::initializer_list<int32_t> regions, int frames = 1) {
        Enter(regions);
        Frame(frames);
        Enter({});
    }
    LevelState State() { return Block<LevelState>(); }
    std::vector<int32_t> Pursuers() {
        const LevelState s = State();
        std::vector<int32_t> out;
        for (const int32_t slot : s.pursuers) {
            if (slot != -1) out.push_back(slot);
        }
        return out;
    }
};

using Step = std::function<void(Level22&)>;
struct WalkStep {
    const char* name;
    Step run;
};

// The ride: on the bike, through the waves and set pieces in route order, to end region 47.
std::vector<WalkStep> Walkthrough() {
    return {
        {"start", [](Level22& l) {
             l.Frame(2);
             l.Event(EvVehicleBoarded::code, {kPlayer, 0});
             l.World().inVehicle.insert(kPlayer);
             l.Frame();
         }},
        {"wave 1 and route", [](Level22& l) {
             l.Pass({5, 29});
             l.Pass({30});
             l.Pass({31});
         }},
        {"wave 2 and the half-track", [](Level22& l) {
             l.Pass({6, 17, 32});
             l.Pass({33});
         }},
        {"region 8 and the strafe", [](Level22& l) {
             l.Pass({8, 34});
             l.Event(EvWaypointReached::code, {84, 33});
             l.RunFor(2500);
         }},
        {"wave 3, ambush, wave 4", [](Level22& l) {
             l.Pass({15, 35});
             l.Pass({2, 36});
             l.Pass({1, 37});
             l.Pass({19});
         }},
        {"the end", [](Level22& l) {
             l.Pass({47});
             l.RunFor(1500);
         }},
    };
}

TEST(Level22Test, RideToAnEndRegionSucceedsOnceWithTheRouteAsObjectiveValue) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    EXPECT_TRUE(level.InOrder({
        "MissionSetObjectiveValue(0, 140)",
        "SoundPlayAt(bank Level22Speech.sbk, sound 849*",
        "MissionSetObjectiveValue(0, 141)",
        "SoundPlayAt(bank Level22Speech.sbk, sound 850*",
        "SoundPlayAt(bank Level22Speech.sbk, sound 851*",
        "MissionSetObjectiveValue(0, 149)",
        "VehicleCommand(vehicle 0, 1)*",
        "SoundPlayMusic(bank Level22Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    level.EventNull(EvCompleteLevel::code);
    level.Frame(5);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    EXPECT_EQ(level.World().objectives.at(0).value, 149);
    EXPECT_EQ(level.State().routeProgress, 149);
}

// Each failure ends the mission once, whatever follows; the fall ends it with (1, 0), death and
// surrender with (1, 1).
TEST(Level22Test, EachEndingFiresOnce) {
    struct Case {
        const char* name;
        std::function<void(Level22&)> end;
        const char* ending;
    };
    const std::vector<Case> cases = {
        {"fall", [](Level22& l) { l.Pass({45}); }, "MissionEnd(1, 0)"},
        {"killed", [](Level22& l) { l.Event(EvUnitKilled::code, {kPlayer, -1}); }, "MissionEnd(1, 1)"},
        {"surrendered", [](Level22& l) { l.Event(EvUnitSurrendered::code, {kPlayer}); }, "MissionEnd(1, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level22 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        c.end(level);
        // Everything else that could end it afterwards.
        level.Event(EvUnitKilled::code, {kPlayer, -1});
        level.Event(EvUnitSurrendered::code, {kPlayer});
        level.World().dead.erase(kPlayer);
        level.World().endState = 0;  // even a game that forgot the end: word 57 holds
        level.Pass({45}, 3);
        EXPECT_EQ(level.Count("MissionEnd*"), 1) << level.Dump();
        EXPECT_EQ(level.Count(c.ending), 1);
        EXPECT_EQ(level.Count("SoundPlayMusic(bank Level22Music.sbk, sound 25, 1)*"), 1);
        EXPECT_EQ(level.State().missionEnded, 1);
    }
}

TEST(Level22Test, TheFallBlastsKillsAndEndsInThatOrder) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Pass({45});
    EXPECT_TRUE(level.InOrder({"BlastAtWaypointByUnit(waypoint 41, object 75, 4000, 0, 1)*", "UnitKill(object 44)*", "event 1 (44, -1)*",
                               "MissionEnd(1, 0)", "SoundPlayMusic(bank Level22Music.sbk, sound 25, 1)*"}))
        << level.Dump();
}

// The player's bike (id 0, and whatever vehicle the player boarded) is never listed nor switched
// off; after region 25 no wave lists anyone.
TEST(Level22Test, PursuerListNeverHoldsTheBikeAndStaysEmptyAfterTheStop) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvVehicleBoarded::code, {kPlayer, 121});  // the player took wave 1's second bike
    level.Pass({5});
    EXPECT_EQ(level.Pursuers(), (std::vector<int32_t>{2}));
    level.Pass({28});
    EXPECT_EQ(level.Count("HLODeactivate(object 121)"), 0) << level.Dump();
    EXPECT_EQ(level.Count("HLODeactivate(object 2)"), 1);
    level.Event(EvVehicleLeft::code, {kPlayer, 121});
    EXPECT_EQ(level.State().playerVehicle, 0);
    level.Pass({6});
    EXPECT_EQ(level.Pursuers(), (std::vector<int32_t>{161, 86}));
    level.Pass({25});
    EXPECT_TRUE(level.Pursuers().empty());
    level.Pass({15});
    level.Pass({1});
    level.Pass({19}, 3);
    EXPECT_TRUE(level.Pursuers().empty());
    EXPECT_EQ(level.Count("UnitAttack(unit 90, unit 44)"), 1) << "the waves still ride";
}

TEST(Level22Test, JumpCameraByRegionAndTimer9RestoresTheTimeScale) {
    const std::vector<std::pair<int32_t, int32_t>> jumps = {{61, 1}, {44, 1}, {60, 1}, {56, 2},
                                                            {55, 2}, {57, 3}, {58, 4}};
    for (const auto& [region, camera] : jumps) {
        SCOPED_TRACE(region);
        Level22 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.Pass({region});
        EXPECT_EQ(level.Count("GameSetTimeScale*"), 0) << "only while riding";
        level.World().inVehicle.insert(kPlayer);
        level.ClearLog();
        level.Enter({region});
        level.Frame(3);
        EXPECT_EQ(level.Count("GameSetTimeScale(0.5)"), 1) << level.Dump();
        EXPECT_EQ(level.Count("CameraSetActive(camera " + std::to_string(camera) + ")"), 1);
        level.Enter({});
        level.RunFor(3200);
        EXPECT_TRUE(level.InOrder({"GameSetTimeScale(0.5)", "GameSetTimeScale(1)", "CameraSetActive(camera 0)"}))
            << level.Dump();
        EXPECT_EQ(level.State().slowMotion, 0);
    }
}

// Two regions at once: the first in the table wins.
TEST(Level22Test, TheFirstJumpRegionChoosesTheCamera) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.World().inVehicle.insert(kPlayer);
    level.Frame();
    level.Pass({58, 56});
    EXPECT_EQ(level.Count("CameraSetActive(camera 2)"), 1);
    EXPECT_EQ(level.Count("CameraSetActive(camera 4)"), 0);
}

TEST(Level22Test, SecondTruckUnloadsOneByOne) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Pass({23});
    level.World().randomFloats = {2.5f, 2.0f};
    level.Event(EvWaypointReached::code, {154, 11});
    level.RunFor(10000);
    EXPECT_TRUE(level.InOrder({"HudShowHint(text 1217004086)", "VehicleSetDriving(vehicle 154, 0)*", "GruntExitVehicle(unit 54)",
                               "GruntExitVehicle(unit 53)", "RandomFloat(2, 3)*", "GruntExitVehicle(unit 157)",
                               "GruntExitVehicle(unit 156)"}))
        << level.Dump();
    EXPECT_EQ(level.State().unloadState, -1);
}

TEST(Level22Test, HalfTrackKillsWithin1000AndRestartsInRegion17) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Pass({17});
    level.World().distances[{159, kPlayer}] = 1200.0f;
    level.Frame();
    EXPECT_EQ(level.Count("UnitKill(object 44)*"), 0);
    level.Pass({1});
    EXPECT_EQ(level.State().eventFlags & level22::EF_HALFTRACK_RUNS, 0u);
    level.Pass({17});
    EXPECT_EQ(level.Count("VehicleSetValue(vehicle 159, 1)"), 2);
    level.World().distances[{159, kPlayer}] = 999.0f;
    level.Frame();
    EXPECT_EQ(level.Count("UnitKill(object 44)*"), 1);
    EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
}

TEST(Level22Test, SaveAndLoadMidwayGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    for (const size_t point : {size_t(2), size_t(4)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level22>(steps, point);
        Level22 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        ASSERT_TRUE(resumed.Restore(save));
        const HarnessSave again = resumed.Save();
        ASSERT_TRUE(resumed.Restore(again));
        EXPECT_EQ(again.block, save.block);
        EXPECT_EQ(resumed.World().objectives.size(), 1u);
        EXPECT_EQ(resumed.World().objectives.at(0).value, resumed.State().routeProgress);
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.World().endState, 2);
    }
}

// No word selects a table row: any block loads. Route progress 12 and an unload state of 7 only
// show 12 as the objective's value and unload no one; random events and frames never crash.
TEST(Level22Test, HostileBlocksAndEventsNeverCrash) {
    {
        Level22 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        state.routeProgress = 12;
        state.unloadState = 7;
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(level.Restore(save));
        level.Event(EvWaypointReached::code, {154, 11});
        level.RunFor(10000);
        EXPECT_EQ(level.World().objectives.at(0).value, 12);
        EXPECT_EQ(level.Count("GruntExitVehicle*"), 4) << "the stop restarts the unloading from 54";
    }
    std::mt19937 random(22);
    for (int round = 0; round < 30; ++round) {
        Level22 level;
        level.checkNeeds = false;
        ASSERT_TRUE(level.Start());
        level.Frame();
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        const char* end = level.LoadBlock(bytes.data());
        ASSERT_EQ(end, bytes.data() + sizeof(LevelState));
        level.EventNull(EvLevelRestored::code);
        for (int code = 0; code < kLevelEventCount; ++code) {
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code || code == EvMovieEnded::code) {
                level.EventNull(code);
            } else {
                level.Event(code, {static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                                   static_cast<int>(random() % 3), static_cast<int>(random() % 3)});
            }
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(3000);
        EXPECT_EQ(level.SaveBytes().size(), sizeof(LevelState));
        EXPECT_LE(level.Count("MissionEnd*"), 1);
    }
}

// On foot (the vehicle row answers -1) spawn point 112 is armed once and stays armed; knocked off
// the bike, the player gives up in region 39 once timer 4 has run its 20 s, and only once.
TEST(Level22Test, OnFootSpawnArmingAndTheSurrenderPrompt) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.Frame(5);
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 112, 3, 3, 0)*"), 1) << level.Dump();
    EXPECT_EQ(level.State().spawnArmed, 1);
    level.Event(EvKnockedOutOfVehicle::code, {kPlayer});
    level.Pass({39});
    EXPECT_EQ(level.Count("UnitRequestActionOrIdle*"), 0);
    level.RunFor(20500);
    level.Event(EvKnockedOutOfVehicle::code, {kPlayer});  // the timer has run: not again
    level.Pass({39}, 3);
    EXPECT_EQ(level.Count("UnitRequestActionOrIdle(unit 44, 1, 124)*"), 1) << level.Dump();
    EXPECT_EQ(level.State().gaveUp, 1);
}

// After a load, event 77 destroys the building again when it had fallen and puts the route back
// as the objective's value.
TEST(Level22Test, LoadRestoresTheBuildingAndTheObjectiveValue) {
    Level22 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Pass({29});
    level.Pass({13});
    const HarnessSave save = level.Save();
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_TRUE(level.InOrder({"MissionSetObjectiveValue(0, 140)", "event 77*", "UnitKill(object 146)*",
                               "MissionSetObjectiveValue(0, 141)"}))
        << level.Dump();
    EXPECT_EQ(level.World().objectives.at(0).value, 141);
}

}  // namespace level22_test
