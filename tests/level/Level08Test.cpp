// Level08 in the harness: the walkthroughs to success in the truck and on foot, the depot
// officer's sighting rules, the supply truck, the papers' timer, the ending cut-scene, region 29,
// the animation bindings, the end check during a cut-scene, and save and load along the way.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level08 {
#include "levels/Level08/Level08State.h"
}

// A namespace of its own: the level tests are compiled together.
namespace level08test {

using level08::LevelState;

// Each helper works on the fake world or sends an event straight to the level. Setting World()
// alone sends no event, so a step that needs both, such as boarding the truck, has to do both.
// Event() hands back the event's values, and the tests read the level's answer by its index there.
class Level08 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // The flag is read only on destruction, so a test may clear it at any point in the object's
    // life.
    ~Level08() { if (checkNeeds) ExpectNeedsListed(*this); }
    Level08() : CLevelHarness("Level08", LevelFolder()) { World().movies = {"ENDLEVEL_TRUCK"}; }
    // Replaces the whole set, so entering region 0 after 14 also leaves 14. Tests that need the
    // player in several regions at once assign playerRegions themselves.
    void Enter(int32_t region) { World().playerRegions = {region}; }
    void Leave() { World().playerRegions.clear(); }
    void PickUp(int32_t item) { Event(EvItemPickedUp::code, {184, item}); }
    // The payload puts the unit seen before the one who sees. The level's answer is read back from
    // the same event.
    int Sighting(int32_t seen, int32_t seer, int32_t flag = 0) {
        return Event(EvSighting::code, {seen, seer, 0, flag})[EvSighting::answer];
    }
    // Returns a copy: writing to it changes nothing in the level. StartWith is the way to change
    // the state.
    LevelState State() { return Block<LevelState>(); }
    bool Named(int32_t flag) { return State().named[flag] != 0; }
    // Puts the level into a chosen state by way of a save: run one frame, save, edit the saved
    // block, load it again. The log is cleared last, so counts in the calling test start after the
    // load. Callers set up World() after this call, not before.
    void StartWith(const std::function<void(LevelState&)>& edit) {
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The block is raw bytes, so it is copied into a real LevelState for editing and copied
        // back below. This relies on the block holding the LevelState at its start and on the type
        // being plain data.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        ClearLog();
    }
};

using Step = std::function<void(Level08&)>;
// The name is more than a trace label: the checkpoint test compares it to find where to stop, so
// renaming a step can change what that test runs.
struct WalkStep {
    const char* name;
    Step run;
};

// Five shared steps, then two for the chosen way out, seven in all. The save test picks its points
// by index (2, 4 and 6), so adding or moving a step shifts where it saves.
std::vector<WalkStep> Walkthrough(bool inTruck) {
    std::vector<WalkStep> steps = {
        {"arrival", [](Level08& l) { l.Frame(3); }},
        {"item 207", [](Level08& l) {
             // Has to come before the next step: without item 207, region 16 does not bring the
             // supply truck.
             l.PickUp(207);
             l.Frame();
         }},
        {"the supply truck", [](Level08& l) {
             l.Enter(16);
             l.Frame();
             // The player must be gone before waypoint 111 is reported. Were he still in region
             // 16, the truck would be sent out a second time.
             l.Leave();
             l.Event(EvWaypointReached::code, {221, 103});
             l.Event(EvWaypointReached::code, {221, 111});
             l.Frame();
         }},
        {"the depot", [](Level08& l) {
             l.Enter(4);
             l.Frame(2);
             l.Leave();
         }},
        {"keys and papers", [](Level08& l) {
             l.PickUp(137);
             l.PickUp(210);
             // Item 210 starts timer 0 at one second; 1500 ms lets it run out before the next step
             // begins.
             l.RunFor(1500);
         }},
    };
    if (inTruck) {
        steps.push_back({"the truck through the check", [](Level08& l) {
                             l.Event(EvVehicleBoarded::code, {184, 198});
                             // The boarding event and the world's record of who sits in a vehicle
                             // are separate, and the test supplies both.
                             l.World().inVehicle.insert(184);
                             l.World().active.insert(188);
                             l.Enter(14);
                             l.Frame();
                             // The test hands in the verdict itself, 1 for accepted; the refusal
                             // in the checkpoint test is the same event with 0.
                             l.Event(EvIdCheckJudged::code, {184, 188, 1});
                             l.RunFor(4500);
                         }});
        steps.push_back({"out of region 1", [](Level08& l) {
                             l.Enter(1);
                             l.Frame(3);
                             // The test reports the end of the cut-scene itself; the success music
                             // and MissionEnd are expected only after this event.
                             l.MovieEnded("ENDLEVEL_TRUCK");
                             l.Frame(3);
                         }});
    } else {
        steps.push_back({"the check on foot", [](Level08& l) {
                             l.Event(EvIdCheckJudged::code, {184, 188, 1});
                             l.RunFor(4500);
                         }});
        steps.push_back({"out of region 1 on foot", [](Level08& l) {
                             // No end of a movie is reported here: on foot the mission must end
                             // within these frames, without a cut-scene.
                             l.Enter(1);
                             l.Frame(3);
                         }});
    }
    return steps;
}

// Plays both ways out from a fresh level. The objectives must complete in the same order in both;
// only the ending differs.
TEST(Level08Test, WalkthroughsEndInSuccessOnce) {
    for (const bool inTruck : {true, false}) {
        SCOPED_TRACE(inTruck ? "in the truck" : "on foot");
        Level08 level;
        ASSERT_TRUE(level.Start());
        for (const WalkStep& step : Walkthrough(inTruck)) {
            SCOPED_TRACE(step.name);
            step.run(level);
        }
        EXPECT_TRUE(level.InOrder({"MissionCompleteObjective(0)", "UnitSetWaypoint(unit 221, waypoint 89)",
                                   "MissionCompleteObjective(1)", "MissionCompleteObjective(2)",
                                   "MissionCompleteObjective(3)", "MissionSetObjectiveValue(4, 128)",
                                   "MissionCompleteObjective(4)"}))
            << level.Dump();
        if (inTruck) {
            EXPECT_TRUE(level.InOrder({"TriggerEMovie(movie \"ENDLEVEL_TRUCK\", 6) -> 1", "event 20 ENDLEVEL_TRUCK",
                                       "SoundPlayMusic(bank Level08Music.sbk, sound 23, 1)", "MissionEnd(2, 0)"}))
                << level.Dump();
        } else {
            EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 184, waypoint 110)",
                                       "SoundPlayMusic(bank Level08Music.sbk, sound 23, 1)", "MissionEnd(2, 0)"}))
                << level.Dump();
            EXPECT_TRUE(level.Never("TriggerEMovie*"));
        }
        // The ordered check does not rule out a second MissionEnd, so the count is tested apart
        // from it. End state 2 is success; the failure tests expect MissionEnd(1, 1) instead.
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
        EXPECT_EQ(level.World().endState, 2);
        level.Unload();
    }
}

TEST(Level08Test, SaveAndLoadAnywhereGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough(true);
    // The save falls before the step with this index. Point 2 saves after the arrival and item
    // 207, point 4 after the depot, and point 6 with the check passed and only region 1 left.
    for (const size_t point : {size_t(2), size_t(4), size_t(6)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level08>(steps, point);

        Level08 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        ASSERT_TRUE(resumed.Restore(save));
        // Saving again straight after the load must give the same bytes, which shows the load
        // neither loses nor alters state. The run then goes on from this second save, so it has
        // been through two loads.
        const HarnessSave again = resumed.Save();
        EXPECT_EQ(again.block, save.block);
        ASSERT_TRUE(resumed.Restore(again));
        // The objectives are made again by the set-up the load runs, with the saved states.
        ASSERT_EQ(resumed.World().objectives.size(), 5u);
        for (size_t key = 0; key < 5; ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, save.world.objectives[key].completed);
            EXPECT_EQ(resumed.World().objectives[key].shown, save.world.objectives[key].shown);
        }
        // The load runs the set-up again and logs it. Those lines have no counterpart in the
        // uninterrupted run, so they are dropped before the logs are compared.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

// Event 37: how each spotter reacts, and the legal-area word event 65 reports.
TEST(Level08Test, SightingRuleChain) {
    using namespace level08;
    // One sighting and what must come of it. The value legal is what the rule must write to
    // NF_LEGAL_AREA, and -1 means it must leave the flag alone.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(FakeWorld&)> world;
        int32_t seen;
        int32_t seer;
        int32_t flag;
        int answer;
        int legal;
    };
    const auto none = [](LevelState&) {};
    const auto outside = [](FakeWorld&) {};
    const auto depot = [](FakeWorld& w) { w.playerRegions = {18}; };
    // Rows differ by few conditions, to show which rule wins. Flag 1 and the call already made
    // both give 10 even outside the depot. The inside rows use regions 18, 7, 19 and 17, so that
    // each of these is shown to count as a depot room.
    const Case cases[] = {
        {"another unit seen", none, outside, 230, 196, 0, 0, 1},
        {"flag 1", none, outside, 184, 196, 1, 10, 0},
        {"after the call", [](LevelState& s) { s.named[NF_OFFICER_CALL_MADE] = 1; }, outside, 184, 188, 0, 10, 0},
        {"outside the depot rooms", none, outside, 184, 188, 0, 0, 1},
        {"outside while timer 0 runs", [](LevelState& s) { s.timerRunning[0] = 1; s.timerRemaining[0] = 1.0f; },
         outside, 184, 188, 0, 1, -1},
        {"inside, another spotter", none, depot, 184, 188, 0, 10, 0},
        {"inside, the officer has not seen him", none, depot, 184, 196, 0, 10, 0},
        {"inside, holding the papers", none,
         [](FakeWorld& w) {
             w.playerRegions = {7};
             w.holding = {{184, 210}};
         },
         184, 196, 0, 8, -1},
        {"inside, the officer asks", none,
         [](FakeWorld& w) {
             // The pair in hasSeen is seer first, then seen, the reverse of the sighting event's
             // order.
             w.playerRegions = {19};
             w.hasSeen = {{196, 184}};
         },
         184, 196, 0, 0, 1},
        {"inside, the officer calling", [](LevelState& s) {
             // The question flag alone gives 10, as the last row shows; it is the calling flag
             // beside it that turns the answer to 0.
             s.named[NF_OFFICER_QUESTION] = 1;
             s.named[NF_OFFICER_CALLING] = 1;
         },
         depot, 184, 196, 0, 0, 1},
        {"inside, asked before, not calling", [](LevelState& s) { s.named[NF_OFFICER_QUESTION] = 1; },
         [](FakeWorld& w) {
             w.playerRegions = {17};
             w.hasSeen = {{196, 184}};
         },
         184, 196, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level08 level;
        level.StartWith([&c](LevelState& s) {
            c.state(s);
            s.named[NF_LEGAL_AREA] = 7;  // neither answer: shows whether the rule wrote it
        });
        // Set after the load and with no frame run in between, so the sighting is the first thing
        // the level handles in this world.
        c.world(level.World());
        EXPECT_EQ(level.Sighting(c.seen, c.seer, c.flag), c.answer) << level.Dump();
        // With legal at -1 the preset 7 must come back: for the row where timer 0 runs, the
        // sighting answers 1 and this query still reports 7.
        EXPECT_EQ(level.Event(EvDisguiseQuery::code, {184})[1], c.legal == -1 ? 7 : c.legal);
        // Picked out by the row's name, so renaming that row means changing this string too. It is
        // the one row where the officer speaks, and where his question flag and timer 5 are
        // checked.
        const bool asked = std::string(c.name) == "inside, the officer asks";
        EXPECT_EQ(level.Count("UnitSayFlatDefault(unit 196, sound 849, bank Level08Speech.sbk)"), asked ? 1 : 0);
        if (asked) {
            EXPECT_TRUE(level.Named(level08::NF_OFFICER_QUESTION));
            EXPECT_EQ(level.State().timerRunning[5], 1);
        }
    }
    // Unit 230 says its line once, however often it sees the player outside.
    Level08 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Sighting(184, 230);
    level.Sighting(184, 230);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 230, sound 854, bank Level08Speech.sbk, 600)"), 1);
    // Masked, since other bits of the same word may be set as well.
    EXPECT_EQ(level.State().bits & level08::B_LINE_854, level08::B_LINE_854);
}

TEST(Level08Test, TheSupplyTruckComesAgainWhileThePlayerWaitsWithItem207) {
    Level08 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Enter(16);
    level.Frame(3);
    EXPECT_TRUE(level.Never("HLOActivate(object 221)")) << "not before item 207";
    // The player is still in region 16 from before, so picking up the item is enough to bring the
    // truck without entering again. The count of 1 after three frames shows it is not sent out
    // anew on each frame.
    level.PickUp(207);
    level.Frame(3);
    EXPECT_EQ(level.Count("HLOActivate(object 221)"), 1);
    // Waypoint 111 ends the truck's round. As the player is still waiting in region 16, the next
    // frame sends it out again, throttle included.
    level.Event(EvWaypointReached::code, {221, 111});
    level.Frame();
    EXPECT_EQ(level.Count("HLOActivate(object 221)"), 2);
    EXPECT_EQ(level.Count("VehicleSetThrottle(vehicle 221, 80)"), 2) << level.Dump();
}

TEST(Level08Test, Item210RestartsTimer0AtOneSecond) {
    Level08 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.PickUp(210);
    // About 0.4 s of the second is left after 600 ms, which leaves room for frame steps below the
    // 0.5 limit.
    level.RunFor(600);
    EXPECT_LT(level.State().timerRemaining[0], 0.5f);
    level.PickUp(210);
    EXPECT_EQ(level.State().timerRunning[0], 1);
    EXPECT_FLOAT_EQ(level.State().timerRemaining[0], 1.0f);
    // 950 ms is longer than the 0.4 s left of the first run but shorter than a full second, so the
    // timer is still running only if the second pick-up restarted it. The next 100 ms take it to
    // 1050 ms and past its end.
    level.RunFor(950);
    EXPECT_EQ(level.State().timerRunning[0], 1);
    level.RunFor(100);
    EXPECT_EQ(level.State().timerRunning[0], 0);
    EXPECT_TRUE(level.Named(level08::NF_ILLEGAL_OVER));
}

TEST(Level08Test, EndingCutSceneCompletesOnceAndPendingStays) {
    Level08 level;
    // The flag and the player's seat in a vehicle are enough to start the ending, so the whole
    // walkthrough is not needed. Status 0 below means the cut-scene is playing, and 2 that the
    // game runs.
    level.StartWith([](LevelState& s) { s.named[level08::NF_END_LEVEL] = 1; });
    level.World().inVehicle.insert(184);
    level.Frame();
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 0);
    // The end check runs while the cut-scene plays; the triggers do not.
    level.World().playerRegions = {29};
    level.Frame(3);
    EXPECT_TRUE(level.Never("VehicleDestroy*"));
    // One call per frame: the frame that started the cut-scene and the three during it.
    EXPECT_EQ(level.Count("MissionGetEndState()*"), 4);
    level.MovieEnded("ENDLEVEL_TRUCK");
    // Sent twice on purpose. The mission must end once, although pendingCutScene stays 1 after the
    // first event.
    level.MovieEnded("ENDLEVEL_TRUCK");
    EXPECT_EQ(level.Count("MissionEnd(2, 0)"), 1) << level.Dump();
    EXPECT_EQ(level.State().pendingCutScene, 1);
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 2);

    level.Unload();

    // Without a pending cut-scene event 20 only lets the game run again.
    Level08 other;
    other.StartWith([](LevelState& s) { s.sg_gameOrMovieStatus = 0; });
    other.MovieEnded("SOMETHING");
    EXPECT_EQ(other.State().sg_gameOrMovieStatus, 2);
    EXPECT_TRUE(other.Never("MissionEnd*"));
}

TEST(Level08Test, Region29BeforeThePassKillsOnFootAndDestroysTheTruck) {
    struct Case {
        const char* name;
        bool inTruck;
        bool passShown;
        const char* expected;
    };
    // A null expected means that neither the kill nor the destruction may happen.
    const Case cases[] = {
        {"on foot", false, false, "UnitKill(object 184) -> 1"},
        {"in the truck", true, false, "VehicleDestroy(vehicle 198)"},
        {"after the pass", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level08 level;
        level.StartWith([&c](LevelState& s) { s.named[level08::NF_PASS_SHOWN] = c.passShown ? 1 : 0; });
        if (c.inTruck) level.World().inVehicle.insert(184);
        level.Enter(29);
        level.Frame();
        if (c.expected) {
            EXPECT_EQ(level.Count(c.expected), 1) << level.Dump();
            // The extra frames give a repeated kill time to show, and let the player's death reach
            // the mission's end.
            level.Frame(2);
        } else {
            EXPECT_TRUE(level.Never("UnitKill*"));
            EXPECT_TRUE(level.Never("VehicleDestroy*"));
        }
        // The player's death fails the mission once.
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), c.inTruck ? 0 : 1);
        EXPECT_EQ(level.Count("UnitKill*"), c.inTruck ? 0 : 1);
        level.Unload();
    }
}

// The checkpoint as the level sets it: guard 188 checks regions 3 and 0 but the level never names
// the papers he accepts (no UnitSetCheckIdItem for any checker), so only a refusal (event 54 with
// 0) can come from him; the level offers no action of its own to the driver, and once the truck has
// been in region 0 it refuses him the leaving (event 47). A refused check leaves the pass unshown,
// and region 29 then destroys the truck.
TEST(Level08Test, TheCheckpointNamesNoPapersAndKeepsTheDriverInHisSeat) {
    Level08 level;
    ASSERT_TRUE(level.Start());
    const std::vector<WalkStep> steps = Walkthrough(true);
    for (const WalkStep& step : steps) {
        // Stops before the step that reports an accepted check, so the player arrives with item
        // 137, item 210 and timer 0 run out, but with no verdict yet.
        if (std::string(step.name) == "the truck through the check") break;
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    EXPECT_EQ(level.Count("UnitCheckIdInRegion(unit 188, region 3*"), 1) << level.Dump();
    EXPECT_EQ(level.Count("UnitCheckIdInRegion(unit 188, region 0*"), 1) << level.Dump();
    level.Event(EvVehicleBoarded::code, {184, 198});
    level.World().inVehicle.insert(184);
    level.World().active.insert(188);
    EXPECT_EQ(level.Event(EvLeaveVehicleQuery::code, {184, 198, 1})[2], 1) << "outside the check";
    level.Enter(14);
    level.Frame();
    // Enter replaces region 14 with 0. The same leaving query that answered 1 before must now
    // answer 0.
    level.Enter(0);
    level.Frame();
    EXPECT_EQ(level.Event(EvLeaveVehicleQuery::code, {184, 198, 1})[2], 0) << "in the check's region";
    EXPECT_EQ(level.Event(EvContextActionQuery::code, {184, 0})[1], 0) << "no action of the level's own";
    level.Event(EvIdCheckJudged::code, {184, 188, 0});
    level.RunFor(4500);
    EXPECT_FALSE(level.Named(level08::NF_PASS_SHOWN));
    EXPECT_TRUE(level.Never("UnitSetCheckIdItem*")) << "no papers named for any checker";
    level.Enter(29);
    level.Frame();
    EXPECT_EQ(level.Count("VehicleDestroy(vehicle 198)"), 1) << level.Dump();
}

TEST(Level08Test, FlashlightFilesAreBoundToTheRifleSlotsAfterTheStandardSet) {
    Level08 level;
    ASSERT_TRUE(level.Start());
    EXPECT_TRUE(level.InOrder({
        "SetTimeLimitFlag(bank Level08Speech.sbk)",
        "AnimLoadStandardSet()",
        "AnimLoadTable(ptr)",
        "AnimLoadToSlot(slot \"STANDING_PATROL_STANCE_WITH_RIFLE\", file \"Upright_relaxed_with_Flashlight.prs\") -> 0",
        "AnimLoadToSlot(slot \"GUARD_PATROL_WITH_RIFLE\", file \"Upright_walk_with_Flashlight.prs\") -> 0",
        "AnimLoadToSlot(slot \"STANDING_STANCE_WITH_RIFLE\", file \"Upright_relaxed_with_Flashlight.prs\") -> 0",
        "AnimLoadToSlot(slot \"STANDING_WALK_WITH_RIFLE\", file \"Upright_walk_with_Flashlight.prs\") -> 0",
        "LoadEnvironment(file \"OW_Level08.env\")*",
    })) << level.Dump();
    level.Unload();
    // Kept animations: nothing bound, the table not registered.
    Level08 kept;
    // Has to be set before Start, as the animations are bound during the start.
    kept.World().animsKept = 1;
    ASSERT_TRUE(kept.Start());
    EXPECT_TRUE(kept.Never("AnimLoadToSlot*"));
    EXPECT_TRUE(kept.Never("AnimLoadTable*"));
}

// Named flags of 7 in a save are only compared with 0: they count as set and nothing else happens.
TEST(Level08Test, NamedFlagsOfSevenAreHarmless) {
    Level08 level;
    level.StartWith([](LevelState& s) {
        for (int32_t& flag : s.named) flag = 7;
        // These four stay at 0 because a set flag here can bring the mission to an end by itself,
        // as NF_END_LEVEL does in the cut-scene test, and that would hide what the other flags do.
        s.named[level08::NF_DEAD] = 0;
        s.named[level08::NF_ARRESTED] = 0;
        s.named[level08::NF_RESISTANCE_KILLED] = 0;
        s.named[level08::NF_END_LEVEL] = 0;
    });
    // The player stands in all these regions at once. On foot, region 29 would kill him if
    // NF_PASS_SHOWN were 0, so its 7 must count as shown.
    level.World().playerRegions = {10, 11, 12, 13, 29, 1};
    level.Frame(5);
    EXPECT_TRUE(level.Never("HudShowHint*"));
    EXPECT_TRUE(level.Never("UnitKill*"));
    EXPECT_TRUE(level.Never("MissionEnd*"));
}

TEST(Level08Test, FailuresAndQueryAnswers) {
    // Surrender and death share a payload with the player first, and both must end in the same
    // failure, once.
    for (const int code : {EvUnitSurrendered::code, EvUnitKilled::code}) {
        SCOPED_TRACE(code);
        Level08 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.Event(code, {184, 188});
        level.Frame(3);
        EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level08Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"}))
            << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
        level.Unload();
    }
    Level08 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // Index 2 carries the answer: 0 refuses the item and 1 allows it.
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {184, 222})[2], 0);
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {184, 227})[2], 0);
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {184, 137})[2], 1);
    EXPECT_EQ(level.Event(EvLeaveVehicleQuery::code, {184, 198})[2], 1);
    EXPECT_EQ(level.Event(EvSightingSecond::code, {188, 194, 0, 0})[2], 0);
    level.Enter(0);
    EXPECT_EQ(level.Event(EvSightingSecond::code, {184, 194, 0, 0})[2], 10);
    // A kill by the truck makes the player aggressive.
    level.Event(EvUnitKilled::code, {194, 198});
    EXPECT_EQ(level.Event(EvSightingSecond::code, {198, 194, 0, 0})[2], 12);
    level.Event(EvReserved39::code, {});
    EXPECT_EQ(level.result, 0);
}

}  // namespace level08test
