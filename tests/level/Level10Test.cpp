// Level10 in the harness: the walkthrough to success and its save and load at the escort, the
// countdown's two ends, the gate and the escort, the exit officer's check, the queries' answers,
// the restore of lines and the inspection, refused ending cut-scenes, the camp population (the
// placement count, the proximity list's rhythm, the outside group, the chatter and the two bounded
// searches), and refused or odd blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level10 {
#include "levels/Level10/Level10State.h"
}

// A named namespace: the level tests are compiled together (unity build), each in its own.
namespace level10_test {

using namespace level10;
using level10::LevelState;
using level10::kTimerCount;

// Constructing a Level10 puts these names into the fake world's set of cut-scenes, and a cut-scene
// found there is logged as "-> 1" when the level triggers it. A test that needs a refusal erases
// one name before the level starts and then expects "-> 0".
const char* const kMovies[] = {"Level10_Kommondants_Aide", "Level10_Roll_Call_Failed", "Level10_Roll_Call_Missed",
                               "Level10_Roll_Call",        "Level10_Pows_Escape",      "Level10_Pows_Captured",
                               "Level10_End_Level",        "Level10_Talk_to_Sorvin_Escape",
                               "Level10_Talk_to_Gate_Officer"};

// The log lines of the three ways the mission ends. The capture at the exit checkpoint gives (1,
// 1), the failed or missed roll call gives (1, 0), and success gives (2, 0). A swapped second
// argument would therefore show up as the wrong kind of failure.
const char* const kFail = "MissionEnd(1, 1)";
const char* const kRollCallFail = "MissionEnd(1, 0)";
const char* const kSuccess = "MissionEnd(2, 0)";

// One run of the level together with its fake world. The helpers send the game's events in the
// form the level expects, and the tests then read the call log or the state block. Tests that go
// on to a second Level10 in the same scope unload the first one before starting the second, so two
// started levels do not overlap.
class Level10 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // The check sits in the destructor so that it sees everything the run asked of the game, and
    // so that it also runs when an ASSERT leaves the test early. checkNeeds has to be cleared
    // before the object goes out of scope.
    ~Level10() { if (checkNeeds) ExpectNeedsListed(*this); }
    // Movement mode 2 is the player's normal posture here. Cases about lying down set it to 0,
    // which withdraws the stamp action and makes the hiding regions count.
    Level10() : CLevelHarness("Level10", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
        World().movementMode[160] = 2;
    }
    // The player stands in these regions (as the player's side and as unit 160).
    void Enter(std::initializer_list<int32_t> regions) {
        // Replaces the regions and does not add to them: after Enter({64, 30}), a call of
        // Enter({12}) leaves the player in 12 alone. Regions that should stay must be named again,
        // which is why the walkthrough repeats 64 and 30.
        World().playerRegions = regions;
        // The world holds region membership twice, once for the player and once as (unit, region)
        // pairs. Both must agree, or the level would get different answers depending on which it
        // asks. Pairs of other units are carried over untouched.
        std::set<std::pair<int32_t, int32_t>> kept;
        for (const auto& entry : World().unitInRegion) {
            if (entry.first != 160) kept.insert(entry);
        }
        for (const int32_t region : regions) kept.insert({160, region});
        World().unitInRegion = kept;
    }
    // Sends the query for unit 160 and reads the answer from the block after the level has written
    // to it. 0 means that no action is offered; any other value is the code to hand to Use.
    int Query() { return Event(EvContextActionQuery::code, {160})[EvContextActionQuery::answer]; }
    void Use(int32_t code) { Event(EvContextActionUsed::code, {160, code}); }
    void PickUp(int32_t item) { Event(EvItemPickedUp::code, {160, item}); }
    // The event carries the unit and a 0 but not the state that ended. The movement state must
    // therefore be in the world before the event is sent, or the level could not tell which
    // animation finished.
    void AnimationDone(int32_t unit, int32_t state) {
        World().movementState[unit] = state;
        Event(EvAnimationFinished::code, {unit, 0});
    }
    // Returns a copy of the running level's block, so changing the result does not reach the
    // level. Use Poke or StartWith to alter the state, and call State again after each event or
    // frame to see new values.
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // An ASSERT inside a helper leaves just the helper, not the test that called it. If the
        // start or the restore fails, the test carries on with an unprepared level, so look at the
        // first reported failure.
        ASSERT_TRUE(Start());
        Frame();
        // The save is taken after the first frame, so the work of that frame is already done and
        // cannot overwrite the edits. Anything the edit leaves alone keeps its value from a normal
        // start, including timer 30, which is running by then.
        HarnessSave save = Save();
        LevelState state;
        // The block is a plain run of bytes, so it is copied into a real LevelState, edited and
        // copied back. This relies on LevelState being trivially copyable and no larger than the
        // saved block.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Drops the calls made by the start, the first frame and the restore, so that Count, Never
        // and InOrder see just what the test itself causes.
        ClearLog();
    }
    // Edits the running level's block through LevelLoad alone, keeping what event 77 would clear.
    void Poke(const std::function<void(LevelState&)>& edit) {
        // Unlike StartWith there is no new start and no event 77, so the fake world and the
        // records of ambient speakers stay as they are. The log is cleared at the end, so later
        // counts begin from the edit.
        std::vector<char> bytes = SaveBytes();
        LevelState state;
        std::memcpy(&state, bytes.data(), sizeof state);
        edit(state);
        std::memcpy(bytes.data(), &state, sizeof state);
        // LoadBlock is given a block of the full save size, while SaveBytes returns just the bytes
        // the level wrote. The zero padding keeps a read of the whole block inside the buffer.
        bytes.resize(kLevelSaveBlockSize, 0);
        ASSERT_NE(LoadBlock(bytes.data()), nullptr);
        ClearLog();
    }
};

// Only timer 30 (the chatter) runs after the first frame; the edits below start from quiet timers.
void StopTimers(LevelState& s) {
    // Clears the running marks and leaves the remaining times alone. Call it first in an edit: a
    // timer switched on before this call would be stopped again.
    for (int32_t i = 0; i < kTimerCount; ++i) s.timerRunning[i] = 0;
}

using Step = std::function<void(Level10&)>;
// A named piece of the walkthrough. The name goes into the failure trace, and run sends the events
// and changes the world for that piece.
struct WalkStep {
    const char* name;
    Step run;
};

// The level as a player goes through it, kept in the hut area (region 30) while in the camp.
std::vector<WalkStep> Walkthrough() {
    // Steps build on the world left by the ones before them (held items, regions, distances), so
    // they work only in this order and from the first. SaveAndLoadDuringTheEscort addresses them
    // by index (1, 8 and 10), so inserting or removing a step moves its save points.
    return {
        {"arrival", [](Level10& l) {
             l.Enter({64, 30});
             l.Frame(3);
         }},
        {"uniform and knife", [](Level10& l) {
             l.PickUp(439);
             l.PickUp(167);
             l.Frame();
             l.Game().EndSpeech(160);
         }},
        {"uniform change", [](Level10& l) {
             // The change takes three things together: the knife in hand, the ability to take an
             // action, and region 11. The query must offer 19 before Use(19) is sent, and the
             // finished animation, state 129, closes the exchange.
             l.World().holding = {{160, 167}};
             l.World().canTakeAction = {160};
             l.Enter({64, 30, 11});
             EXPECT_EQ(l.Query(), 19);
             l.Use(19);
             l.AnimationDone(160, 129);
             l.Enter({64, 30});
             l.Frame(2);
         }},
        {"pass", [](Level10& l) {
             // Picking up the pass makes unit 149 speak, not the player, so the speech end has to
             // name 149. An end reported for 160 would not match the line in progress.
             l.PickUp(538);
             l.Frame();
             l.Game().EndSpeech(149);
             l.Frame(2);
         }},
        {"stamping", [](Level10& l) {
             // Stamping wants item 538 in hand in region 38. canTakeAction is still set from the
             // uniform change. The expected log then has objective 4, the countdown on the HUD and
             // item 537 being given.
             l.World().holding = {{160, 538}};
             l.Enter({64, 30, 38});
             EXPECT_EQ(l.Query(), 19);
             l.Use(19);
             l.AnimationDone(160, 211);
             l.Frame();
         }},
        {"the aide", [](Level10& l) {
             // The step puts item 537 in the player's hand itself, as the aide is to be met with
             // the stamped pass. The cut-scene has no playing time, so MovieEnded has to report
             // its end before the level goes on.
             l.World().holding = {{160, 537}};
             l.Enter({64, 30});
             l.Frame();
             l.MovieEnded("Level10_Kommondants_Aide");
             l.Frame(2);
         }},
        {"roll call", [](Level10& l) {
             // The hands are emptied before region 39 is entered. With the uniform (439) in hand
             // there during the countdown, the level plays Level10_Roll_Call_Failed instead, as
             // the refused cut-scene cases show.
             l.World().holding.clear();
             l.Enter({64, 30, 39});
             l.Frame();
             l.MovieEnded("Level10_Roll_Call");
             l.Enter({64, 30});
             l.Frame(2);
         }},
        {"escape talk", [](Level10& l) {
             // Prisoner 141 having the player in view makes the query answer 17. The view is
             // cleared after the talk so that it offers nothing later, and both prisoners are put
             // 200 away, within the 500 at which they follow.
             l.World().holding = {{160, 439}};
             l.World().inViewCone = {{141, 160}};
             EXPECT_EQ(l.Query(), 17);
             l.Use(17);
             l.MovieEnded("Level10_Talk_to_Sorvin_Escape");
             l.World().inViewCone.clear();
             l.World().distances = {{{140, 160}, 200.0f}, {{141, 160}, 200.0f}};
             l.RunFor(3000);
         }},
        {"through the gate", [](Level10& l) {
             // Officer 136 accepts the papers in region 0, and then everybody is moved through.
             // The gate closes once both prisoners have z of at least 4105: 140 stands at 4200 and
             // 141 exactly on the line at 4105. Their distances to the gate are not set, which
             // counts as far away.
             l.Enter({64, 30, 0});
             l.Event(EvIdCheckJudged::code, {160, 136, 1});
             l.Frame();
             l.World().unitPositions[140] = {0.0f, 0.0f, 4200.0f};
             l.World().unitPositions[141] = {0.0f, 0.0f, 4105.0f};
             l.Enter({12});
             l.Frame(2);
             l.Enter({41});
             l.Frame();
             l.Game().EndSpeech(160);
         }},
        {"exit officer", [](Level10& l) {
             l.Event(EvWaypointReached::code, {140, 250});
             l.Event(EvWaypointReached::code, {141, 245});
             l.Event(EvIdCheckJudged::code, {160, 444, 1});
             l.MovieEnded("Level10_Pows_Escape");
             l.RunFor(6000);
             l.Game().EndSpeech(160);
         }},
        {"timetable", [](Level10& l) {
             // The timetable (458) completes objective 8. Together with the escape it is what
             // makes the return to the camp end the mission.
             l.PickUp(458);
             l.Frame();
             l.Game().EndSpeech(160);
         }},
        {"back in the camp", [](Level10& l) {
             // Coming back into region 0 from outside, with the prisoners gone and the timetable
             // picked up, triggers the final cut-scene. MovieEnded then brings the mission name,
             // the music and the success.
             l.Enter({0});
             l.Frame();
             l.MovieEnded("Level10_End_Level");
             l.Frame(5);
         }},
    };
}

// Runs the whole walkthrough on one level without a save and compares the log with the main events
// of a successful mission. The trace names the step in which an expectation failed.
TEST(Level10Test, WalkthroughEndsInSuccessOnce) {
    Level10 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // The list is a thread through the log, not the whole log: other calls may lie between two
    // entries. A trailing * stands for arguments that are left open. An entry may be added only at
    // the place where its call really happens.
    EXPECT_TRUE(level.InOrder({
        "event 5 (160, 439)",
        "MissionCompleteObjective(0)",
        "event 5 (160, 167)",
        "UnitSayDefault(unit 160, sound 787, bank Level10Speech.sbk, 600)",
        "UnitRequestAction(unit 160, 118)*",
        "HLOActivate(object 442)",
        "MissionCompleteObjective(2)",
        "event 5 (160, 538)",
        "UnitSayDefault(unit 149, sound 1008, bank Level10Speech.sbk, 600)",
        "GruntSetMovementState(unit 160, 211)",
        "MissionCompleteObjective(4)",
        "HudStartTimer(360000)",
        "PlayerGiveItem(item 537)*",
        "TriggerEMovie(movie \"Level10_Kommondants_Aide\", 6) -> 1",
        "HudStartTimer(0)",
        "TriggerEMovie(movie \"Level10_Roll_Call\", 6) -> 1",
        "MissionCompleteObjective(5)",
        "TriggerEMovie(movie \"Level10_Talk_to_Sorvin_Escape\", 6) -> 1",
        "MissionCompleteObjective(6)",
        "UnitStartDistracted(unit 140, 95)",
        "UnitSetCheckIdItem(unit 444, item 537)",
        "event 54 (160, 136, 1)",
        "DoorOpen(door 163)*",
        "DoorClose(door 163, 0)*",
        "UnitSayDefault(unit 160, sound 791, bank Level10Speech.sbk, 600)",
        "event 54 (160, 444, 1)",
        "TriggerEMovie(movie \"Level10_Pows_Escape\", 6) -> 1",
        "MissionCompleteObjective(7)",
        "UnitSayDefault(unit 160, sound 775, bank Level10Speech.sbk, 600)",
        "event 5 (160, 458)",
        "MissionCompleteObjective(8)",
        "TriggerEMovie(movie \"Level10_End_Level\", 6) -> 1",
        "MissionSetNameId(text 3947817782)",
        "SoundPlayMusic(bank Level10Music.sbk, sound 23, 1)",
        kSuccess,
    })) << level.Dump();
    // Twenty more frames after the end show that the level does not end the mission a second time
    // while the game is still running it.
    level.Frame(20);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    // The condition key + 1 < size leaves out the last objective. With ten objectives the loop
    // covers keys 0 to 8, and key 9 is checked on its own below. An objective added at the end
    // would change which one is left out.
    for (size_t key = 0; key + 1 < level.World().objectives.size(); ++key) {
        EXPECT_TRUE(level.World().objectives[key].completed) << key;
    }
    EXPECT_FALSE(level.World().objectives[9].completed);  // J is never completed
}

// Saved during the escort (and at the start and before the timetable), loaded into a new copy and
// finished: the rest of the run asks the same of the game as the run never interrupted.
TEST(Level10Test, SaveAndLoadDuringTheEscortGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // Each number is the index of the first step not yet run when the save is made: 1 saves after
    // the arrival, 8 after the escape talk with the prisoners following, and 10 after the exit
    // officer with the timetable still to be found.
    for (const size_t point : {size_t(1), size_t(8), size_t(10)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level10>(steps, point);

        Level10 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        // Pins the size of the saved block. Adding, removing or widening a field of LevelState
        // changes it and shows here, which is the sign that blocks saved with the earlier layout
        // no longer fit.
        EXPECT_EQ(save.block.size(), 396u);
        // Copied by value, because the restore may rebuild the world's list and a reference would
        // then compare the list with itself.
        const std::vector<FakeObjective> before = resumed.World().objectives;
        ASSERT_TRUE(resumed.Restore(save));
        // Saving again straight after the load must give the same bytes. The restored event
        // therefore may not alter the block at these points, which also means that no ambient
        // speaker is on record there, as the load would clear it.
        EXPECT_EQ(resumed.SaveBytes(), save.block);
        ASSERT_EQ(resumed.World().objectives.size(), before.size());
        for (size_t key = 0; key < before.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].textId, before[key].textId);
            EXPECT_EQ(resumed.World().objectives[key].shown, before[key].shown);
            EXPECT_EQ(resumed.World().objectives[key].completed, before[key].completed);
        }
        // The load makes calls of its own, such as event 77. They are dropped so that the
        // remaining lines can be compared one to one with those of the uninterrupted run.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.Count(kSuccess), 1);
    }
}

// Timer 10 is the countdown. When it runs out with the detection monitor on, the mission fails in
// the same frame without a cut-scene. With the monitor off the level triggers the missed roll call
// and fails when that cut-scene has ended.
TEST(Level10Test, CountdownEndWithTheMonitorOnFailsAtOnceAndOffPlaysTheMissedRollCall) {
    for (const int monitor : {1, 0}) {
        SCOPED_TRACE(monitor);
        Level10 level;
        level.StartWith([](LevelState& s) {
            StopTimers(s);
            s.timerRunning[10] = 1;
            // Timer values are in seconds. 0.01 is less than one frame, so the countdown runs out
            // in the next frame and not during the restore.
            s.timerRemaining[10] = 0.01f;
        });
        level.World().detectionMonitor = monitor;
        level.Frame();
        if (monitor) {
            EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level10Music.sbk, sound 25, 1)", kRollCallFail}))
                << level.Dump();
            EXPECT_TRUE(level.Never("TriggerEMovie*"));
        } else {
            EXPECT_TRUE(level.InOrder({"TriggerEMovie(movie \"Level10_Roll_Call_Missed\", 6) -> 1"}));
            // While the cut-scene plays the mission must still be open. The end may come only with
            // MovieEnded on the next line; an end before that would cut the scene off.
            EXPECT_TRUE(level.Never("MissionEnd*"));
            level.MovieEnded("Level10_Roll_Call_Missed");
            EXPECT_TRUE(level.InOrder({"ScreenFadeOut(0, 0, 0, 0)*", "SoundPlayMusic(bank Level10Music.sbk, sound 25, 1)",
                                       kRollCallFail}))
                << level.Dump();
        }
        // The stopped countdown must not run out again, and the ended cut-scene must not end the
        // mission twice.
        level.Frame(5);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// Without an ending's cut-scene in the data its end still comes, as its event 20 would bring it.
TEST(Level10Test, RefusedEndingCutScenesStillEndTheMission) {
    // state prepares the block, cause is the event or frame that makes the level trigger the
    // cut-scene, and ending lists the log lines that would otherwise follow once the cut-scene is
    // over.
    struct Case {
        const char* movie;
        std::function<void(LevelState&)> state;
        std::function<void(Level10&)> cause;
        std::vector<std::string> ending;
    };
    const Case cases[] = {
        {"Level10_End_Level",
         [](LevelState& s) {
             // The two flags say that the prisoners are out and the timetable is picked up, and
             // camp zone 3 is outside. Entering region 0 then counts as coming home, the condition
             // for the final cut-scene.
             s.lf |= LF_ESCAPED | LF_TIMETABLE_PICKED;
             s.campZone = 3;
         },
         [](Level10& l) {
             l.Enter({0});
             l.Frame();
         },
         {"MissionSetNameId(text 3947817782)", "SoundPlayMusic(bank Level10Music.sbk, sound 23, 1)", kSuccess}},
        {"Level10_Roll_Call_Failed",
         [](LevelState& s) {
             // The countdown has 100 seconds left, so the player is in time for the roll call. It
             // fails because he arrives in region 39 with the uniform in his hand.
             s.timerRunning[10] = 1;
             s.timerRemaining[10] = 100.0f;
         },
         [](Level10& l) {
             l.World().holding = {{160, 439}};
             l.Enter({64, 30, 39});
             l.Frame();
         },
         {"SoundPlayMusic(bank Level10Music.sbk, sound 25, 1)", kRollCallFail}},
        {"Level10_Roll_Call_Missed",
         [](LevelState& s) {
             s.timerRunning[10] = 1;
             s.timerRemaining[10] = 0.01f;
         },
         [](Level10& l) { l.Frame(); },
         {"SoundPlayMusic(bank Level10Music.sbk, sound 25, 1)", kRollCallFail}},
        {"Level10_Pows_Captured", [](LevelState&) {},
         [](Level10& l) { l.Event(EvIdCheckJudged::code, {160, 444, 1}); },
         {"PlayerSetControl(0)*", "UnitAttackFor(unit 444, unit 160, 21)", "SoundPlayMusic(bank Level10Music.sbk, sound 25, 1)",
          kFail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie);
        Level10 level;
        // The name must go before StartWith, while nothing has run yet. From then on the trigger
        // is answered with 0 and no MovieEnded will arrive, so the level has to go on to the
        // ending by itself.
        level.World().movies.erase(c.movie);
        level.StartWith(c.state);
        c.cause(level);
        level.Frame(3);
        // Exactly one refused request in the frames after the cause: the level takes the refusal
        // as final and does not ask again each frame.
        EXPECT_EQ(level.Count(std::string("TriggerEMovie(movie \"") + c.movie + "\", 6) -> 0"), 1) << level.Dump();
        const std::vector<std::string>& e = c.ending;
        if (e.size() == 2) {
            EXPECT_TRUE(level.InOrder({e[0], e[1]})) << level.Dump();
        } else {
            EXPECT_TRUE(level.InOrder({e[0], e[1], e[2]})) << level.Dump();
        }
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// Follows the gate through its whole life: forced open, kept open while the player is inside or
// near, closed once he is out and away, and finally released when the closing is reported.
TEST(Level10Test, GateIsForcedOpenAndClosesOnlyAfterThePlayerCrossed) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        // The gate counts as opened from camp zone 1, with the player still in that zone. It may
        // close only after his zone differs from the one in which it was opened.
        s.lf2 |= LF2_GATE_OPENED;
        s.gateOpenedZone = 1;
        s.campZone = 1;
    });
    level.Enter({64, 30});
    level.Frame();
    // The fake door is still shut after the restore while the state says the gate should be open,
    // so the first frame opens it. Afterwards the door reports open and the level leaves it alone.
    EXPECT_EQ(level.Count("DoorOpen(door 163)*"), 1) << level.Dump();
    level.Frame(3);
    EXPECT_EQ(level.Count("DoorOpen(door 163)*"), 1);  // open now: not forced again
    // The game closes it itself: forced open again while the level keeps it open.
    level.Event(EvDoorChanged::code, {163, 3, -1});
    EXPECT_EQ(level.Count("DoorOpen(door 163)*"), 2);
    EXPECT_TRUE(level.Never("DoorClose*"));

    // Across to the outside, but still near the gate: open; farther: closed, once.
    level.World().distances = {{{160, 163}, 250.0f}};
    level.Enter({12});
    level.Frame(3);
    // Region 12 moves the player to camp zone 3, so he has crossed. The gate still stays open
    // because he is 250 from it; crossing alone is not enough.
    EXPECT_EQ(level.State().campZone, 3);
    EXPECT_TRUE(level.Never("DoorClose*"));
    // A distance that is not in the table counts as far away, so clearing the table moves the
    // player clear of the gate. Three frames then give one DoorClose, as the closing mark stops a
    // repeat.
    level.World().distances.clear();
    level.Frame(3);
    EXPECT_EQ(level.Count("DoorClose(door 163, 0)*"), 1) << level.Dump();
    EXPECT_TRUE(level.State().lf2 & LF2_GATE_CLOSING);
    // Its closing reported: the level lets go of the gate.
    level.Event(EvDoorChanged::code, {163, 3, -1});
    // The same door event that led to a reopening above now ends the matter, because
    // LF2_GATE_CLOSING is set. The door's flag 16 is taken off and both gate marks are cleared, so
    // a later change of the door is no longer answered.
    EXPECT_TRUE(level.InOrder({"DoorSetFlags(door 163, 0, 16)*"}));
    EXPECT_EQ(level.State().lf2 & (LF2_GATE_OPENED | LF2_GATE_CLOSING), 0u);
}

TEST(Level10Test, WithAnEscortTheGateClosesOnlyWithBothPrisonersThroughAndClearOfIt) {
    // The gate closes when both prisoners have z of at least 4105 and are more than 300 from it.
    // 4105.0 passes and 4104.9 does not; a distance of 300.0 keeps it open and 300.5 lets it
    // close. One prisoner failing one test is enough to hold the gate.
    struct Case {
        const char* name;
        float z140;
        float z141;
        float gate140;  // distance to the gate, 0 = not known (far)
        float gate141;
        bool closes;
    };
    const Case cases[] = {
        {"both through and clear", 4105.0f, 4300.0f, 0.0f, 0.0f, true},
        {"140 short of the line", 4104.9f, 4300.0f, 0.0f, 0.0f, false},
        {"141 short of the line", 4300.0f, 4000.0f, 0.0f, 0.0f, false},
        {"141 within 300 of the gate", 4300.0f, 4300.0f, 0.0f, 300.0f, false},
        {"140 within 300 of the gate", 4300.0f, 4300.0f, 299.0f, 0.0f, false},
        {"both just over 300 away", 4300.0f, 4300.0f, 300.5f, 301.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        level.StartWith([](LevelState& s) {
            s.lf2 |= LF2_GATE_OPENED;
            s.gateOpenedZone = 1;
            s.campZone = 3;
            // Escort state 3 is the part of the escort after the gate check. It makes the
            // prisoners count in the closing test; without an escort the player's own crossing
            // decides, as in the test before.
            s.escortState = 3;
        });
        // The door is marked open in the world, as it would be after the gate was opened.
        // Otherwise the level would first force it open and the single frame would not show the
        // closing decision.
        level.World().openDoors.insert(163);
        level.World().unitPositions[140] = {0.0f, 0.0f, c.z140};
        level.World().unitPositions[141] = {0.0f, 0.0f, c.z141};
        // A distance of 0 in the table means that the pair is not entered, so the world treats it
        // as far. Entering a real 0 would put the prisoner on the gate.
        if (c.gate140 > 0.0f) level.World().distances[{140, 163}] = c.gate140;
        if (c.gate141 > 0.0f) level.World().distances[{141, 163}] = c.gate141;
        level.Enter({12});
        level.Frame();
        EXPECT_EQ(level.Count("DoorClose*"), c.closes ? 1 : 0) << level.Dump();
    }
}

// The same accepted check leads to the escape or to the capture, and LF_WEARS_UNIFORM decides
// which. The uniform has to be worn; no item is put in the player's hand in this test.
TEST(Level10Test, ExitOfficersCheckWithAndWithoutTheUniform) {
    for (const bool uniform : {true, false}) {
        SCOPED_TRACE(uniform);
        Level10 level;
        level.StartWith([uniform](LevelState& s) {
            s.escortState = 3;
            if (uniform) s.lf |= LF_WEARS_UNIFORM;
        });
        // The last word is the officer's verdict. With 0 nothing is triggered and the escort goes
        // on, so the accepted check sent next still finds the level ready for it.
        level.Event(EvIdCheckJudged::code, {160, 444, 0});  // papers refused: nothing
        EXPECT_TRUE(level.Never("TriggerEMovie*"));
        level.Event(EvIdCheckJudged::code, {160, 444, 1});
        if (uniform) {
            EXPECT_TRUE(level.InOrder({"UnitStopSpeech(unit 444)", "GruntSelectItemAt(unit 444, 0)*",
                                       "TriggerEMovie(movie \"Level10_Pows_Escape\", 6) -> 1",
                                       "UnitSetCheckIdMode(unit 444, 0)", "RegionSetKindOff(region 50, 4)",
                                       "RegionSetKindOn(region 51, 4)"}))
                << level.Dump();
            EXPECT_TRUE(level.State().lf & LF_ESCAPED);
            level.MovieEnded("Level10_Pows_Escape");
            // The end of the cut-scene also ends the escort, so the prisoners no longer follow the
            // player or hold the gate. The mission itself goes on, because the timetable and the
            // way back are still to come.
            EXPECT_EQ(level.State().escortState, 0);
            // Unit 450 is placed at waypoint 79 by a delayed action, not by the end of the
            // cut-scene, so time has to pass before the call appears.
            level.RunFor(600);
            EXPECT_TRUE(level.InOrder({"UnitPlaceAtWaypointAndForget(object 450, waypoint 79)*"})) << level.Dump();
            EXPECT_TRUE(level.Never("MissionEnd*"));
        } else {
            EXPECT_TRUE(level.InOrder({"TriggerEMovie(movie \"Level10_Pows_Captured\", 6) -> 1"}));
            EXPECT_FALSE(level.State().lf & LF_ESCAPED);
            // The capture does not fail the mission when the check is judged but when its
            // cut-scene is over: control is taken, the player is given an action, officer 444
            // attacks, the music plays, and the end comes last.
            level.MovieEnded("Level10_Pows_Captured");
            EXPECT_TRUE(level.InOrder({"PlayerSetControl(0)*", "UnitRequestActionOrIdle(unit 160, 1, 124)*",
                                       "UnitAttackFor(unit 444, unit 160, 21)",
                                       "SoundPlayMusic(bank Level10Music.sbk, sound 25, 1)", kFail}))
                << level.Dump();
            level.Frame(3);
            EXPECT_EQ(level.Count("MissionEnd*"), 1);
        }
    }
}

TEST(Level10Test, QueryAnswerTables) {
    // state edits the block and world the fake game; then code is sent with words. answerWord is
    // the index of the word the level writes its answer to, which differs between events: 2 for
    // those with a subject and an object, 1 for those that name just a unit.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(FakeWorld&)> world;
        int code;
        std::vector<int> words;
        int answerWord;
        int answer;
    };
    const auto none = [](LevelState&) {};
    const auto nowhere = [](FakeWorld&) {};
    // Officer 136 may check papers from the moment he has seen the pass until the player leaves
    // the camp. The first flag opens that window; a case below adds LF_LEFT_CAMP and gets 0 again.
    const auto officerWindow = [](LevelState& s) { s.lf |= LF_GATE_OFFICER_TOOK_PASS; };
    const Case cases[] = {
        {"45 knife in region 25", none, [](FakeWorld& w) { w.playerRegions = {25}; }, 45, {160, 167}, 2, 1},
        {"45 knife elsewhere", none, [](FakeWorld& w) { w.playerRegions = {64}; }, 45, {160, 167}, 2, 0},
        {"45 another item elsewhere", none, nowhere, 45, {160, 439}, 2, 1},
        {"68 officer 136 in his window", officerWindow, nowhere, 68, {160, 136}, 2, 1},
        {"68 officer 136 before his cut-scene", none, nowhere, 68, {160, 136}, 2, 0},
        {"68 officer 136 after the player left the camp",
         [](LevelState& s) { s.lf |= LF_GATE_OFFICER_TOOK_PASS | LF_LEFT_CAMP; }, nowhere, 68, {160, 136}, 2, 0},
        {"68 checker 515 in the window", officerWindow, nowhere, 68, {160, 515}, 2, 0},
        {"37 another unit seen", none, nowhere, 37, {517, 136, 0, 0}, 2, 0},
        {"37 player where he may not be", [](LevelState& s) { s.lf3 &= ~LF3_ALLOWED; }, nowhere, 37, {160, 136, 0, 0},
         2, 10},
        {"37 player with the pass, no uniform in hand", [](LevelState& s) { s.lf3 |= LF3_ALLOWED; },
         [](FakeWorld& w) { w.holding = {{160, 537}}; }, 37, {160, 136, 0, 0}, 2, 6},
        {"37 guard 459 while timer 0 runs",
         [](LevelState& s) {
             // Allowed is set first because it outranks the rest: without it the answer would be
             // 10 for being where the player may not be. With it, guard 459 answers 8 as long as
             // timer 0 runs.
             s.lf3 |= LF3_ALLOWED;
             s.timerRunning[0] = 1;
         },
         nowhere, 37, {160, 459, 0, 0}, 2, 8},
        {"37 the aide within 1000", [](LevelState& s) { s.lf3 |= LF3_ALLOWED; },
         [](FakeWorld& w) { w.distances = {{{173, 160}, 900.0f}}; }, 37, {160, 173, 0, 0}, 2, 1},
        {"37 the aide farther", [](LevelState& s) { s.lf3 |= LF3_ALLOWED; },
         [](FakeWorld& w) { w.distances = {{{173, 160}, 1100.0f}}; }, 37, {160, 173, 0, 0}, 2, 0},
        {"38", none, nowhere, 38, {160, 136, 5, 0}, 2, 0},
        {"44", none, nowhere, 44, {160, 439}, 2, 1},
        {"59", none, nowhere, 59, {160, 124}, 2, 1},
        {"61 hiding region", [](LevelState& s) { s.hidingRegion = 21; }, nowhere, 61, {160}, 1, 21},
        {"65 allowed", [](LevelState& s) { s.lf3 |= LF3_ALLOWED; }, nowhere, 65, {160}, 1, 1},
        {"65 not allowed", [](LevelState& s) { s.lf3 &= ~LF3_ALLOWED; }, nowhere, 65, {160}, 1, 0},
        {"78 player while the ferret suspects", [](LevelState& s) { s.timerRunning[22] = 1; }, nowhere, 78, {160}, 1, 1},
        {"78 player otherwise", none, nowhere, 78, {160}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        // The timers are stopped before the case's own edit, so a case can switch on exactly the
        // timer it is about, such as 0 or 22.
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            c.state(s);
        });
        // The world is set after the restore and no frame is run, so the answer comes from the
        // edited block and the world as given. A frame in between could recompute LF3_ALLOWED and
        // the hiding region.
        c.world(level.World());
        const std::vector<int> block = level.Event(c.code, c.words);
        // The result says that the level handles the event; the answer is separate and may well be
        // 0. For event 38 the answer word is handed in as 5 and must come back as 0, so the level
        // has to write it and not leave it as it was.
        EXPECT_EQ(level.result, 1);
        EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer) << level.Dump();
    }
    // Codes the level does not handle answer 0 and call nothing.
    Level10 level;
    level.StartWith(StopTimers);
    for (const int code : {2, 3, 9, 14, 46, 86}) {
        level.Event(code, {160, 1, 2, 3});
        EXPECT_EQ(level.result, 0) << code;
    }
    // The log holds the events as well as the calls. Six unhandled codes therefore leave exactly
    // six lines, and one more would mean that the level called something in reply.
    EXPECT_EQ(level.Lines().size(), 6u) << level.Dump();
}

TEST(Level10Test, ContextQueryTable) {
    // Every case asks the player's query once. The expected codes are 17 to talk, 19 to act on a
    // thing and 28 at unit 149 while he suspects the player, the code also used to show the pass
    // at the checkpoints.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(FakeWorld&)> world;
        int answer;
    };
    const auto none = [](LevelState&) {};
    const auto line = [](LevelState& s) {
        // Puts a line of the player's in progress. It suppresses the talk to the tailor but not
        // the stamp, so the two cases using it show that the running line blocks talking and not
        // every action.
        s.blockingLine = 787;
        s.blockingSpeaker = 160;
    };
    const Case cases[] = {
        {"nothing", none, [](FakeWorld&) {}, 0},
        {"prisoner 141 for the escape talk", none, [](FakeWorld& w) { w.inViewCone = {{141, 160}}; }, 17},
        {"the tailor", none, [](FakeWorld& w) { w.inViewCone = {{147, 160}}; }, 17},
        {"not while a line runs", line, [](FakeWorld& w) { w.inViewCone = {{147, 160}}; }, 0},
        {"the stamp in region 38", line,
         [](FakeWorld& w) {
             w.holding = {{160, 538}};
             w.playerRegions = {38};
         },
         19},
        {"not lying down", none,
         [](FakeWorld& w) {
             w.holding = {{160, 538}};
             w.playerRegions = {38};
             // Same item and region as the case before, with just the movement mode changed to 0.
             // That alone takes the answer from 19 to 0.
             w.movementMode[160] = 0;
         },
         0},
        {"unit 149 while the ferret suspects",
         [](LevelState& s) { s.timerRunning[13] = 1; }, [](FakeWorld& w) { w.inViewCone = {{149, 160}}; }, 28},
        {"the gramophone", none,
         [](FakeWorld& w) {
             // The gramophone is offered when its environment sound 33 is on, the player is in
             // region 53 and he can take an action. Breaking it switches sound 33 off, after which
             // it is no longer offered.
             w.envSoundsOn = {33};
             w.playerRegions = {53};
             w.canTakeAction = {160};
         },
         19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            c.state(s);
        });
        c.world(level.World());
        EXPECT_EQ(level.Query(), c.answer) << level.Dump();
        // Another unit gets the preset answer.
        EXPECT_EQ(level.Event(EvContextActionQuery::code, {161, 0})[1], 0);
    }
}

// After a load the line in progress starts again from its start, the inspection from its first
// line, and no ambient line is taken as running.
TEST(Level10Test, ALoadRestartsTheBlockingLineAndTheInspectionAndClearsTheAmbientRecords) {
    Level10 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvWaypointReached::code, {450, 84});
    ASSERT_EQ(level.State().conversation, 3);
    level.PickUp(167);
    HarnessSave save = level.Save();
    LevelState state;
    std::memcpy(&state, save.block.data(), sizeof state);
    // Written into the saved bytes because no ambient line is started in this test. The values
    // differ from -1, so the check after the load proves that they were cleared and not just empty
    // from the start.
    state.ambientSpeaker = 520;
    state.lastAmbientSpeaker = 519;
    std::memcpy(save.block.data(), &state, sizeof state);
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_TRUE(level.InOrder({"event 77", "UnitStopSpeech(unit 160)",
                               "UnitSayDefault(unit 160, sound 787, bank Level10Speech.sbk, 600)",
                               "SpeechQueueCreate()*",
                               "SpeechQueueAddUnitLine(1, unit 450, sound 819, bank Level10Speech.sbk, 600, 0, 1)",
                               "SpeechQueueAddUnitLine(1, unit 444, sound 777, bank Level10Speech.sbk, 600, 0, 1)",
                               "SpeechQueuePlay(1)"}))
        << level.Dump();
    const LevelState after = level.State();
    EXPECT_EQ(after.ambientSpeaker, -1);
    EXPECT_EQ(after.lastAmbientSpeaker, -1);
    EXPECT_EQ(after.conversation, 3);
    EXPECT_EQ(after.blockingLine, 787);
    // The inspection's end sends the Kommandant on; a speech end while it runs changes nothing.
    level.Game().EndSpeech(160);
    // The blocking line cannot be finished while the inspection runs. The end of speech queue 1
    // has to come first; it sends 450 on, lets 451 resume and sets conversation to 0. After that
    // the same EndSpeech(160) is accepted.
    EXPECT_EQ(level.State().blockingSpeaker, 160);
    level.Game().EndSpeechQueue(1);
    EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 450, waypoint 111)", "UnitResumeWaypoints(unit 451)*"}));
    EXPECT_EQ(level.State().conversation, 0);
    level.Game().EndSpeech(160);
    EXPECT_EQ(level.State().blockingSpeaker, -1);
}

TEST(Level10Test, SpeechEndsAreRecognisedBySpeakerAndLine) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.blockingLine = 857;
        s.blockingSpeaker = 459;
        s.ambientSpeaker = 553;
    });
    // An ambient line's end only clears the ambient speaker.
    level.Game().EndSpeech(553);
    EXPECT_EQ(level.State().ambientSpeaker, -1);
    EXPECT_EQ(level.State().blockingSpeaker, 459);
    // Another unit's end with this line id is not a pair of the table.
    level.Game().EndSpeech(147);
    EXPECT_EQ(level.State().blockingSpeaker, 459);
    level.Game().EndSpeech(459);
    // The effect tied to this pair: the guard lets go of his target and goes to AI state 2.
    // Speaker and line are reset together, to -1 and 0, so that a repeated end finds no pair.
    EXPECT_TRUE(level.InOrder({"UnitClearTarget(unit 459)", "UnitSetAIState(unit 459, 2)"})) << level.Dump();
    EXPECT_EQ(level.State().blockingSpeaker, -1);
    EXPECT_EQ(level.State().blockingLine, 0);
}

// Where the player may be (event 65's answer) and where he hides (event 61's).
TEST(Level10Test, AllowedAreaAndHidingTable) {
    // lf is added to the flags, and world places the player and sets his posture. hiding is the
    // region reported as his hiding place, with -1 when he is not hidden. Being hidden goes with
    // not being allowed in these cases.
    struct Case {
        const char* name;
        uint32_t lf;
        std::function<void(Level10&)> world;
        bool allowed;
        int32_t hiding;
    };
    const Case cases[] = {
        {"in the camp", 0, [](Level10& l) { l.Enter({64}); }, true, -1},
        {"outside the camp without the uniform", 0, [](Level10& l) { l.Enter({41}); }, false, -1},
        {"outside with the uniform in hand", 0,
         [](Level10& l) {
             l.World().holding = {{160, 439}};
             l.Enter({41});
         },
         true, -1},
        {"the uniform in hand in region 10", 0,
         [](Level10& l) {
             // Region 10 overrides the uniform: with 439 in hand region 41 is allowed, but 41 and
             // 10 together are not.
             l.World().holding = {{160, 439}};
             l.Enter({41, 10});
         },
         false, -1},
        {"region 0 once forbidden", LF_REGION0_FORBIDDEN, [](Level10& l) { l.Enter({64, 0}); }, false, -1},
        {"region 8 once forbidden", LF_REGION8_FORBIDDEN, [](Level10& l) { l.Enter({64, 8}); }, false, -1},
        {"lying in a hut of the camp", 0,
         [](Level10& l) {
             // The player lies in two listed regions at once, 17 and 21, and 21 is the one
             // reported. The order in which the level looks through its huts therefore matters.
             l.World().movementMode[160] = 0;
             l.Enter({64, 17, 21});
         },
         false, 21},
        {"lying outside the huts' list", 0,
         [](Level10& l) {
             // Region 24 hides the player only from outside the camp. Together with 64 it gives no
             // hiding place and he stays allowed; the next case has 24 alone and gets 24.
             l.World().movementMode[160] = 0;
             l.Enter({64, 24});
         },
         true, -1},
        {"lying in region 24 outside the camp", 0,
         [](Level10& l) {
             l.World().movementMode[160] = 0;
             l.Enter({24});
         },
         false, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            s.campZone = 3;  // no zone changes
            s.lf |= c.lf;
        });
        c.world(level);
        // The frame is needed: it works out where the player may be and where he hides and stores
        // both in the block. The two queries below merely answer from there.
        level.Frame();
        EXPECT_EQ(level.Event(EvDisguiseQuery::code, {160})[1], c.allowed ? 1 : 0) << level.Dump();
        EXPECT_EQ(level.Event(EvAlarmTimeoutQuery::code, {160, -1})[1], c.hiding);
    }
}

// Staying in region 0 (or 8) until its timer runs out forbids it; leaving stops the timer; unit
// 205 warns once at region 8.
TEST(Level10Test, WatchedRegionsBecomeForbiddenAfterTheirTimer) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
    });
    // The timer of region 0 is left running for 5000 ms, which is not enough to forbid the region.
    // The next entry has to be followed by 10100 ms before the flag appears.
    level.Enter({64, 0});
    level.RunFor(5000);
    level.Enter({64});
    level.Frame();
    EXPECT_EQ(level.State().timerRunning[1], 0);  // left in time
    level.Enter({64, 0});
    level.RunFor(10100);
    // The flag in lf is lasting, while the answer to event 65 depends on where the player is. He
    // is still in region 0 here, so he is no longer allowed.
    EXPECT_TRUE(level.State().lf & LF_REGION0_FORBIDDEN);
    EXPECT_EQ(level.Event(EvDisguiseQuery::code, {160})[1], 0);

    level.Enter({64, 8});
    level.RunFor(10100);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 205, sound 802, bank Level10Speech.sbk, 600)"), 1) << level.Dump();
    EXPECT_TRUE(level.State().lf & LF_REGION8_FORBIDDEN);
    // With the monitor on, the regions are not watched.
    Level10 alarm;
    // The first level is unloaded before the second one starts. Creating the object above is
    // harmless, because nothing runs until StartWith.
    level.Unload();
    alarm.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
    });
    alarm.World().detectionMonitor = 1;
    alarm.Enter({64, 0});
    // Longer than the 10100 ms that were enough before, so a missing flag is due to the monitor
    // and not to too short a stay.
    alarm.RunFor(11000);
    EXPECT_FALSE(alarm.State().lf & LF_REGION0_FORBIDDEN);
}

TEST(Level10Test, TimerActionsTable) {
    // Each case lets a single timer run out and looks for its calls. runningAfter is 1 for timers
    // that must try again: timer 18 waits until unit 514 has been in its state for more than 3000,
    // so at 3000 it is restarted and at 3001 it deactivates the unit and stops. Timer 27 does the
    // same for unit 460 with 5000.
    struct Case {
        int32_t timer;
        std::function<void(Level10&)> world;
        std::vector<std::string> calls;
        int32_t runningAfter;  // the timer itself, after its action
    };
    const auto nothing = [](Level10&) {};
    const Case cases[] = {
        {9, nothing, {"UnitSayDefault(unit 160, sound 825, bank Level10Speech.sbk, 600)"}, 0},
        {16, [](Level10& l) { l.World().seated[147] = 459; },
         {"UnitClearTarget(unit 459)", "UnitStartDistracted(unit 459, 95)", "SeatStandUp(unit 459, 0)*",
          "UnitSetWaypoint(unit 459, waypoint 148)"},
         0},
        {17, nothing, {"SeatSitDown(seat 147, unit 459, 1)*", "UnitSetAIState(unit 459, 2)"}, 0},
        {18, [](Level10& l) { l.World().timeInState[514] = 3000; }, {}, 1},
        {18, [](Level10& l) { l.World().timeInState[514] = 3001; }, {"HLODeactivate(object 514)"}, 0},
        {27, [](Level10& l) { l.World().timeInState[460] = 5000; }, {}, 1},
        {27, [](Level10& l) { l.World().timeInState[460] = 5001; }, {"HLODeactivate(object 460)"}, 0},
        {29, nothing, {"UnitRequestAction(unit 173, 290)*"}, 0},
        {28, nothing, {"UnitSetWaypoint(unit 173, waypoint 41)", "UnitSetAIState(unit 173, 0)"}, 0},
        {37, nothing, {"SoundPlay(bank Level10.sbk, sound 849)*"}, 0},
        {34, nothing, {"SpawnPointSetup(spawn point 284, 1, 1, 3)*"}, 0},
        {13, nothing, {"UnitSetTarget(unit 150, unit 160)"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            s.campZone = 3;
            s.timerRunning[c.timer] = 1;
            // A running timer with nothing left runs out in the next frame, so zero counts as run
            // out. This must not be read as an idle timer; the running mark alone tells the two
            // apart.
            s.timerRemaining[c.timer] = 0.0f;  // runs out at 0.0
        });
        c.world(level);
        level.Frame();
        for (const std::string& call : c.calls) EXPECT_EQ(level.Count(call), 1) << call << "\n" << level.Dump();
        // The cases without calls are the waiting ones of timers 18 and 27. What must be absent
        // there is the early deactivation of their unit.
        if (c.calls.empty()) {
            EXPECT_TRUE(level.Never("HLODeactivate(*")) << level.Dump();
        }
        EXPECT_EQ(level.State().timerRunning[c.timer], c.runningAfter);
    }
    // Timer 13 does nothing once the ferret's suspicion was answered; timer 28 follows 29.
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
        s.lf2 |= LF2_FERRET_ANSWERED;
        s.timerRunning[13] = 1;
        s.timerRemaining[13] = 0.01f;
    });
    level.Frame();
    EXPECT_TRUE(level.Never("UnitSetTarget(unit 150, unit 160)"));
    // Timer 22 is the suspicion itself, the one that makes event 78 answer 1. With the answer
    // already given, timer 13 must neither set unit 150 on the player nor start it.
    EXPECT_EQ(level.State().timerRunning[22], 0);
}

// Leaving the hut with the pass: the ferret's suspicion, then the player's two comments, whose end
// starts the countdown when the stamping has not.
TEST(Level10Test, HutExitCommentsStartTheCountdown) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
        s.lf |= LF_PASS_PICKED;
    });
    // Supplies the next random delay, so the run below is repeatable. The 6600 ms pass a delay of
    // 6.5 seconds by a tenth of a second.
    level.World().randomFloats = {6.5f};
    level.Enter({64, 54});
    level.Frame();
    // Leaving the hut starts the suspicion in the same frame, while the player's comment comes
    // later. The checked mark is set now, so passing region 54 again does not start it all over.
    EXPECT_EQ(level.State().timerRunning[22], 1);
    EXPECT_TRUE(level.State().lf2 & LF2_HUT_EXIT_CHECKED);
    level.RunFor(6600);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 160, sound 825, bank Level10Speech.sbk, 600)"), 1) << level.Dump();
    level.Game().EndSpeech(160);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 160, sound 826, bank Level10Speech.sbk, 600)"), 1);
    EXPECT_TRUE(level.Never("HudStartTimer(360000)"));
    level.Game().EndSpeech(160);
    EXPECT_EQ(level.Count("HudStartTimer(360000)"), 1);
    EXPECT_EQ(level.State().timerRunning[10], 1);
    // Marks the countdown as started, whether the stamping or this comment came first. Both ways
    // make the same HUD call.
    EXPECT_TRUE(level.State().lf2 & LF2_COUNTDOWN_STARTED);
    // Only once.
    level.Frame(5);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 160, sound 825*"), 1);
}

// The pass shown at the checkpoints (action 28 with no kind), and the gate officer's cut-scene.
TEST(Level10Test, ShowingThePassAtTheCheckpoints) {
    // The player's region selects the checker: region 0 gives officer 136, region 12 gives 515 and
    // region 50 gives 444. At the gate lf further decides which item is taken and whether the
    // officer's cut-scene is played.
    struct Case {
        const char* name;
        uint32_t lf;
        int32_t region;
        const char* call;
        bool cutScene;
    };
    const Case cases[] = {
        {"gate, after leaving the camp", LF_LEFT_CAMP, 0, "UnitTakeItemTask(item 538, unit 160, unit 136)", false},
        {"gate, the officer has the pass", LF_GATE_OFFICER_TOOK_PASS, 0,
         "UnitTakeItemTask(item 537, unit 160, unit 136)", false},
        {"gate, first time", 0, 0, "UnitTakeItemTask(item 537, unit 160, unit 136)", true},
        {"second checker", 0, 12, "UnitTakeItemTask(item 538, unit 160, unit 515)", false},
        {"exit checkpoint", 0, 50, "UnitTakeItemTask(item 538, unit 160, unit 444)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            s.lf |= c.lf;
        });
        // No frame is run between entering and using, so the level must look up the player's
        // region when the action arrives and cannot rely on something noted in an earlier frame.
        level.Enter({c.region});
        level.Use(28);
        EXPECT_EQ(level.Count(c.call), 1) << level.Dump();
        EXPECT_EQ(level.Count("TriggerEMovie(movie \"Level10_Talk_to_Gate_Officer\", 6) -> 1"), c.cutScene ? 1 : 0);
        // The rest concerns the first showing at the gate. The other cases have no cut-scene whose
        // end could be reported.
        if (!c.cutScene) continue;
        level.MovieEnded("Level10_Talk_to_Gate_Officer");
        EXPECT_TRUE(level.InOrder({"UnitSetCheckIdMode(unit 136, 1)",
                                   "UnitSay(unit 136, sound 3875, bank GermanOfficer.sbk, 600, null)",
                                   "DoorOpen(door 163)*", "DoorSetFlags(door 163, 16, 0)*"}))
            << level.Dump();
        // This flag opens the window in which officer 136 checks papers, and the one below makes
        // the level keep the gate open. Both come with the end of the cut-scene, not with the
        // action.
        EXPECT_TRUE(level.State().lf & LF_GATE_OFFICER_TOOK_PASS);
        EXPECT_TRUE(level.State().lf2 & LF2_GATE_OPENED);
    }
}

// The prisoners follow the player while he stays within 500, wait when he is beyond 1000, and the
// exit officer asks for the pass only while both follow.
TEST(Level10Test, EscortFollowsThePlayerAndTheExitOfficerAsksWhileBothFollow) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
        s.escortState = 2;
    });
    // Prisoner 140 at 400 is within 500 and starts to follow. 141 at 900 lies between the two
    // limits, where nothing changes: he has not been following, so he gets no order to move.
    level.World().distances = {{{140, 160}, 400.0f}, {{141, 160}, 900.0f}};
    level.Frame();
    EXPECT_EQ(level.Count("UnitMoveTo(unit 140*"), 1);
    EXPECT_TRUE(level.Never("UnitMoveTo(unit 141*"));
    EXPECT_TRUE(level.Never("UnitSetCheckIdItem(unit 444*"));
    // Now 450 brings 141 within 500 as well. Both follow, and this is what makes officer 444 ask
    // for item 537.
    level.World().distances[{141, 160}] = 450.0f;
    level.Frame();
    EXPECT_EQ(level.Count("UnitSetCheckIdItem(unit 444, item 537)"), 1) << level.Dump();
    EXPECT_TRUE(level.State().lf3 & LF3_EXIT_ASKS_PASS);
    // Both lost: they wait for the player, and the officer stops asking.
    level.World().distances = {{{140, 160}, 1200.0f}, {{141, 160}, 1500.0f}};
    level.Frame();
    // Beyond 1000 a prisoner goes to AI state 2 and 140 is turned towards the player. The
    // officer's request is withdrawn after that, so he does not ask for the pass while the group
    // is apart.
    EXPECT_TRUE(level.InOrder({"UnitSetAIState(unit 140, 2)", "UnitSetTarget(unit 140, unit 160)",
                               "UnitSetAIState(unit 141, 2)", "UnitClearCheckIdItem(unit 444, item 537)"}))
        << level.Dump();
    EXPECT_FALSE(level.State().lf3 & LF3_EXIT_ASKS_PASS);
    // After the gate check (state 3) a regained prisoner resumes its waypoints instead.
    level.Poke([](LevelState& s) { s.escortState = 3; });
    // Only 140 gets a distance; 141 has none and stays lost. Poke keeps the waiting state reached
    // above and clears the log, so the checks below cover just the regaining in escort state 3: AI
    // state 0 to resume, with no UnitMoveTo.
    level.World().distances = {{{140, 160}, 100.0f}};
    level.Frame();
    EXPECT_EQ(level.Count("UnitSetAIState(unit 140, 0)"), 1);
    EXPECT_TRUE(level.Never("UnitMoveTo(*"));
}

// The gramophone busted by the player, fixed by guard 459, who is set on the player when hurt
// while fixing it.
TEST(Level10Test, GramophoneBustedAndFixed) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
    });
    // Environment sound 33 is the gramophone playing and 34 the broken one. Breaking and repairing
    // swap the two, and the player can act on it just while 33 is on.
    level.World().envSoundsOn = {33};
    level.World().canTakeAction = {160};
    level.Enter({53});
    EXPECT_EQ(level.Query(), 19);
    level.Use(19);
    // State 221 ends both the breaking by the player and the repair by guard 459 further down. The
    // unit in the event tells them apart.
    level.AnimationDone(160, 221);
    EXPECT_TRUE(level.InOrder({"SoundEnvOff(environment sound 33)", "SoundEnvOn(environment sound 34)"}));
    EXPECT_TRUE(level.State().lf & LF_GRAMOPHONE_BROKEN);
    EXPECT_EQ(level.Query(), 0);
    // The guard must be in his seat before timer 16 runs out, since its action is to make him
    // stand up. The seat is set here because this level was not played up to that point.
    level.World().seated[147] = 459;
    level.RunFor(1100);  // timer 16
    EXPECT_TRUE(level.InOrder({"SeatStandUp(unit 459, 0)*", "UnitSetWaypoint(unit 459, waypoint 148)"})) << level.Dump();
    level.Event(EvWaypointReached::code, {459, 148});
    EXPECT_EQ(level.Count("UnitRequestAction(unit 459, 208)*"), 1);
    level.AnimationDone(459, 221);
    EXPECT_TRUE(level.InOrder({"SoundEnvOff(environment sound 34)", "SoundEnvOn(environment sound 33)",
                               "UnitSetWaypoint(unit 459, waypoint 237)"}));
    EXPECT_FALSE(level.State().lf & LF_GRAMOPHONE_BROKEN);
    // Waypoint 237 brings the guard back to his seat, and timer 17 seats him after a short delay.
    // With that he is where the sequence began and it can run again.
    level.Event(EvWaypointReached::code, {459, 237});
    level.RunFor(1100);  // timer 17 seats him again
    EXPECT_EQ(level.World().seated[147], 459);

    // Busted again, hurt while fixing it: he goes for the player.
    level.Poke([](LevelState& s) {
        // Sets up the middle of a repair directly: broken, with the guard on his way. The movement
        // state 221 put into the world below completes it, and the hurt event is then taken as an
        // attack during the repair.
        s.lf |= LF_GRAMOPHONE_BROKEN;
        s.lf2 |= LF2_GUARD_TO_GRAMOPHONE;
    });
    level.World().movementState[459] = 221;
    level.Event(EvUnitHurt::code, {459, 160, 1});
    // The repair is given up before he turns on the player: the action is cancelled and the
    // distraction ended first, then the target is set. The detection monitor goes on as well.
    EXPECT_TRUE(level.InOrder({"UnitRequestAction(unit 459, 0)*", "UnitEndDistracted(unit 459)",
                               "UnitSetTarget(unit 459, unit 160)", "DetectionMonitorEnable(1)"}));
}

// Entering the camp's second zone brings its two units and, while the countdown runs, sends the
// pre-roll-call prisoners once; back from outside with no countdown, the prisoners return.
TEST(Level10Test, CampZoneTracking) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 1;
        s.timerRunning[10] = 1;
        // With 300 seconds left the countdown cannot run out during the test. It only has to be
        // running, because the pre-roll-call prisoners are sent just during the countdown.
        s.timerRemaining[10] = 300.0f;
    });
    level.Enter({6});
    level.Frame();
    EXPECT_EQ(level.State().campZone, 2);
    // Units 188 and 205 belong to the second zone and come each time it is entered. 486 and 488
    // are the prisoners sent before the roll call, once per mission.
    EXPECT_TRUE(level.InOrder({"HLOActivate(object 188)", "HLOActivate(object 205)", "HLOActivate(object 486)",
                               "UnitSetWaypoint(unit 486, waypoint 162)", "UnitSetFlagE(unit 488, 1)*"}))
        << level.Dump();
    level.Enter({5});
    level.Frame();
    EXPECT_EQ(level.State().campZone, 1);
    EXPECT_EQ(level.Count("HLODeactivate(object 205)"), 1);
    level.Enter({6});
    level.Frame();
    // The log was not cleared, so the count covers both entries into the zone. One activation
    // means that the second entry did not send the prisoner again.
    EXPECT_EQ(level.Count("HLOActivate(object 486)"), 1);  // sent once
    // Region 6 and 5 together: no change.
    level.Enter({6, 5});
    level.Frame(2);
    EXPECT_EQ(level.State().campZone, 2);

    Level10 outside;
    level.Unload();
    outside.StartWith([](LevelState& s) {
        StopTimers(s);
        s.campZone = 3;
        // Both group flags are cleared, so the camp prisoners and the outside group are away.
        // Coming in through region 0 with no countdown must then bring the camp prisoners back and
        // set their flag.
        s.lf3 &= ~(LF3_CAMP_PRISONERS | LF3_OUTSIDE_GROUP);
    });
    outside.Enter({0});
    outside.Frame();
    EXPECT_EQ(outside.State().campZone, 1);
    EXPECT_TRUE(outside.InOrder({"SpawnPointAddUnit(unit 161, 1)*", "SpawnPointSetup(spawn point 281, 1, 1, 3)*"}));
    EXPECT_TRUE(outside.State().lf3 & LF3_CAMP_PRISONERS);
}

// ---- The camp population --------------------------------------------------------------------

// The prisoners of the camp standing after a zone's placement.
std::vector<int32_t> CampPrisonersActive(Level10& level) {
    // The ids stand in slot order: slot 0 is 517, slot 3 is 518, slot 7 is 521 and slot 10 is 527.
    // The pairs are slots 1 and 2 (520, 519) and slots 4 and 5 (525, 523). LeavingAZone compares
    // the result in this order, so the list must keep it.
    std::vector<int32_t> out;
    for (const int32_t id : {517, 520, 519, 518, 525, 523, 522, 521, 524, 526, 527}) {
        if (level.World().active.count(id)) out.push_back(id);
    }
    return out;
}

TEST(Level10Test, ZonePlacementCountsAndPairs) {
    // The expected numbers fit the smaller of the zone's limit and 14 minus the active units. Zone
    // 4 has limit 7: with 0 active it places 7, with 9 active 5, with 11 active 3, with 13 active
    // 1, and with 14 or more none. Pairs are placed first and only whole.
    struct Case {
        int32_t region;  // entering it from zone 0 in camp zone 1 or 2
        int32_t campZone;
        int32_t activeUnits;
        std::vector<int32_t> placed;  // with RandomInt answering its low bound
    };
    const Case cases[] = {
        // Zone 4 (limit 7): both pairs, then slots 0, 3, 7.
        {33, 1, 0, {517, 520, 519, 518, 525, 523, 521}},
        {33, 1, 9, {517, 520, 519, 525, 523}},  // 5: two pairs and one
        {33, 1, 11, {517, 520, 519}},            // 3: one pair and one
        {33, 1, 13, {517}},                      // 1: no pair
        {33, 1, 14, {}},
        {33, 1, 30, {}},
        // Zone 8 (limit 3): a pair and one.
        {32, 1, 0, {520, 519, 521}},
        // Zone 1 in camp zone 2 (limit 4, no pairs).
        {29, 2, 0, {521, 524, 526, 527}},
        // Zone 5 (limit 3): a pair, then slot 10.
        {34, 1, 2, {520, 519, 527}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.region) + " with " + std::to_string(c.activeUnits) + " active");
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            // Starting from zone 0 makes the entered region count as a new zone in the next frame,
            // which is when its prisoners are placed.
            s.proximityZone = 0;
            s.campZone = c.campZone;
            s.lf3 |= LF3_CAMP_PRISONERS;
        });
        // Replaces the fake world's own count of active units, so a case can ask for 9 or 30
        // without creating them. It is set after the restore and so affects just the placement
        // under test.
        level.World().activeUnitsOverride = c.activeUnits;
        level.Enter({c.region});
        level.Frame();
        // The size and the ids are checked together. The ids of a case differ from each other, so
        // the right number with every listed id present leaves no room for an extra prisoner.
        EXPECT_EQ(CampPrisonersActive(level).size(), c.placed.size()) << level.Dump();
        for (const int32_t id : c.placed) EXPECT_EQ(level.World().active.count(id), 1u) << id;
        // Placing a zone stops the proximity update of the list.
        EXPECT_FALSE(level.State().lf3 & LF3_PROXIMITY_UPDATE);
    }
}

TEST(Level10Test, LeavingAZoneRemovesEveryCampPrisonerFirst) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.proximityZone = 0;
        s.campZone = 1;
        s.lf3 |= LF3_CAMP_PRISONERS;
    });
    level.World().activeUnitsOverride = 0;
    level.Enter({33});
    level.Frame();
    ASSERT_EQ(CampPrisonersActive(level).size(), 7u);
    level.ClearLog();
    level.Enter({30});  // out of zone 4: zone 0, then zone 6 on the next frame
    // Changing zones takes two frames. The first returns to zone 0, removes the prisoners and
    // turns the proximity update on; the second enters zone 6 and places its own. Placing before
    // removing would find slots still taken.
    level.Frame();
    EXPECT_TRUE(CampPrisonersActive(level).empty());
    EXPECT_EQ(level.State().proximityZone, 0);
    EXPECT_TRUE(level.State().lf3 & LF3_PROXIMITY_UPDATE);
    level.Frame();
    EXPECT_EQ(level.State().proximityZone, 6);
    // Zone 6: slots 3, 4, 5, 7; only its prisoners stand.
    EXPECT_EQ(CampPrisonersActive(level), (std::vector<int32_t>{518, 525, 523, 521})) << level.Dump();
    // The log runs across both frames. The removals cover the whole group, down to 543, before the
    // first prisoner of zone 6 is activated.
    EXPECT_TRUE(level.InOrder({"HLODeactivate(object 517)", "HLODeactivate(object 527)", "HLODeactivate(object 543)",
                               "HLOActivate(object 525)"}))
        << level.Dump();
    EXPECT_EQ(level.Count("HLOActivate(object 147)"), 1);  // the tailor comes with zone 6
}

TEST(Level10Test, EachProximityUnitIsTestedOnceEveryTwentyFrames) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.proximityZone = 0;
        s.campZone = 3;  // no zone changes outside the camp
        s.lf3 |= LF3_PROXIMITY_UPDATE;
    });
    // The limit is 4000. Unit 150 at 3000 is inside and is activated; 444 at 4500 is outside and
    // is deactivated, for which it has to be active beforehand.
    level.World().distances = {{{160, 150}, 3000.0f}, {{160, 444}, 4500.0f}};
    level.World().active.insert(444);
    level.World().dead.insert(151);
    // One unit of the list is looked at every second frame. The list has ten units, counting the
    // dead 151, so a round takes 20 frames and 40 frames test each of them twice.
    level.Frame(40);
    for (const int32_t unit : {150, 149, 444, 447, 154, 155, 156, 157, 158}) {
        EXPECT_EQ(level.Count("UnitsWithinRange(unit 160, unit " + std::to_string(unit) + ", 4000, 0)*"), 2) << unit;
    }
    EXPECT_EQ(level.Count("UnitIsDead(object 151)*"), 2);
    EXPECT_TRUE(level.Never("UnitsWithinRange(unit 160, unit 151*"));  // dead: not tested
    // Two tests but one activation: in the second round the unit is already active and is left
    // alone. The same holds for the deactivation of 444.
    EXPECT_EQ(level.Count("HLOActivate(object 150)"), 1);
    EXPECT_EQ(level.Count("HLODeactivate(object 444)"), 1);
    // Every second frame, in list order.
    EXPECT_TRUE(level.InOrder({"UnitsWithinRange(unit 160, unit 150*", "UnitsWithinRange(unit 160, unit 149*",
                               "UnitsWithinRange(unit 160, unit 444*"}));
}

TEST(Level10Test, OutsideGroupIsIdempotentBothWays) {
    // The group can be asked for, by the end of the roll call, or sent away, by the player leaving
    // the camp. Calls are expected only where the request differs from what is there: six spawn
    // points are set up or reset, or nothing is touched.
    struct Case {
        const char* name;
        bool present;
        bool rollCallEnd;  // else the player walks out of the camp (zone 3)
        int setups;
        int resets;
    };
    const Case cases[] = {
        {"asked for while present", true, true, 0, 0},
        {"asked for while absent", false, true, 6, 0},
        {"sent away while absent", false, false, 0, 0},
        {"sent away while present", true, false, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            s.campZone = 1;
            // Puts the level into a running cut-scene without having triggered it, so that the end
            // of the roll call reported below is accepted.
            s.cutScene = 6;
            // A spawn timer with 9 seconds left, which cannot run out in a single frame. It is
            // stopped only if the group is really sent away; a request that changes nothing must
            // leave it running.
            s.timerRunning[33] = 1;
            s.timerRemaining[33] = 9.0f;
            if (c.present) {
                s.lf3 |= LF3_OUTSIDE_GROUP;
            } else {
                s.lf3 &= ~LF3_OUTSIDE_GROUP;
            }
        });
        if (c.rollCallEnd) {
            level.MovieEnded("Level10_Roll_Call");
        } else {
            level.Enter({12});
            level.Frame();
        }
        EXPECT_EQ(level.Count("SpawnPointSetup(*"), c.setups) << level.Dump();
        EXPECT_EQ(level.Count("SpawnPointReset(*"), c.resets);
        EXPECT_EQ(level.Count("HLOActivate(object 552)"), c.setups ? 1 : 0);
        EXPECT_EQ(level.Count("HLODeactivate(object 552)"), c.resets ? 1 : 0);
        // Whatever was there before, the flag afterwards follows the request: set after the roll
        // call, clear after leaving the camp.
        EXPECT_EQ((level.State().lf3 & LF3_OUTSIDE_GROUP) != 0, c.rollCallEnd);
        EXPECT_EQ(level.State().timerRunning[33], c.resets ? 0 : 1);  // sending away stops its timers
    }
}

TEST(Level10Test, AmbientChatterTable) {
    // The walk goes through the slots from start, wraps once and measures the pair prisoners. In
    // the first case 520 at 300 is the best until 519 at 250 beats it, 525 at 800 is beyond 600,
    // and so 519 speaks. Unit 553 is considered at the wrap if he is within 400; he then takes
    // over with the last distance measured.
    struct Case {
        const char* name;
        int32_t start;  // the walk's first slot
        std::vector<std::pair<int32_t, float>> distances;
        float near553;  // 0: not near
        int32_t lastSpeaker;
        int32_t speaker;  // -1: nobody
        int32_t lastAfter;
    };
    const Case cases[] = {
        {"nearest pair prisoner", 0, {{520, 300.0f}, {519, 250.0f}, {525, 800.0f}}, 0.0f, -1, 519, 519},
        {"the last speaker is passed over", 0, {{520, 300.0f}, {519, 250.0f}}, 0.0f, 519, 520, 520},
        {"nobody within 600", 0, {{520, 700.0f}}, 0.0f, 519, -1, -1},
        // Unit 553 when the walk passes slot 10, with the last distance measured as the best.
        {"553 at the wrap", 0, {{520, 300.0f}, {523, 900.0f}}, 350.0f, -1, 553, 553},
        {"553 with nothing measured yet", 6, {}, 350.0f, -1, 553, 553},
        {"553 counts only within 400", 0, {{520, 300.0f}}, 450.0f, -1, 520, 520},
        // The last distance above 1500 makes the last speaker speak again.
        {"repeat above 1500", 0, {{523, 2000.0f}}, 100.0f, 525, 525, 525},
        {"repeat with nobody last", 0, {{523, 2000.0f}}, 100.0f, -1, -1, -1},
        // Started past the pairs (slot 6): the wrap comes before them, which are measured after.
        // Started at slot 3: 525 is best at 500, the wrap makes 523's 1600 the best, and 520 after
        // the wrap beats it.
        {"the wrap takes the last distance", 3, {{525, 500.0f}, {523, 1600.0f}, {520, 300.0f}}, 100.0f, -1, 520, 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level10 level;
        level.StartWith([&c](LevelState& s) {
            StopTimers(s);
            s.lf3 |= LF3_CAMP_PRISONERS;
            s.campZone = 3;
            s.timerRunning[30] = 1;
            // Lets timer 30, the chatter, run out in the single frame below, so exactly one walk
            // is made.
            s.timerRemaining[30] = 0.01f;
        });
        // The last speaker has to be set with Poke. StartWith goes through the restore, which
        // resets the ambient records to -1 and would lose the value.
        level.Poke([&c](LevelState& s) { s.lastAmbientSpeaker = c.lastSpeaker; });
        level.World().randomInts = {c.start};
        level.World().distances.clear();
        // The level measures from the player, so the pair is entered as (160, prisoner). Prisoners
        // not listed count as far away.
        for (const auto& d : c.distances) level.World().distances[{160, d.first}] = d.second;
        // The nearness of 553 is asked through a different call than the prisoners' distances and
        // has its own table. With 0 no entry is made and he is not near.
        if (c.near553 > 0.0f) level.World().playerDistances[553] = c.near553;
        level.Frame();
        EXPECT_EQ(level.Count("PlayerNearUnit(unit 553, 400)*"), 1);
        if (c.speaker == -1) {
            EXPECT_TRUE(level.Never("UnitSayDefault*")) << level.Dump();
        } else {
            EXPECT_EQ(level.Count("UnitSayDefault(unit " + std::to_string(c.speaker) +
                                  ", sound 3543, bank Level10Speech.sbk, 200)"),
                      1)
                << level.Dump();
        }
        EXPECT_EQ(level.State().ambientSpeaker, c.speaker);
        EXPECT_EQ(level.State().lastAmbientSpeaker, c.lastAfter);
        // The timer restarts even when nobody spoke, so a moment without a suitable speaker does
        // not end the chatter for the rest of the mission.
        EXPECT_EQ(level.State().timerRunning[30], 1);  // always again
    }
}

// A generator answering one number: event 66's redraw ends after 16 draws with the last, and a
// zone's slot search gives up after one round of the slots.
TEST(Level10Test, TheTwoSearchesAreBoundedWithAOneNumberGenerator) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.lf3 |= LF3_CAMP_PRISONERS;
    });
    // Unit 548 is near all six points, so every draw is turned down. RandomInt answers its low
    // bound, 0, each time, and after 16 draws the last one is taken: point 281. Without the limit
    // this would loop forever.
    for (int32_t point = 281; point <= 286; ++point) level.World().nearWaypoint.insert({548, point});
    level.Event(EvUnitSpawned::code, {548, 283});
    EXPECT_EQ(level.Count("RandomInt(0, 5)*"), 16) << level.Dump();
    EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 548, waypoint 281)", "UnitResumeWaypoints(unit 548)*"}));
    // spawnedFrom is indexed by unit, with 548 at 0 and 550 at 2, as the next test shows. It
    // records the point he came from, 283, not the one he is sent to.
    EXPECT_EQ(level.State().spawnedFrom[0], 283);
    // Not near: one draw.
    level.ClearLog();
    level.Event(EvUnitSpawned::code, {549, 284});
    EXPECT_EQ(level.Count("RandomInt(0, 5)*"), 1);
    EXPECT_EQ(level.Count("UnitSetWaypoint(unit 549, waypoint 281)"), 1);

    // Zone 1's four prisoners refuse to be sent away: every usable slot stays taken.
    level.Unload();
    Level10 zone;
    zone.StartWith([](LevelState& s) {
        StopTimers(s);
        s.proximityZone = 0;
        s.campZone = 2;
        s.lf3 |= LF3_CAMP_PRISONERS;
    });
    zone.World().activeUnitsOverride = 0;
    for (const int32_t id : {521, 524, 526, 527}) {
        // keepActive makes the fake world hold these units active when the level deactivates them.
        // They are the four that zone 1 can use, so the search finds no free slot.
        zone.World().keepActive.insert(id);
        zone.World().active.insert(id);
    }
    zone.Enter({29});
    zone.Frame();
    EXPECT_EQ(zone.State().proximityZone, 1);
    // The start slot is drawn once and the search then moves on slot by slot. With a generator
    // that repeats one number, drawing again for each try could go on forever.
    EXPECT_EQ(zone.Count("RandomInt(0, 10)*"), 1) << zone.Dump();
    EXPECT_EQ(zone.Count("HLOIsActive(*"), 4);  // one round: each usable slot asked once
    EXPECT_TRUE(zone.Never("UnitPlaceAtWaypointAndForget(*"));
}

TEST(Level10Test, SpawnedUnitsRecordTheirPointAndItsTimerRestarts) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        StopTimers(s);
        s.lf3 |= LF3_CAMP_PRISONERS;
    });
    level.Event(EvUnitSpawned::code, {550, 285});
    level.World().randomFloats = {7.0f};
    level.Event(EvUnitRetired::code, {550});
    // Retiring frees the unit's record and starts the timer of the point he came from: 285 has
    // timer 35, just as timer 34 sets up point 284. The delay is the 7.0 supplied above.
    EXPECT_EQ(level.State().spawnedFrom[2], -1);
    EXPECT_EQ(level.State().timerRunning[35], 1);
    EXPECT_FLOAT_EQ(level.State().timerRemaining[35], 7.0f);
    // Steps of one second make the delay seven frames long. The timer reaches exactly 0 in the
    // last of them, which counts as run out.
    level.stepMilliseconds = 1000;
    level.RunFor(7000);
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 285, 1, 1, 3)*"), 1) << level.Dump();
    // Its waypoint reached: it stands, and its point is reset.
    level.Event(EvUnitSpawned::code, {551, 282});
    level.Event(EvWaypointReached::code, {551, 284});
    // The reset goes to 282, the recorded origin, although the waypoint reached is 284. Using the
    // waypoint's number here would free the wrong point.
    EXPECT_TRUE(level.InOrder({"UnitSetAIState(unit 551, 2)", "SpawnPointReset(spawn point 282, 0)*"}));
}

// ---- Odd blocks and events ----------------------------------------------------------------------

TEST(Level10Test, BlocksWithAProximityZoneOutsideTheTablesAreRefused) {
    // The zone is an index into tables with entries 0 to 8. 9 is the first value past the end, -1
    // lies below the start and 1000 is far outside.
    for (const int32_t zone : {9, -1, 1000}) {
        SCOPED_TRACE(zone);
        Level10 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        state.proximityZone = zone;
        std::memcpy(save.block.data(), &state, sizeof state);
        // The block is edited by hand because StartWith asserts that the restore succeeds, and
        // here it has to be refused.
        EXPECT_FALSE(level.Restore(save));
    }
    // Zone 8, the last of the tables, loads.
    Level10 level;
    level.StartWith([](LevelState& s) { s.proximityZone = 8; });
    EXPECT_EQ(level.State().proximityZone, 8);
}

TEST(Level10Test, OddWordsOnlyFailComparisons) {
    Level10 level;
    level.StartWith([](LevelState& s) {
        // None of these words is used as an index, so such a block loads. Camp zone 7 equals none
        // of the zones the level compares with, and 12 is not a spawn point.
        s.campZone = 7;
        s.spawnedFrom[0] = 12;
        s.lf3 |= LF3_CAMP_PRISONERS;
        s.proximityZone = 0;
    });
    // These regions would normally move the player between camp zones and, with 30, into proximity
    // zone 6. With a camp zone that matches nothing, both stay as they are.
    level.Enter({6, 12, 0, 5, 30});
    level.Frame(5);
    EXPECT_EQ(level.State().campZone, 7);  // no zone is entered
    EXPECT_EQ(level.State().proximityZone, 0);
    level.Event(EvUnitRetired::code, {548});
    for (int32_t i = 0; i < kTimerCount; ++i) {
        // Timer 30 is left out because it runs from the first frame on, and this test does not
        // stop the timers.
        if (i != 30) {
            EXPECT_EQ(level.State().timerRunning[i], 0) << i;  // the point is not found
        }
    }
    // The record is cleared although no timer belonged to it, so the odd value does not remain in
    // the block.
    EXPECT_EQ(level.State().spawnedFrom[0], -1);
}

// Every code with words from a fixed sequence, then random blocks loaded: nothing crashes (the
// sanitizer build runs this too), and the level keeps answering.
TEST(Level10Test, RandomEventsAndBlocksAreSurvived) {
    uint32_t seed = 12345;
    bool wide = false;  // words of the whole range, else near the level's ids
    const auto next = [&seed, &wide]() {
        // A fixed seed gives the same sequence in every run, so a failure can be repeated. The
        // arithmetic is unsigned, where overflow wraps and is well defined.
        seed = seed * 1103515245u + 12345u;
        // The shift leaves at most 24 bits, so the cast is not negative and the remainder lies in
        // 0 to 699. Less 50 this gives -50 to 649, around the ids the level uses, with some
        // negative values among them.
        return wide ? static_cast<int32_t>(seed) : static_cast<int32_t>(seed >> 8) % 700 - 50;
    };
    Level10 level;
    level.checkNeeds = false;
    ASSERT_TRUE(level.Start());
    // With no cut-scene known every trigger is refused, so the random events also run through the
    // paths that continue without one.
    level.World().movies.clear();
    for (int round = 0; round < 20; ++round) {
        wide = round % 2 == 1;
        level.Frame();
        for (int code = 0; code <= 86; ++code) {
            // These three events are sent with a null block, while the end of a cut-scene carries
            // a name and not numbers. Random words in their place would be read as something they
            // are not.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded("Level10_Roll_Call");
            } else {
                // The elements of a braced list are evaluated from left to right, so the five
                // words come in the same order with every compiler and the sequence stays
                // repeatable.
                level.Event(code, {next(), next(), next(), next(), next()});
            }
        }
    }
    level.Unload();
    for (int i = 0; i < 30; ++i) {
        wide = i % 2 == 1;
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(next());
        LevelState state;
        std::memcpy(&state, bytes.data(), sizeof state);
        // Most blocks get a zone the tables hold, so that the rest of their words are used.
        if (i % 3 != 0) state.proximityZone = static_cast<int32_t>(static_cast<uint32_t>(next()) % 9u);
        std::memcpy(bytes.data(), &state, sizeof state);
        const bool valid = state.proximityZone >= 0 && state.proximityZone < kProximityZoneCount;
        Level10 loaded;
        loaded.checkNeeds = false;
        ASSERT_TRUE(loaded.Start());
        const char* end = loaded.LoadBlock(bytes.data());
        // The zone alone decides whether a block is accepted; all other words may hold anything. A
        // refused block ends the round, as there is no loaded state to go on with.
        EXPECT_EQ(end != nullptr, valid);
        if (!end) continue;
        // LoadBlock does not send the restored event, so it is sent here to complete the load as
        // the game would. Frames and a query then work on the random state.
        loaded.EventNull(EvLevelRestored::code);
        loaded.Frame(10);
        loaded.Event(EvContextActionQuery::code, {160});
    }
}

TEST(Level10Test, LevelInitRegistersTheOfficerBankAndNoFaceTable) {
    Level10 level;
    ASSERT_TRUE(level.Start());
    // The banks are loaded before the time limit flag is set on the speech bank, as that call
    // needs a loaded bank. The animations, the environment and the map images follow.
    EXPECT_TRUE(level.InOrder({"SoundLoadMusicBank(file \"Level10Music.sbk\")*", "SoundLoadBank(file \"Level10.sbk\")*",
                               "SoundLoadBank(file \"Level10Speech.sbk\")*", "SoundLoadBank(file \"GermanOfficer.sbk\")*",
                               "SetTimeLimitFlag(bank Level10Speech.sbk)", "AnimLoadToSlot(*",
                               "LoadEnvironment(file \"OW_Level10.env\")*", "MissionLoadMapImages(file \"MAPS_10.img\")*"}))
        << level.Dump();
    EXPECT_EQ(level.Count("AnimLoadToSlot(*"), 24);
    EXPECT_TRUE(level.Never("FaceTalkSetTable(*"));
    level.Frame();
    // The exit officer's lines: the level bank and 91, 774, 0, 817.
    EXPECT_EQ(level.Count("UnitCheckIdInRegion(unit 444, region 50, ptr)"), 1) << level.Dump();
    int records = 0;
    // The log prints the lines argument merely as "ptr", so the recorded calls are searched for
    // the address itself.
    for (const RecordedRowCall& call : level.Game().Recording().Calls()) {
        if (call.row != 361 || call.arguments[0].integer != 444) continue;
        // The pointer is followed after the call has returned. The level must therefore keep these
        // lines in storage that outlives the call; a local variable would be gone by now.
        const auto* lines = reinterpret_cast<const IdCheckLines*>(call.arguments[2].address);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(level.Game().BankName(lines->bank), "Level10.sbk");
        EXPECT_EQ(lines->lines[0], 91);
        EXPECT_EQ(lines->lines[1], 774);
        EXPECT_EQ(lines->lines[2], 0);
        EXPECT_EQ(lines->lines[3], 817);
        ++records;
    }
    // Two calls for officer 444 carry these lines, one of them for region 50 as counted above. The
    // count also makes sure that the loop found something, since without a match it would check
    // nothing.
    EXPECT_EQ(records, 2);
    EXPECT_EQ(level.World().objectives.size(), 10u);
}

}  // namespace level10_test
