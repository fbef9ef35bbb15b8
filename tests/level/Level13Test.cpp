// Level13 in the harness: the walkthrough from hut 104 to the last arrival, the rope state
// machine and its arrivals, spotted escapees, lights-out and the camp re-entry, the hut check's
// pace, a cut-scene pause charged to the timers, the region-70 failure, the player swap, save and
// load along the walkthrough with the distraction record, and hostile blocks and events.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "player/script/GameFuncRows.h"
#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level13 {
#include "levels/Level13/Level13State.h"
}

// A named namespace: the unit tests are built in unity batches beside the other levels' tests.
namespace level13_test {

using level13::LevelState;

// Unit 323 is the one the player controls from the start. Unit 381 takes over when
// Level13_Player_Swap ends, and from then on 323 counts as one of the escapees.
constexpr int32_t kFirst = 323;
constexpr int32_t kSecond = 381;
// The constructor puts these names into the harness world's movie set, which is what lets
// TriggerEMovie answer 1. A test clears the set to play a refused cut-scene. The random test picks
// a name with round % 10, so the array must keep at least ten entries.
const char* const kMovies[] = {"Level13_Talk_to_Kessary_Key", "Level13_Player_Swap", "Level13_MakeRopeSignal",
                               "Level13_RopePulled01", "Level13_RopePulled02", "Level13_RopePulled03",
                               "Level13_Complete", "Level13_Escapees_Spotted01", "Level13_Escapees_Spotted02",
                               "Level13_Escapees_Spotted03"};

// Fixture on top of the level harness. A test places units and items in World(), sends events or
// runs frames, then reads the log of row calls and the level's state block. Tests that loop over
// cases build a new Level13 on every pass, so no state leaks from one case to the next.
class Level13 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // The needs check sits in the destructor, so it runs after the test body has finished and
    // covers everything that this instance did.
    ~Level13() { if (checkNeeds) ExpectNeedsListed(*this); }
    Level13() : CLevelHarness("Level13", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
        World().grantEveryRequest = true;
        Answer("UnitIsOutOfAction", 0);
        // This is the index the game hands out for the distraction record. It comes back as the
        // first argument of MissionSetDistractionActive(5, 1) and as distractionRecord in the
        // state block.
        World().distractionAnswer = 5;
        At(kFirst, {57, 24});  // in hut 104, where the level starts
    }
    // Sets one fixed answer for a row, found by name. It takes no unit, so
    // Answer("UnitIsOutOfAction", 1) holds for whichever unit the level asks about.
    void Answer(const char* row, int32_t value) { Game().Recording().SetAnswer(FindGameRow(row), RowValueOf(value)); }
    // The unit stands in exactly these regions.
    void At(int32_t unit, std::initializer_list<int32_t> regions) {
        // The old pairs of the unit are erased first, taking the iterator that erase returns so
        // that the loop stays valid. An empty list therefore leaves the unit in no region at all.
        // World().playerRegions is a separate list that this helper doesn't touch; rows that
        // depend on it must set it themselves.
        auto& pairs = World().unitInRegion;
        for (auto it = pairs.begin(); it != pairs.end();) it = it->first == unit ? pairs.erase(it) : std::next(it);
        for (const int32_t region : regions) pairs.insert({unit, region});
    }
    // Returns the answer word of the event's block. 0 means that no action is offered; the other
    // answers these tests expect are 17 to talk, 19 to pull the rope and 35 for a timed action.
    int ContextQuery(int32_t unit) { return Event(EvContextActionQuery::code, {unit})[EvContextActionQuery::answer]; }
    void UseContext(int32_t unit, int action) { Event(EvContextActionUsed::code, {unit, action}); }
    // Holds the context action through a timed action: start, done, finish.
    void HoldTimedAction(int32_t unit, int action) {
        // The first use starts the timed action. The second, sent while timedAction[0] is 1, finds
        // it done and makes the level carry out the result. The flag goes back to 0 so that the
        // next hold doesn't count as done from its beginning.
        UseContext(unit, action);
        RunFor(500);
        World().timedAction[0] = 1;
        UseContext(unit, action);
        World().timedAction[0] = 0;
    }
    // This is a copy of the block, so changing it has no effect on the level. Use StartWith to
    // change state.
    LevelState State() { return Block<LevelState>(); }
    // Puts the level into a chosen state through a save: start, run one frame, save, edit the
    // LevelState at the front of the block, restore. Only fields of the block can be set this way;
    // regions, held items and other world facts must be set afterwards. The log is cleared at the
    // end, so counts in a test don't include the start or the load.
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

using Step = std::function<void(Level13&)>;
// One named step; the name goes into the trace when a check fails. Steps build on the state and
// world left by the ones before, so they must run in order from the first.
struct WalkStep {
    const char* name;
    Step run;
};

// The level's walkthrough: the key, the distraction accepted, the items, generators 1 and 2, the
// tunnel, the swap, the rope signal, three pulls and the last arrival.
std::vector<WalkStep> Walkthrough() {
    // Two tests depend on the positions in this list. The walkthrough test expects one rope state
    // for each step, and the save test stops before indices 5 and 10, which are "item 365" and
    // "the rope signal". Adding or removing a step means adjusting both.
    return {
        {"in the hut", [](Level13& l) {
             l.At(kFirst, {57, 24});
             l.Frame(2);
         }},
        {"the key", [](Level13& l) {
             // The talk action is offered for a unit that has the player in its view cone, here
             // 452 and in the next step 453.
             l.World().inViewCone = {{452, kFirst}};
             EXPECT_EQ(l.ContextQuery(kFirst), 17);
             l.UseContext(kFirst, 17);
             // The harness plays no movies, so each step reports the end of its cut-scene itself.
             // The level's follow-up, here giving item 327 and completing objective 0, waits for
             // that.
             l.MovieEnded("Level13_Talk_to_Kessary_Key");
             l.Frame();
         }},
        {"the distraction offered", [](Level13& l) {
             l.World().inViewCone = {{453, kFirst}};
             EXPECT_EQ(l.ContextQuery(kFirst), 17);
             l.UseContext(kFirst, 17);
             // The conversation has three turns, and each must be reported as ended by its own
             // speaker: 453, then 323, then 453 again.
             l.Game().EndSpeech(453);
             l.Game().EndSpeech(kFirst);
             l.Game().EndSpeech(453);
             l.World().inViewCone.clear();
         }},
        {"the distraction accepted", [](Level13& l) {
             // Opening the screen with the value 1 is the player's acceptance. It appears in the
             // log as event 69 (1), and objective 1 completes after it.
             l.Event(EvScreenOpened::code, {1});
             l.Game().EndSpeech(kFirst);
             l.Frame(3);
         }},
        {"item 351", [](Level13& l) {
             l.Event(EvItemPickedUp::code, {kFirst, 351});
             // Gives unit 323's line about the item, sound 806, time to be spoken before the next
             // line of the step reports its end.
             l.RunFor(3100);
             l.Game().EndSpeech(kFirst);
             l.Frame();
         }},
        {"item 365", [](Level13& l) {
             l.Event(EvItemPickedUp::code, {kFirst, 365});
             // Picking up is only an event; what a unit holds is a separate world fact. Item 365
             // is needed for the generators, and item 351 later for the rope signal.
             l.World().holding = {{kFirst, 365}, {kFirst, 351}};
             l.Frame();
         }},
        {"generator 1", [](Level13& l) {
             l.At(kFirst, {10, 43});
             // The frame lets the level's per-frame code see the new regions before the context
             // query is asked.
             l.Frame();
             EXPECT_EQ(l.ContextQuery(kFirst), 35);
             l.HoldTimedAction(kFirst, 35);
             l.Frame();
         }},
        {"generator 2", [](Level13& l) {
             l.At(kFirst, {10, 44});
             EXPECT_EQ(l.ContextQuery(kFirst), 35);
             l.HoldTimedAction(kFirst, 35);
             l.Frame();
         }},
        {"the tunnel", [](Level13& l) {
             // Item 365 has served its purpose at the generators, so from here only 351 is held.
             l.World().holding = {{kFirst, 351}};
             l.At(kFirst, {50});
             l.Frame(2);
         }},
        {"the swap", [](Level13& l) {
             l.At(kFirst, {64});
             // The swap cut-scene starts only after the player has stood in region 64 for a while,
             // so a single frame would not be enough.
             l.RunFor(2100);
             l.MovieEnded("Level13_Player_Swap");
             l.Frame();
         }},
        {"the rope signal", [](Level13& l) {
             // The held item is moved to unit 381 by hand, because the level now asks about the
             // new player unit.
             l.World().holding = {{kSecond, 351}};
             l.At(kSecond, {51});
             EXPECT_EQ(l.ContextQuery(kSecond), 35);
             l.HoldTimedAction(kSecond, 35);
             l.MovieEnded("Level13_MakeRopeSignal");
             l.Frame();
         }},
        {"first pull, unit 323 arrives at its waypoint", [](Level13& l) {
             EXPECT_EQ(l.ContextQuery(kSecond), 19);
             // A pull takes the rope from an odd state to the next even one, here 1 to 2. The
             // arrival of the escapee then makes it odd again, here 3, which allows the next pull.
             l.UseContext(kSecond, 19);
             l.MovieEnded("Level13_RopePulled01");
             l.Frame();
             // This arrival comes as a waypoint event, while the next two steps use region 72, so
             // the walkthrough passes through both ways of arriving.
             l.Event(EvWaypointReached::code, {kFirst, 167});
             l.Frame();
         }},
        {"second pull, unit 377 arrives in region 72", [](Level13& l) {
             EXPECT_EQ(l.ContextQuery(kSecond), 19);
             l.UseContext(kSecond, 19);
             l.MovieEnded("Level13_RopePulled02");
             l.At(377, {72});
             l.Frame();
         }},
        {"third pull, unit 380 arrives in region 72", [](Level13& l) {
             EXPECT_EQ(l.ContextQuery(kSecond), 19);
             l.UseContext(kSecond, 19);
             l.MovieEnded("Level13_RopePulled03");
             l.At(380, {72});
             l.Frame();
             // The last arrival only starts this cut-scene. Its end leads to the music and to
             // MissionEnd(2, 0).
             l.MovieEnded("Level13_Complete");
             l.Frame(3);
         }},
    };
}

TEST(Level13Test, WalkthroughEndsInSuccessOnce) {
    Level13 level;
    ASSERT_TRUE(level.Start());
    // Holds the rope state after each step, so a failure shows at which step the sequence went
    // wrong.
    std::vector<int32_t> ropeStates;
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
        ropeStates.push_back(level.State().ropeState);
    }
    // Ten zeros cover the steps up to the swap, then the signal gives 1 and the three pulls 3, 5
    // and 7. The even states 2, 4 and 6 don't show because each is entered and left within a
    // single step.
    EXPECT_EQ(ropeStates, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 5, 7}));
    EXPECT_TRUE(level.InOrder({
        "TriggerEMovie(movie \"Level13_Talk_to_Kessary_Key\", 6) -> 1",
        "PlayerGiveItem(item 327)*",
        "MissionCompleteObjective(0)",
        "UnitSayDefault(unit 453, sound 790, bank Level13Speech.sbk, 600)",
        "HudOpenBox()*",
        "event 69 (1)",
        "MissionCompleteObjective(1)",
        "UnitSayDefault(unit 453, sound 851, bank Level13Speech.sbk, 1200)",
        "HudStartTimer(70000)",
        "event 5 (323, 351)",
        "MissionCompleteObjective(2)",
        "UnitSayDefault(unit 323, sound 806, bank Level13Speech.sbk, 600)",
        "event 5 (323, 365)",
        "PlayerStartTimedAction(323, 8, bank Wrench.sbk, sound 1829, 112, 122, 4000)*",
        "GruntStepToWaypoint(unit 323, waypoint 147)",
        "MissionCompleteObjective(5)",
        "LightSwitchOff(light 40)",
        "HLOActivate(object 381)",
        "TriggerEMovie(movie \"Level13_Player_Swap\", 6) -> 1",
        "PlayerSetUnit(unit 381)*",
        "HLOSetPlayer(object 323, 2)*",
        "HLOSetPlayer(object 381, 0)*",
        "MissionCompleteObjective(7)",
        "PlayerStartTimedAction(381, 8, bank Level13.sbk, sound 940, 319, 324, 2000)*",
        "TriggerEMovie(movie \"Level13_MakeRopeSignal\", 6) -> 1",
        "TriggerEMovie(movie \"Level13_RopePulled01\", 6) -> 1",
        "MovieRewind(movie \"Level13_RopePulled\")*",
        "event 10 (323, 167)",
        "TriggerEMovie(movie \"Level13_RopePulled02\", 6) -> 1",
        "LightSwitchOn(light 40)",
        "TriggerEMovie(movie \"Level13_RopePulled03\", 6) -> 1",
        "TriggerEMovie(movie \"Level13_Complete\", 6) -> 1",
        "SoundPlayMusic(bank Level13Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // The last step runs three more frames after the final cut-scene has ended, so a second
    // MissionEnd would be caught here.
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
}

TEST(Level13Test, RopeArrivalsByWaypointAndByRegion) {
    using namespace level13;
    // One arrival in one rope state. A row whose next equals its state is an arrival that must be
    // ignored.
    struct Case {
        const char* name;
        int32_t state;
        std::function<void(Level13&)> arrive;
        int32_t next;
        const char* marker;  // a row call the arrival makes, or null
    };
    const auto event10 = [](int32_t unit, int32_t waypoint) {
        return [unit, waypoint](Level13& l) { l.Event(EvWaypointReached::code, {unit, waypoint}); };
    };
    // A region is only noticed when the level polls it, so this arrival needs a frame. The
    // waypoint arrival above is handled within the event itself.
    const auto region72 = [](int32_t unit) {
        return [unit](Level13& l) {
            l.At(unit, {72});
            l.Frame();
        };
    };
    // Each even state waits for its own group: 323 in state 2, 377 or 378 in state 4, 379 or 380
    // in state 6. One member is enough to move the rope on. The last three rows check that a unit
    // of another group, or a repeated arrival, changes nothing.
    const Case cases[] = {
        {"323 at waypoint 167", 2, event10(kFirst, 167), 3, "UnitSetDistractedMode0(unit 323)"},
        {"323 in region 72", 2, region72(kFirst), 3, nullptr},
        {"378 at waypoint 166", 4, event10(378, 166), 5, "LightSwitchOn(light 40)"},
        {"377 in region 72", 4, region72(377), 5, "SoundEnvOn(environment sound 14)"},
        {"379 in region 72", 6, region72(379), 7, "TriggerEMovie(movie \"Level13_Complete\", 6)*"},
        {"380 in region 72", 6, region72(380), 7, "UnitRequestAction(unit 381, 0)*"},
        {"377 of an earlier group", 6, event10(377, 167), 6, nullptr},
        {"323 again in state 3", 3, event10(kFirst, 167), 3, nullptr},
        {"379 before its pull", 4, region72(379), 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level13 level;
        // The state is set as it stands after the swap and the signal: unit 381 is the player, the
        // lights are out and the rope scene is over. Without it the arrivals would be tested in a
        // situation the walkthrough does not produce.
        level.StartWith([&c](LevelState& s) {
            s.ropeState = c.state;
            s.playerUnit = kSecond;
            s.escape |= EF_ROPE_SCENE_ENDED;
            s.progress |= PF_ROPE_MADE | PF_LIGHTS_OUT;
            s.zone = ZONE_TUNNEL;
        });
        level.At(kSecond, {66});
        c.arrive(level);
        EXPECT_EQ(level.State().ropeState, c.next) << level.Dump();
        if (c.marker) {
            EXPECT_EQ(level.Count(c.marker), 1) << level.Dump();
        }
    }
    // The pull is offered only in states 1, 3 and 5, in region 51, after the signal's cut-scene.
    for (int32_t state = 0; state <= 7; ++state) {
        SCOPED_TRACE(state);
        Level13 level;
        level.StartWith([state](LevelState& s) {
            s.ropeState = state;
            s.playerUnit = kSecond;
            s.escape |= EF_ROPE_SCENE_ENDED;
            s.progress |= PF_ROPE_MADE;
        });
        level.At(kSecond, {51, 66});
        // In an even state an escapee is still on the way, in 0 no signal has been given and in 7
        // everyone has arrived, so the query answers 0 in all of those.
        EXPECT_EQ(level.ContextQuery(kSecond), (state == 1 || state == 3 || state == 5) ? 19 : 0);
    }
}

TEST(Level13Test, SpottedEscapeeDropsTheRopeStateAndFailsAfterItsCutScene) {
    using namespace level13;
    for (int32_t state = 1; state <= 7; ++state) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::to_string(state) + (refused ? " refused" : ""));
            Level13 level;
            level.StartWith([state](LevelState& s) {
                s.ropeState = state;
                s.playerUnit = kSecond;
                s.escape |= EF_ROPE_SCENE_ENDED;
            });
            // With the movie set empty TriggerEMovie is refused. The rope must drop to 0 all the
            // same, so that no further pull is offered.
            if (refused) level.World().movies.clear();
            // Guard 254 sees escapee 378. The answer stays 0 because 378 is not the player's unit;
            // the level reacts with its cut-scene instead.
            const std::vector<int> block = level.Event(EvSighting::code, {378, 254, 0, 0});
            EXPECT_EQ(block[EvSighting::answer], 0);
            // In state 7 the last group has arrived, so a sighting no longer changes the rope or
            // starts a cut-scene.
            if (state == 7) {
                EXPECT_TRUE(level.Never("TriggerEMovie*"));
                EXPECT_EQ(level.State().ropeState, 7);
                continue;
            }
            // Two rope states share each cut-scene: 1 and 2 give 01, 3 and 4 give 02, 5 and 6 give
            // 03. For example, a sighting in state 4 plays Level13_Escapees_Spotted02.
            const std::string name = state <= 2 ? "01" : state <= 4 ? "02" : "03";
            EXPECT_EQ(level.Count("TriggerEMovie(movie \"Level13_Escapees_Spotted" + name + "\", 6)*"), 1)
                << level.Dump();
            EXPECT_EQ(level.State().ropeState, 0);
            // The status is 0 while a cut-scene is on. After a refusal it must stay 2, or the
            // level would wait for the end of a movie that was not started.
            EXPECT_EQ(level.State().sg_gameOrMovieStatus, refused ? 2 : 0);
            level.At(kSecond, {51});
            EXPECT_EQ(level.ContextQuery(kSecond), 0);  // no pull any more
            if (!refused) {
                // The mission fails when the cut-scene ends, not at the sighting, so the end has
                // to be reported before MissionEnd can be looked for.
                level.MovieEnded(("Level13_Escapees_Spotted" + name).c_str());
                EXPECT_TRUE(level.InOrder({"ScreenFadeOut(0, 0, 0, 0)*", "SoundPlayMusic(bank Level13Music.sbk, sound 25, 1)*",
                                           "MissionEnd(1, 0)"}))
                    << level.Dump();
            }
        }
    }
    // The player's own unit seen is the sighting answer, never the escapees' cut-scene.
    Level13 level;
    level.StartWith([](LevelState& s) {
        s.ropeState = 3;
        s.playerUnit = kSecond;
    });
    EXPECT_EQ(level.Event(EvSighting::code, {kSecond, 254, 0, 0})[EvSighting::answer], 10);
    EXPECT_TRUE(level.Never("TriggerEMovie*"));
    EXPECT_EQ(level.State().ropeState, 3);
}

TEST(Level13Test, LightsGoOutAfterGenerators1And2AndComeBackOnReEntryUnlessGenerator3IsDone) {
    using namespace level13;
    // Generator 1 alone, then 2: lights out only after both.
    {
        Level13 level;
        level.StartWith([](LevelState& s) {
            s.zone = ZONE_CAMP_2;
            // The progress flag and the held item are set together, here and in the world below,
            // as they would be after a real pick-up.
            s.progress |= PF_ITEM365;
        });
        level.World().holding = {{kFirst, 365}};
        level.At(kFirst, {10, 43});
        ASSERT_EQ(level.ContextQuery(kFirst), 35);
        level.HoldTimedAction(kFirst, 35);
        EXPECT_TRUE(level.State().progress & PF_GEN1_DONE);
        EXPECT_TRUE(level.Never("LightSwitchOff*")) << level.Dump();
        EXPECT_EQ(level.ContextQuery(kFirst), 0);  // generator 1 is done
        level.At(kFirst, {10, 44});
        ASSERT_EQ(level.ContextQuery(kFirst), 35);
        level.HoldTimedAction(kFirst, 35);
        // The log has not been cleared since StartWith, so eight is the total over both
        // generators. With the check above it shows that all eight went out on the second one.
        EXPECT_EQ(level.Count("LightSwitchOff*"), 8);
        EXPECT_EQ(level.Count("UnitStartDistracted(unit 254, 100)"), 1);
        EXPECT_TRUE(level.State().progress & PF_LIGHTS_OUT);
        EXPECT_FALSE(level.State().control & CF_CAMP_LIGHTS);
    }
    // Re-entry through region 45: on again unless generator 3 is done; handled once.
    for (const bool generator3 : {false, true}) {
        SCOPED_TRACE(generator3 ? "generator 3 done" : "generator 3 whole");
        Level13 level;
        level.StartWith([generator3](LevelState& s) {
            s.zone = ZONE_CAMP_2;
            s.progress |= PF_GEN1_DONE | PF_GEN2_DONE | PF_LIGHTS_OUT_REACHED | PF_LIGHTS_OUT;
            if (generator3) s.progress |= PF_GEN3_DONE;
            s.control &= ~CF_CAMP_LIGHTS;
        });
        // Region 45 lies on the way back into the camp, and region 10 agrees with the zone set in
        // the state block.
        level.At(kFirst, {10, 45});
        level.Frame(3);
        // Three frames run with the player still in region 45. A re-entry handled on every frame
        // would log 24 switches instead of 8.
        EXPECT_EQ(level.Count("LightSwitchOn*"), generator3 ? 0 : 8) << level.Dump();
        EXPECT_EQ(level.Count("SoundEnvOn(environment sound 14)"), generator3 ? 0 : 1);
        EXPECT_TRUE(level.State().progress & PF_REENTRY_HANDLED);
        // The lights-out flag is cleared only if the lights really came back. With generator 3
        // done it stays set, although the re-entry counts as handled in both cases.
        EXPECT_EQ((level.State().progress & PF_LIGHTS_OUT) != 0, generator3);
    }
}

TEST(Level13Test, HutCheckTestsTwoGuardsAFrame) {
    struct Case {
        int32_t guard;
        int framesToFail;
    };
    // The list: 393, 188, 199, 473, 325, 161, 162, 487.
    const Case cases[] = {{393, 1}, {188, 1}, {199, 2}, {325, 3}, {487, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guard);
        Level13 level;
        // The index is part of the saved block and moves on with each frame, so it is put back to
        // 0 to make the frame counts exact.
        level.StartWith([](LevelState& s) { s.hutCheckIndex = 0; });
        level.At(kFirst, {57, 24});
        level.At(c.guard, {24});
        int frames = 0;
        // The log is cleared before each frame, so the loop condition looks only at the frame just
        // run, and after the loop the log holds just the failing frame. The limit of ten ends the
        // loop if the failure does not come.
        while (level.Never("MissionEnd*") && frames < 10) {
            level.ClearLog();
            level.Frame();
            ++frames;
            int checks = 0;
            for (const std::string& line : level.Lines()) {
                // Counts the questions about guards in region 24. The level also asks whether the
                // player, unit 323, is in the hut, and that question is not part of the guard
                // check.
                checks += CLevelHarness::Matches("UnitInRegion(unit *", line) && line.find(", region 24)") != std::string::npos &&
                                  line.find("unit 323") == std::string::npos
                              ? 1
                              : 0;
            }
            EXPECT_LE(checks, 2);
        }
        EXPECT_EQ(frames, c.framesToFail);
        EXPECT_TRUE(level.InOrder({"HudShowMessage(text 230053375)", "PlayerSetControl(0)*",
                                   "UnitRequestActionOrIdle(unit 323, 1, 124)*",
                                   "SoundPlayMusic(bank Level13Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)"}))
            << level.Dump();
    }
    // A guard out of action in the hut fails nothing.
    Level13 level;
    level.StartWith([](LevelState&) {});
    level.Answer("UnitIsOutOfAction", 1);
    level.At(kFirst, {57, 24});
    level.At(188, {24});
    // Eight frames go through the list of eight guards twice, so guard 188 is certain to have been
    // checked.
    level.Frame(8);
    EXPECT_TRUE(level.Never("MissionEnd*"));
}

TEST(Level13Test, DistractionRunsItsSeventySecondsThenIsOfferedAgain) {
    using namespace level13;
    Level13 level;
    level.StartWith([](LevelState& s) { s.distractionState = DS_INIT; });
    level.Frame(3);
    EXPECT_EQ(level.State().distractionState, DS_RUNNING);
    EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 453, waypoint 109)", "UnitSayDefault(unit 453, sound 851*",
                               "UnitSay(unit 325, sound 510, bank GermanGuard.sbk, 1200, null)", "HudStartTimer(70000)"}))
        << level.Dump();
    // The chase: guard 325 out of range is set on 453 again every fifty frames.
    level.ClearLog();
    // One frame more than the interval, so exactly one renewal falls into it. At 50 ms a frame
    // this also makes up the first 2.55 s of the 70.55 s below.
    level.Frame(51);
    EXPECT_EQ(level.Count("UnitTarget(unit 325, unit 453)*"), 1);
    // Larger steps get through the long wait in fewer frames: 68 s take 136 frames instead of
    // 1360.
    level.stepMilliseconds = 500;
    level.ClearLog();
    level.RunFor(68000);  // 70.55 s since the start: timer 0's 70 s are out, timer 8's 3 s not yet
    EXPECT_TRUE(level.InOrder({"UnitSayDefault(unit 325, sound 803*", "UnitSayDefault(unit 325, sound 802*"})) << level.Dump();
    EXPECT_TRUE(level.Never("HudStartTimer(0)"));
    // The end comes in two stages. Timer 0 brings the closing lines after 70 s; three seconds
    // later timer 8 clears the timer on the HUD and sends unit 453 off. This run reaches 74.05 s,
    // past both.
    level.RunFor(3500);
    EXPECT_TRUE(level.InOrder({"HudStartTimer(0)", "UnitSetWaypoint(unit 453, waypoint 113)"}));
    EXPECT_EQ(level.State().distractionState, DS_OVER);
    // The distraction is offered again only once unit 453 has arrived at waypoint 113; until then
    // it stays in DS_OVER.
    level.Event(EvWaypointReached::code, {453, 113});
    EXPECT_EQ(level.State().distractionState, DS_OFFERED);
    EXPECT_EQ(level.Count("MissionSetDistractionActive(5, 1)"), 1);
    // Item 365 withdraws it for good.
    level.Event(EvItemPickedUp::code, {kFirst, 365});
    EXPECT_EQ(level.State().distractionState, DS_WITHDRAWN);
    EXPECT_TRUE(level.InOrder({"HLODeactivate(object 453)", "MissionSetDistractionActive(5, 0)"}));
}

TEST(Level13Test, ProximityStepVisitsOneUnitEverySecondFrame) {
    using namespace level13;
    Level13 level;
    level.StartWith([](LevelState& s) {
        s.control |= CF_PROXIMITY;
        s.zone = ZONE_CAMP_2;
        // A slot with -1 is empty. Only slots 2 and 7 are filled, so the visits below also show
        // that the empty slots between them use up no turn.
        for (int32_t& unit : s.proximity) unit = -1;
        s.proximity[2] = 251;
        s.proximity[7] = 136;
    });
    level.At(kFirst, {10});
    level.World().dead = {136};
    std::vector<std::string> visits;
    for (int frame = 0; frame < 6; ++frame) {
        level.ClearLog();
        level.Frame();
        for (const std::string& line : level.Lines()) {
            // The step asks UnitIsDead first about the unit it visits, so that line marks a visit.
            // The frame number is put in front to check the pace as well as the order.
            if (CLevelHarness::Matches("UnitIsDead(*", line)) visits.push_back(std::to_string(frame) + " " + line);
        }
    }
    // Frames 1, 3, 5: 251, then the dead 136 (dropped from the list), then 251 again.
    EXPECT_EQ(visits, (std::vector<std::string>{"1 UnitIsDead(object 251) -> 0", "3 UnitIsDead(object 136) -> 1",
                                                "5 UnitIsDead(object 251) -> 0"}));
    // A dead unit's slot is set to -1 and so is not visited again, while the living unit keeps its
    // place.
    EXPECT_EQ(level.State().proximity[7], -1);
    EXPECT_EQ(level.State().proximity[2], 251);
}

TEST(Level13Test, KillZoneFiresFourSecondsAfterEntryWhereverThePlayerIsThen) {
    using namespace level13;
    Level13 level;
    level.StartWith([](LevelState& s) { s.zone = ZONE_OUTSIDE_CAMP; });
    level.At(kFirst, {53});
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitAttackFor(unit 243, unit 323, 16)", "UnitAttackFor(unit 246, unit 323, 16)",
                               "UnitAttackFor(unit 384, unit 323, 16)", "UnitAttackFor(unit 383, unit 323, 16)",
                               "DetectionMonitorEnable(1)", "SetAlarmLevel(1, 1)"}))
        << level.Dump();
    // The clock is read after the frame that noticed the entry, not before it. With steps of 50 ms
    // the measured time can therefore be up to one frame short of 4000, which gives the range 3950
    // to 4000 below.
    const uint32_t entered = level.World().gameTime;
    level.At(kFirst, {});
    level.RunFor(1000);
    level.At(kFirst, {54});  // kill zone B while the timer runs: not started again
    level.RunFor(1000);
    level.At(kFirst, {});
    // About two of the four seconds are left, or some forty frames. The limit of 100 only ends the
    // loop if the shot does not come.
    for (int i = 0; i < 100 && level.Never("MissionEnd*"); ++i) level.Frame();
    const uint32_t fired = level.World().gameTime - entered;
    EXPECT_GE(fired, 3950u);
    EXPECT_LE(fired, 4000u);
    // The guns are ordered to attack once, on the first entry. Stepping into region 54 while the
    // timer ran must not give the order again.
    EXPECT_EQ(level.Count("UnitAttackFor(unit 243, unit 323, 16)"), 1);
    EXPECT_TRUE(level.InOrder({"UnitSay(unit 243, sound 0, bank MG42.sbk, 5000, null)", "UnitKill(object 323)*",
                               "event 1 (323, -1)", "MissionEnd(1, 1)"}))
        << level.Dump();
}

TEST(Level13Test, CutScenePauseIsChargedWholeAndTimersRunOutInIndexOrder) {
    using namespace level13;
    Level13 level;
    level.StartWith([](LevelState& s) {
        // The times are chosen so that the order of running out differs from the index order. By
        // time it would be 6, 10, 9, 3; the level must handle them as 3, 6, 9, 10.
        const int32_t timers[] = {3, 6, 9, 10};
        const float left[] = {4.0f, 1.0f, 3.0f, 2.0f};
        for (int i = 0; i < 4; ++i) {
            s.timerRunning[timers[i]] = 1;
            s.timerRemaining[timers[i]] = left[i];
        }
        s.zone = ZONE_HUT_104;
        // Status 0 together with CS_KEY puts the level in the middle of the key cut-scene, so no
        // timer may act until that movie has ended.
        s.sg_gameOrMovieStatus = 0;
        s.cutScene = CS_KEY;
        s.progress |= PF_KEY_SCENE;
    });
    level.At(kFirst, {57, 24});
    level.stepMilliseconds = 1000;
    // Eight seconds pass, twice the longest timer, yet none of the timers' calls may appear while
    // the cut-scene is on.
    level.Frame(8);
    EXPECT_TRUE(level.Never("UnitTimeInState*"));
    EXPECT_TRUE(level.Never("UnitAttackFor*"));
    level.stepMilliseconds = 50;
    level.MovieEnded("Level13_Talk_to_Kessary_Key");
    // Cleared after the movie's end has been handled, so the expected lines must come from the
    // next frame. That frame is only 50 ms long; the timers run out in it because the eight
    // seconds of pause are charged at once.
    level.ClearLog();
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitTimeInState(unit 358)*", "UnitSayDefault(unit 447, sound 768*",
                               "UnitAttackFor(unit 241, unit 453, 4)", "UnitSay(unit 325, sound 510, bank GermanGuard.sbk, 1200, null)"}))
        << level.Dump();
    for (const int32_t timer : {6, 9, 10}) EXPECT_EQ(level.State().timerRunning[timer], 0) << timer;
    EXPECT_EQ(level.State().timerRunning[3], 1);  // started again: unit 358 has not stood long enough
}

TEST(Level13Test, GuardInRegion70FailsOnlyOutsideTheCamp) {
    using namespace level13;
    struct Case {
        int32_t zone;
        std::initializer_list<int32_t> regions;
        bool fails;
    };
    // The regions given to the player agree with the zone in each row, so the level's own zone
    // tracking doesn't move it elsewhere before the check.
    const Case cases[] = {{ZONE_OUTSIDE_CAMP, {}, true}, {ZONE_CAMP_2, {10}, false}, {ZONE_TUNNEL, {66}, false},
                          {ZONE_HUT_104, {57}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Level13 level;
        level.StartWith([&c](LevelState& s) { s.zone = c.zone; });
        level.At(kFirst, c.regions);
        level.At(384, {70});
        // Two frames, so that a failure repeated on the second one would make the count 2.
        level.Frame(2);
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), c.fails ? 1 : 0) << level.Dump();
        if (c.fails) {
            EXPECT_TRUE(level.InOrder({"HudCloseMessage()", "HudShowMessage(text 230053375)", "PlayerSetControl(0)*"}));
        }
    }
}

TEST(Level13Test, PlayerSwapChangesTheControlledUnitAndTheSides) {
    using namespace level13;
    Level13 level;
    level.StartWith([](LevelState& s) {
        s.zone = ZONE_TUNNEL;
        s.progress |= PF_ITEM351 | PF_ENTERED_TUNNEL;
    });
    level.At(kFirst, {64, 66});
    level.RunFor(2100);
    ASSERT_EQ(level.Count("TriggerEMovie(movie \"Level13_Player_Swap\", 6) -> 1"), 1) << level.Dump();
    // The cut-scene has started but not ended, and until its end unit 323 remains the player's.
    EXPECT_EQ(level.State().playerUnit, kFirst);
    level.MovieEnded("Level13_Player_Swap");
    EXPECT_TRUE(level.InOrder({"PlayerSetUnit(unit 381)*", "HLOSetPlayer(object 323, 2)*", "HLOSetPlayer(object 381, 0)*",
                               "UnitPlaceAtWaypointAndForget(object 323, waypoint 178)*", "PlayerGiveItem(item 351)*",
                               "LadderSetEnabled(object 374, 1)*"}))
        << level.Dump();
    EXPECT_EQ(level.State().playerUnit, kSecond);
    // The new unit is the player's: it is asked for context actions and answered as the player
    // when seen; the first unit is now an escapee.
    level.World().holding = {{kSecond, 351}};
    level.At(kSecond, {51});
    EXPECT_EQ(level.ContextQuery(kSecond), 35);
    EXPECT_EQ(level.ContextQuery(kFirst), 0);
    EXPECT_EQ(level.Event(EvSighting::code, {kSecond, 254, 0, 0})[EvSighting::answer], 10);
    // The same sighting now gives opposite answers: 10 for 381, which is the player, and 0 for
    // 323. The rope is in state 0 here, so seeing 323 starts no escapee cut-scene either.
    EXPECT_EQ(level.Event(EvSighting::code, {kFirst, 254, 0, 0})[EvSighting::answer], 0);
    // After a load the game's sides of the two units are set again.
    const HarnessSave save = level.Save();
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    // Which side a unit is on belongs to the game and not to the level's block, so the level must
    // set both again when event 77 reports the load.
    EXPECT_TRUE(level.InOrder({"event 77", "HLOSetPlayer(object 323, 2)*", "HLOSetPlayer(object 381, 0)*"})) << level.Dump();
}

TEST(Level13Test, RefusedSwapCutSceneSwapsNothing) {
    using namespace level13;
    Level13 refused;
    refused.StartWith([](LevelState& s) { s.zone = ZONE_TUNNEL; });
    refused.World().movies.clear();
    refused.At(kFirst, {64, 66});
    // Well past the 2.1 s after which the swap cut-scene starts in the test above, so the attempt
    // has been made and refused by now.
    refused.RunFor(3000);
    EXPECT_TRUE(refused.Never("PlayerSetUnit(unit 381)*"));
    EXPECT_EQ(refused.State().playerUnit, kFirst);
}

// The log without the proximity step's lines: its frame counter and round-robin position are not
// saved, so after a load it visits the listed units in another phase (a range test, then an
// activation or deactivation right after the HLOIsActive question).
std::vector<std::string> WithoutProximitySteps(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    std::string lastActiveQuestion;
    for (const std::string& line : lines) {
        // The step's range tests are known by their last arguments, 4000 or 8000 followed by 0.
        // Range tests with other distances come from elsewhere and are kept.
        const bool question = CLevelHarness::Matches("UnitIsDead(*", line) ||
                              (CLevelHarness::Matches("UnitsWithinRange(*", line) &&
                               (line.find(", 4000, 0)") != std::string::npos || line.find(", 8000, 0)") != std::string::npos));
        if (question) continue;
        if (CLevelHarness::Matches("HLOIsActive(*", line)) {
            // Keeps the argument part with its brackets, such as "(object 251)", so that it can be
            // joined to a row name and compared with the next line.
            lastActiveQuestion = line.substr(line.find('('), line.find(')') - line.find('(') + 1);
            continue;
        }
        const bool follows = !lastActiveQuestion.empty() &&
                             (line == "HLOActivate" + lastActiveQuestion || line == "HLODeactivate" + lastActiveQuestion);
        // Cleared after one line, so only an activation directly behind the question is dropped.
        // Others, such as HLOActivate(object 381) at the tunnel, stay in the log and are compared.
        lastActiveQuestion.clear();
        if (!follows) kept.push_back(line);
    }
    return kept;
}

TEST(Level13Test, SaveAndLoadAtAMidpointGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // Point 5 lies before the pick-up of item 365, with the distraction accepted; point 10 lies
    // after the swap, with unit 381 as the player.
    for (const size_t point : {size_t(5), size_t(10)}) {
        SCOPED_TRACE(steps[point].name);
        // The log of an uninterrupted run from the same step on, which the resumed run must
        // reproduce line for line.
        const std::vector<std::string> expected = WithoutProximitySteps(StraightRunFrom<Level13>(steps, point));

        Level13 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        const LevelState before = resumed.State();
        // The restored start adds its distraction record again; the game hands out another index,
        // and the block's copy replaces it.
        resumed.World().distractionAnswer = 9;
        resumed.ClearLog();
        ASSERT_TRUE(resumed.Restore(save));
        EXPECT_EQ(resumed.Count("MissionAddDistraction(*"), 1);
        const HarnessSave again = resumed.Save();
        // Saving straight after the load must give the same bytes. This would fail if a field were
        // not restored, or if the new index 9 were kept instead of the saved 5.
        EXPECT_EQ(again.block, save.block);
        ASSERT_TRUE(resumed.Restore(again));
        EXPECT_EQ(resumed.Count("MissionAddDistraction(*"), 2);
        // The log covers two restores, and each start adds ten objectives, hence 20 calls. The
        // world still holds ten, so loading twice makes no duplicates.
        EXPECT_EQ(resumed.Count("MissionAddObjective(*"), 20);
        EXPECT_EQ(resumed.World().objectives.size(), 10u);
        EXPECT_EQ(resumed.State().distractionRecord, 5);
        EXPECT_EQ(resumed.State().progress, before.progress);
        // Back to the value of the straight run, so that the rest is played in the same world. The
        // log is then cleared to begin at the same step as the expected one.
        resumed.World().distractionAnswer = 5;
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(WithoutProximitySteps(resumed.Lines()), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

TEST(Level13Test, QueryAnswerTable) {
    using namespace level13;
    // One event with its words and the word that is checked afterwards. The level writes into the
    // block it is given, so answerWord is an index into it. Event 59 uses two: word 1 turns from
    // 124 into 125 for unit 381, and word 2 holds the answer 1.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(Level13&)> world;
        int code;
        std::vector<int> words;
        int answerWord;
        int answer;
    };
    const auto none = [](LevelState&) {};
    const auto nothing = [](Level13&) {};
    const Case cases[] = {
        {"37 player outside the permitted areas", none, nothing, 37, {kFirst, 254, 0, 0}, 2, 10},
        {"37 player in one", none, [](Level13& l) { l.At(kFirst, {57, 24, 28}); }, 37, {kFirst, 254, 0, 0}, 2, 0},
        {"38", none, nothing, 38, {kFirst, 254, 0, 0}, 2, 0},
        {"44", none, nothing, 44, {kFirst, 1}, 2, 1},
        {"45", none, nothing, 45, {kFirst, 1}, 2, 1},
        {"47 trolley 399 outside region 74", none, nothing, 47, {kFirst, 399, 1}, 2, 0},
        {"47 trolley 399 in region 74", none, [](Level13& l) { l.World().playerRegions = {74}; }, 47, {kFirst, 399, 1}, 2, 1},
        {"47 trolley 400 in region 73", none, [](Level13& l) { l.World().playerRegions = {73}; }, 47, {kFirst, 400, 1}, 2, 1},
        {"47 another vehicle", none, nothing, 47, {kFirst, 12, 0}, 2, 1},
        {"59 unit 323's word", none, nothing, 59, {kFirst, 124, 0}, 1, 124},
        {"59 unit 381's word", none, nothing, 59, {kSecond, 124, 0}, 1, 125},
        {"59 another unit's word", none, nothing, 59, {254, 124, 0}, 1, 126},
        {"59 answer", none, nothing, 59, {254, 124, 0}, 2, 1},
        {"65 permitted", none, [](Level13& l) { l.At(kFirst, {57, 24, 30}); }, 65, {kFirst}, 1, 1},
        {"65 not", none, nothing, 65, {kFirst}, 1, 0},
        {"61 hut region", none,
         [](Level13& l) {
             l.World().playerRegions = {15};
             l.World().detectionMonitor = 1;
             l.World().movementMode[kFirst] = 0;
         },
         61, {254}, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level13 level;
        level.StartWith(c.state);
        level.At(kFirst, {57, 24});
        // Applied after the default placing in the hut, so a row can replace the player's regions,
        // as the one with region 28 does.
        c.world(level);
        level.Frame();
        const std::vector<int> block = level.Event(c.code, c.words);
        // The result tells whether the code was handled at all; the answer is a separate word. An
        // answer of 0 still comes with a result of 1.
        EXPECT_EQ(level.result, 1);
        EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer) << level.Dump();
    }
    // Codes handled with no action, and one outside the table.
    Level13 level;
    ASSERT_TRUE(level.Start());
    for (const int code : {18, 50, 52, 53, 54, 55, 74}) {
        level.ClearLog();
        level.Event(code, {1, 2});
        EXPECT_EQ(level.result, 1) << code;
    }
    // A code the level doesn't handle gives the result 0, which tells it apart from the codes
    // above that are accepted without doing anything.
    level.Event(3, {});
    EXPECT_EQ(level.result, 0);
}

TEST(Level13Test, BlocksWithAHutCheckIndexOutsideTheListAreRefused) {
    HarnessSave save;
    {
        Level13 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        save = level.Save();
    }
    struct Case {
        size_t offset;
        int32_t value;
        bool loads;
    };
    // The list has eight guards, so 7 is the last index accepted, and 8 and -1 are just outside on
    // either side. The other three fields load even with values no state has, and five frames then
    // check that the level runs on with them.
    const Case cases[] = {
        {offsetof(LevelState, hutCheckIndex), 8, false},  {offsetof(LevelState, hutCheckIndex), -1, false},
        {offsetof(LevelState, hutCheckIndex), 7, true},   {offsetof(LevelState, ropeState), 99, true},
        {offsetof(LevelState, distractionState), -5, true}, {offsetof(LevelState, zone), 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " = " + std::to_string(c.value));
        HarnessSave changed = save;
        // Overwrites only the four bytes of one field, so the rest of the block is as the level
        // saved it and a refusal can only come from this value.
        std::memcpy(changed.block.data() + c.offset, &c.value, sizeof c.value);
        Level13 restored;
        EXPECT_EQ(restored.Restore(changed), c.loads);
        if (c.loads) restored.Frame(5);
    }
}

TEST(Level13Test, RandomBlocksAndEventsNeverCrash) {
    // The seed is fixed and the sequence of mt19937 is laid down by the C++ standard, so every run
    // sees the same blocks and events and a failure can be repeated.
    std::mt19937 random(13);
    int refused = 0;
    for (int round = 0; round < 40; ++round) {
        // The plain harness: the ids here are random, not the level's.
        CLevelHarness level("Level13", CLevelHarness::LevelFolder());
        for (const char* movie : kMovies) level.World().movies.insert(movie);
        ASSERT_TRUE(level.Start());
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        // A random 32-bit index is almost certainly outside 0 to 7, so the even rounds test the
        // refusal. The odd rounds get a valid index, load, and go on to the events with all other
        // fields random.
        if (round % 2) {
            const int32_t index = static_cast<int32_t>(random() % 8);
            std::memcpy(bytes.data() + offsetof(LevelState, hutCheckIndex), &index, 4);
        }
        // A null result means the block was refused. Otherwise it points behind the last byte
        // read, which must be 244 bytes in, whatever the contents were.
        const char* end = level.LoadBlock(bytes.data());
        if (!end) {
            ++refused;
            continue;
        }
        EXPECT_EQ(end, bytes.data() + 244);
        for (int code = 0; code < kLevelEventCount; ++code) {
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                // These four events are sent without a block, so they can't go through the random
                // words below.
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded(kMovies[round % 10]);
            } else {
                level.Event(code, {static_cast<int>(random() % 500), static_cast<int>(random()),
                                   static_cast<int>(random() % 40), static_cast<int>(random())});
            }
            // A frame after every tenth code lets the per-frame code work on the state the random
            // events have left, and not only at the end.
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(5000);
    }
    // Both outcomes must occur. If no block were refused, or all of them, half of this test would
    // be checking nothing.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 40);
}

}  // namespace level13_test
