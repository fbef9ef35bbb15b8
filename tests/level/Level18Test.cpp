// Level18 in the harness: the walkthrough to success, the staged fight from the prompt to its end,
// the height rule of item 143, the talk scan's last target, the rebuild after a load (conversation,
// distraction, emitters), the bandsaw's null animation, the alarm clean-up, load validation and
// save and load in the middle of the walkthrough.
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

namespace level18 {
#include "levels/Level18/Level18State.h"
}

namespace level18_test {

using level18::LevelState;

// Several expected log lines below spell this id out as 138, so a change here must be carried into
// those strings too.
constexpr int32_t kPlayer = 138;

// Each test builds its own instance, so no world or log is shared between tests. The helpers
// either change the fake world, which the level sees when it next looks, or send an event, which
// it handles at once.
class Level18 : public CLevelHarness {
public:
    Level18() : CLevelHarness("Level18", LevelFolder()) {
        // A movie in this set is answered with 1 when the level triggers it. One that is missing
        // is answered with 0, which the refused cut-scene test relies on.
        for (const char* movie : {"Resistance_Conversation_01", "Resistance_Conversation_02", "EndLevel"}) {
            World().movies.insert(movie);
        }
        // The mission's distraction records are numbered afresh at every level start, a load's too.
        World().distractionAnswer = 0;
    }
    // The check runs after the test body, when the level has done all it will do, and before the
    // base harness is destroyed, so *this is still usable here.
    ~Level18() {
        if (checkNeeds) ExpectNeedsListed(*this);
    }
    // Off only where the input is random ids on purpose.
    bool checkNeeds = true;
    // Replaces the whole list, so the player stands in one region at a time. Nothing is sent to
    // the level: it notices at its next frame or query.
    void Enter(int32_t region) { World().playerRegions = {region}; }
    void Leave() { World().playerRegions.clear(); }
    // Not a mere read. Use passes the player and the kind but no target, so the tests ask first
    // and then use; which target is in view or in region at the query decides what the use does.
    int ContextQuery() { return Event(EvContextActionQuery::code, {kPlayer})[EvContextActionQuery::answer]; }
    void Use(int32_t kind) { Event(EvContextActionUsed::code, {kPlayer, kind}); }
    // The inventory is filled before the event goes out, so a level that looks at the player's
    // items while handling it finds the new one.
    void PickUp(int32_t item) {
        World().inventory[kPlayer].insert(item);
        Event(EvItemPickedUp::code, {kPlayer, item});
    }
    // Returns a copy. Changing it does not touch the running level; StartWith is the way to put
    // edited values in.
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restores the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // A failed ASSERT leaves only this helper, not the test that called it. The same holds for
        // ToDistraction.
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The saved block is raw bytes, so it is copied into a real LevelState and back instead of
        // being cast.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        // The edit passes through the level's own load check, so a conversation outside its table
        // would fail here. The test for refused loads therefore does its own save and restore.
        ASSERT_TRUE(Restore(save));
    }
};

using Step = std::function<void(Level18&)>;
// The name does more than label a failure: the load test compares it to know where to stop, so
// renaming a step can change which steps run there.
struct WalkStep {
    const char* name;
    Step run;
};

// Other tests address these steps by position as well as by name. ToDistraction runs the first
// four (0 to 3), the save test cuts at 3 and 5, and the refused cut-scene test runs all but the
// last. Inserting or reordering a step shifts all of those.
std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](Level18& l) { l.Frame(3); }},
        {"agent without item 61", [](Level18& l) {
             l.Enter(42);
             EXPECT_EQ(l.ContextQuery(), 17);
             l.Use(17);
             l.Leave();
             // The step itself reports the end of the cut-scene, since the level holds back what
             // follows until then.
             l.MovieEnded("Resistance_Conversation_01");
             l.Frame(2);
         }},
        {"item 61", [](Level18& l) {
             l.PickUp(61);
             l.Frame(2);
         }},
        {"agent with item 61", [](Level18& l) {
             l.Enter(42);
             EXPECT_EQ(l.ContextQuery(), 17);
             l.Use(17);
             l.Leave();
             l.MovieEnded("Resistance_Conversation_02");
             l.Frame(2);
         }},
        {"items 80 and 143", [](Level18& l) {
             // Item 80 goes first because the walkthrough expects objective 5 to complete before
             // the pick-up of 143 and objective 3 after it.
             l.PickUp(80);
             l.PickUp(143);
             l.Frame(2);
         }},
        {"past guard 119", [](Level18& l) {
             // This is a separate set from the playerRegions that Enter fills: pairs of unit and
             // region. It is emptied after two frames so that later steps do not still find the
             // player in region 13.
             l.World().unitInRegion = {{kPlayer, 13}};
             l.Frame(2);
             l.World().unitInRegion.clear();
         }},
        {"exit", [](Level18& l) {
             l.Enter(40);
             EXPECT_EQ(l.ContextQuery(), 7);
             l.Use(7);
             l.Leave();
             l.MovieEnded("EndLevel");
             l.Frame(5);
         }},
    };
}

TEST(Level18Test, WalkthroughChangesSidesAndSucceedsOnce) {
    Level18 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // The "event 5" lines are the pick-ups sent by the steps, with player and item. They tie each
    // objective to the item that brings it: objective 1 must complete after (138, 61), objective 5
    // after (138, 80) and objective 3 after (138, 143).
    EXPECT_TRUE(level.InOrder({
        "TriggerEMovie(movie \"Resistance_Conversation_01\", 6) -> 1",
        "MissionCompleteObjective(0)",
        "MissionShowObjective(1, 1)",
        "event 5 (138, 61)",
        "MissionCompleteObjective(1)",
        "MissionShowObjective(2, 1)",
        "TriggerEMovie(movie \"Resistance_Conversation_02\", 6) -> 1",
        "MissionCompleteObjective(2)",
        "MissionSetDistractionActive(0, 1)",
        "event 5 (138, 80)",
        "MissionCompleteObjective(5)",
        "event 5 (138, 143)",
        "MissionCompleteObjective(3)",
        "MissionCompleteObjective(4)",
        "MissionShowObjective(6, 1)",
        "HLOSetPlayer(object 138, 2)*",
        "HLOSetPlayer(object 131, 0)*",
        "TriggerEMovie(movie \"EndLevel\", 6) -> 1",
        "MissionCompleteObjective(6)",
        "SoundPlayMusic(bank Level18Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // The extra frames give a second ending the chance to show. The log has not been cleared, so
    // the count covers the whole run.
    level.Frame(10);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    for (const FakeObjective& objective : level.World().objectives) EXPECT_TRUE(objective.completed);
}

TEST(Level18Test, FailureOnDeathOrArrestEndsOnce) {
    // Both events take the player as their only word and must lead to the same ending. A new level
    // is built for each, because a mission that has ended could not show the second failure.
    for (const int code : {EvUnitKilled::code, EvUnitSurrendered::code}) {
        SCOPED_TRACE(code);
        Level18 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.Event(code, {kPlayer});
        level.Frame(5);
        EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level18Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)"}));
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// An ending cut-scene missing from the level's data would leave the level waiting for ever: what
// follows its end runs at once and the mission succeeds once.
TEST(Level18Test, ARefusedEndingCutSceneStillEndsTheMission) {
    Level18 level;
    level.World().movies.erase("EndLevel");
    ASSERT_TRUE(level.Start());
    const std::vector<WalkStep> steps = Walkthrough();
    // Stops before the exit step, which would report the end of EndLevel itself. Here no such
    // report is sent, so MissionEnd can come only from the refusal.
    for (size_t i = 0; i + 1 < steps.size(); ++i) steps[i].run(level);
    level.Enter(40);
    EXPECT_EQ(level.ContextQuery(), 7);
    level.Use(7);
    level.Frame(5);
    EXPECT_TRUE(level.InOrder({"TriggerEMovie(movie \"EndLevel\", 6) -> 0", "MissionEnd(2, 0)"})) << level.Dump();
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
}

// Through the second talk with the agent: the distraction is on offer.
void ToDistraction(Level18& level) {
    ASSERT_TRUE(level.Start());
    const std::vector<WalkStep> steps = Walkthrough();
    // Steps 0 to 3, ending with the second conversation. Clearing the log afterwards means that
    // the callers' Count and Never checks see only what they cause themselves.
    for (size_t i = 0; i < 4; ++i) steps[i].run(level);
    level.ClearLog();
}

TEST(Level18Test, StagedFightHoldsGuard119ForTwentySecondsAndEnds) {
    Level18 level;
    ToDistraction(level);
    // Being in the player's view cone is enough for the fighter to be offered; no region is
    // entered.
    level.World().inViewCone = {{kPlayer, 117}};
    EXPECT_EQ(level.ContextQuery(), 17);
    level.Use(17);
    EXPECT_TRUE(level.InOrder({"UnitSayDefault(unit 117, sound 800, bank Level18Speech.sbk, 600)", "HudOpenBox()*",
                               "PlayerSetControl(0)*"}))
        << level.Dump();
    // While the offer is running the fighter is not offered again.
    level.Event(EvScreenOpened::code, {1});
    EXPECT_EQ(level.ContextQuery(), 0);
    EXPECT_TRUE(level.InOrder({"UnitSayDefault(unit 138, sound 804, bank Level18Speech.sbk, 600)",
                               "UnitSetWaypoint(unit 117, waypoint 40)", "UnitSetWaypoint(unit 118, waypoint 37)",
                               "MissionSetDistractionActive(0, 0)", "PlayerSetControl(1)*"}))
        << level.Dump();

    // One fighter in place is not enough; both start conversation 3.
    level.Event(EvWaypointReached::code, {117, 40});
    // The frame is run before the check so that a conversation started by the level's frame work,
    // and not only by the event, would be caught.
    level.Frame();
    EXPECT_TRUE(level.Never("SpeechQueueCreate()*"));
    level.Event(EvWaypointReached::code, {118, 37});
    level.Frame();
    // The queue's number is read from the block and built into the expected lines, so the test
    // does not depend on how many queues were made before.
    const int32_t queue = level.State().speechQueue;
    EXPECT_EQ(level.State().conversation, 3);
    EXPECT_TRUE(level.InOrder({"SpeechQueueAddUnitLine(" + std::to_string(queue) + ", unit 117, sound 801*",
                               "SpeechQueueAddUnitLine(" + std::to_string(queue) + ", unit 118, sound 803*",
                               "SpeechQueueAddUnitLine(" + std::to_string(queue) + ", unit 117, sound 802*",
                               "SpeechQueuePlay(" + std::to_string(queue) + ")"}))
        << level.Dump();

    // Cleared so that the timer and guard 119's new waypoint are shown to come from the end of the
    // queue, not from its start.
    level.ClearLog();
    level.Game().EndSpeechQueue(queue);
    EXPECT_TRUE(level.InOrder({"HudStartTimer(20000)", "UnitSetWaypoint(unit 119, waypoint 44)",
                               "UnitResumeWaypoints(unit 119)*"}))
        << level.Dump();
    const LevelState fight = level.State();
    EXPECT_EQ(fight.flags[level18::FL_FIGHT_STARTED], 1);
    for (const int timer : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(fight.timerOn[timer], 1) << timer;

    level.RunFor(19900);
    EXPECT_TRUE(level.Never("UnitSayDefault(unit 119, sound 817*"));
    // The five sequence steps in order, each once.
    EXPECT_TRUE(level.InOrder({"UnitRequestAction(unit 118, 101)*", "UnitRequestAction(unit 118, 99)*",
                               "UnitRequestAction(unit 117, 98)*", "UnitRequestAction(unit 117, 98)*",
                               "UnitRequestAction(unit 118, 98)*"}))
        << level.Dump();
    EXPECT_EQ(level.Count("UnitRequestAction(unit 118, 101)*"), 1);
    level.Frame(5);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 119, sound 817, bank Level18Speech.sbk, 600)"), 1) << level.Dump();
    level.ClearLog();
    // The clean-up waits for the guard's line to end, not for the timer. Fighter 117 goes to
    // waypoint 78, the same place a declined offer sends him.
    level.Game().EndSpeech(119);
    EXPECT_TRUE(level.InOrder({"HudStartTimer(0)", "UnitSetWaypoint(unit 117, waypoint 78)",
                               "UnitSetWaypoint(unit 118, waypoint 38)", "UnitSetDistractedFlag(unit 119, 0)*"}))
        << level.Dump();
    EXPECT_EQ(level.State().flags[level18::FL_FIGHT_STARTED], 0);
}

TEST(Level18Test, DeclinedOfferSendsTheFighterBack) {
    Level18 level;
    ToDistraction(level);
    level.World().inViewCone = {{kPlayer, 117}};
    // The answer is not needed, but the query is: without it the use that follows would have no
    // target.
    level.ContextQuery();
    level.Use(17);
    level.Event(EvScreenOpened::code, {0});
    EXPECT_TRUE(level.InOrder({"UnitSayDefault(unit 138, sound 805*", "GruntStepToWaypoint(unit 117, waypoint 78)",
                               "PlayerSetControl(1)*"}))
        << level.Dump();
    EXPECT_TRUE(level.Never("UnitSetWaypoint(unit 117, waypoint 40)"));
}

TEST(Level18Test, Item143IsTakenOnlyFromAtMostTenBelowIt) {
    struct Case {
        int32_t item;
        float itemHeight;
        float playerHeight;
        int answer;
    };
    // The rule is item height minus player height, at most 10, with the sign kept: 110 - 100 = 10
    // passes, 110.5 - 100 = 10.5 fails, 40 - 100 = -60 passes. These values are exact in a float,
    // so the border case does not hang on rounding. Item 80 passes at 500 because the rule is for
    // 143 alone.
    const Case cases[] = {
        {143, 110.0f, 100.0f, 1},  // exactly ten above
        {143, 110.5f, 100.0f, 0},  // more than ten above
        {143, 40.0f, 100.0f, 1},   // below the player
        {80, 500.0f, 0.0f, 1},     // any other item
    };
    Level18 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    for (const Case& c : cases) {
        level.World().unitPositions[c.item] = {0.0f, c.itemHeight, 0.0f};
        level.World().unitPositions[kPlayer] = {0.0f, c.playerHeight, 0.0f};
        EXPECT_EQ(level.Event(EvPickUpQuery::code, {kPlayer, c.item})[EvPickUpQuery::answer], c.answer)
            << c.item << " " << c.itemHeight << " " << c.playerHeight;
    }
}

TEST(Level18Test, TalkScanAnswers17TwiceAndTheLastTargetWins) {
    Level18 level;
    ToDistraction(level);
    level.World().inViewCone = {{kPlayer, 117}, {kPlayer, 131}};
    EXPECT_EQ(level.ContextQuery(), 17);
    level.Use(17);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 131, sound 825, bank Level18Speech.sbk, 600)"), 1);
    EXPECT_TRUE(level.Never("HudOpenBox()*"));
    // The agent's region is tested after the scan: the agent wins over both.
    level.Enter(42);
    // Without this, the line unit 131 spoke in the first half would still be in the log and the
    // Never check would fail.
    level.ClearLog();
    EXPECT_EQ(level.ContextQuery(), 17);
    level.Use(17);
    EXPECT_EQ(level.Count("UnitRequestAction(unit 115, 135)*"), 1);
    EXPECT_TRUE(level.Never("UnitSayDefault(unit 131*"));
}

TEST(Level18Test, SabotagedBandsawStopsItsModelWithANullAnimation) {
    Level18 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // The sabotage is set up with three things together: item 144 held, the player able to act,
    // and region 15.
    level.World().holding = {{kPlayer, 144}};
    level.World().canTakeAction = {kPlayer};
    level.Enter(15);
    EXPECT_EQ(level.ContextQuery(), 19);
    level.Use(19);
    EXPECT_TRUE(level.InOrder({"GruntStepToWaypoint(unit 138, waypoint 68)", "UnitRequestAction(unit 138, 310)*"}));
    // Set before the event, which carries only the player and a 0, so that the level finds state
    // 323 when it handles the end of the animation.
    level.World().movementState[kPlayer] = 323;
    level.ClearLog();
    level.Event(EvAnimationFinished::code, {kPlayer, 0});
    EXPECT_TRUE(level.InOrder({"GruntRemoveItemById(unit 138, item 144)*", "SoundEnvOff(environment sound 14)",
                               "HLOPlayModelAnim(object 162, null, -99999)", "SoundPlay(bank Level18.sbk, sound 2542)*",
                               "EmitterRestart(emitter 4)*", "SpeechQueueCreate()*"}))
        << level.Dump();
    EXPECT_EQ(level.State().conversation, 4);
    EXPECT_EQ(level.State().flags[level18::FL_BANDSAW_BROKEN], 1);
    // The bandsaw broken: no second sabotage is offered.
    EXPECT_NE(level.ContextQuery(), 19);
}

TEST(Level18Test, LoadRebuildsTheConversationTheDistractionAndTheEmitters) {
    Level18 level;
    // One block sets up several rebuilds at once: conversation 4 must bring back its three queued
    // lines, the last line and speaker must be spoken again by unit 119, and the flags must
    // restart the emitters. The progress bit is or-ed in so that the bits the start has set stay.
    level.StartWith([](LevelState& s) {
        s.conversation = 4;
        s.flags[level18::FL_SABOTAGED_TRAIN] = 1;
        s.flags[level18::FL_USING_SPANNER_TRAIN] = 1;
        s.timerOn[0] = 1;
        s.timerLeft[0] = 12.0f;
        s.progressA |= level18::PA_DISTRACTION_AVAILABLE;
        s.lastLine = 817;
        s.lastSpeaker = 119;
    });
    EXPECT_TRUE(level.InOrder({
        "event 77",
        "UnitSayDefault(unit 119, sound 817, bank Level18Speech.sbk, 600)",
        "SpeechQueueCreate()*",
        "SpeechQueueAddUnitLine(0, unit 151, sound 820*",
        "SpeechQueueAddUnitLine(0, unit 151, sound 821*",
        "SpeechQueueAddUnitLine(0, unit 157, sound 824*",
        "SpeechQueuePlay(0)",
        "SoundStartEmitter(bank Level18.sbk, sound 771, null, 400)*",
        "SoundStartEmitter(bank Level18.sbk, sound 806, null, 400)*",
        "SoundStartEmitter(bank Wrench.sbk, sound 1829, null, 400)*",
    })) << level.Dump();
    // The conversation's start is not repeated: only its lines.
    EXPECT_TRUE(level.Never("UnitSetDistractedFlag(unit 151, 1)*"));
    // The distraction record is made again by the load's set-up; the fighter is offered again.
    level.World().inViewCone = {{kPlayer, 117}};
    EXPECT_EQ(level.ContextQuery(), 17);
    // The object lives until the end of the test, so its level is unloaded here before the next
    // one starts.
    level.Unload();

    // The running distraction uses the record the load's set-up made, not one from the save.
    Level18 renumbered;
    ASSERT_TRUE(renumbered.Start());
    for (const WalkStep& step : Walkthrough()) {
        // The name is wrapped in a std::string because comparing two char pointers would compare
        // addresses. Stopping here leaves the offer open, as ToDistraction does, but keeps the
        // log.
        if (std::string(step.name) == "items 80 and 143") break;
        step.run(renumbered);
    }
    const HarnessSave save = renumbered.Save();
    // The first start was given record 0, and the load's set-up is now given 9. A level that took
    // the number from the save would switch off record 0, so the expected (9, 0) tells the two
    // apart.
    renumbered.World().distractionAnswer = 9;
    ASSERT_TRUE(renumbered.Restore(save));
    renumbered.World().inViewCone = {{kPlayer, 117}};
    renumbered.ContextQuery();
    renumbered.Use(17);
    renumbered.Event(EvScreenOpened::code, {1});
    EXPECT_TRUE(renumbered.InOrder({"UnitSayDefault(unit 138, sound 804*", "MissionSetDistractionActive(9, 0)"}))
        << renumbered.Dump();
    renumbered.Unload();

    Level18 spent;
    spent.StartWith([](LevelState& s) {
        // With both bits set, spent outweighs available and the fighter in view is not offered.
        s.progressA |= level18::PA_DISTRACTION_AVAILABLE | level18::PA_DISTRACTION_SPENT;
    });
    spent.World().inViewCone = {{kPlayer, 117}};
    EXPECT_EQ(spent.ContextQuery(), 0);
}

TEST(Level18Test, LoadRefusesAConversationOutsideItsTable) {
    // The table runs from 0 to 5, so -1 and 6 are the nearest values outside it on either side.
    for (const int32_t conversation : {-1, 6, 1000}) {
        Level18 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        state.conversation = conversation;
        std::memcpy(save.block.data(), &state, sizeof state);
        EXPECT_FALSE(level.Restore(save)) << conversation;
    }
    // timerFlag is not read: any value loads.
    Level18 level;
    level.StartWith([](LevelState& s) {
        for (int32_t& word : s.timerFlag) word = -12345;
    });
    // Reading the odd value back shows that the load also keeps it unchanged.
    EXPECT_EQ(level.State().timerFlag[0], -12345);
}

TEST(Level18Test, AlarmLevelOneCleansUpEveryFrameAndTheWorkResumesAfter) {
    Level18 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.ClearLog();
    level.World().detectionMonitor = 1;
    level.World().alarmLevel = 1;
    // Three frames tell one-time work from repeated work: spawn point 63 is set up once when the
    // alarm begins, while unit 115 is made to kneel on each frame, three times in all.
    level.Frame(3);
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 63, 2, 3, 1)*"), 1);
    EXPECT_EQ(level.Count("UnitSetKneelMode(unit 115)"), 3) << level.Dump();
    level.World().detectionMonitor = 0;
    level.World().alarmLevel = 0;
    // Two frames after the alarm is over, so a reset repeated on every frame would be counted
    // twice.
    level.Frame(2);
    EXPECT_EQ(level.Count("SpawnPointReset(spawn point 63, 1)*"), 1);
    EXPECT_TRUE(level.InOrder({"SpawnPointReset(spawn point 66, 1)*", "UnitSetWaypoint(unit 117, waypoint 78)",
                               "UnitSetWalkMode(unit 115)"}))
        << level.Dump();
}

TEST(Level18Test, SaveAndLoadMidwayGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // Point 3 saves just before the second talk with the agent, point 5 after both items are taken
    // and before guard 119 is passed.
    for (const size_t point : {size_t(3), size_t(5)}) {
        SCOPED_TRACE(steps[point].name);
        Level18 straight;
        ASSERT_TRUE(straight.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(straight);
        straight.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(straight);
        const std::vector<std::string> expected = straight.Lines();
        straight.Unload();

        Level18 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        ASSERT_TRUE(resumed.Restore(save));
        // Saving again straight after a load must give the same bytes, and the run then goes on
        // from this second save, so anything lost or added by a load would show. The seven
        // objectives and the single distraction show that loading does not add them a second time.
        const HarnessSave again = resumed.Save();
        ASSERT_TRUE(resumed.Restore(again));
        EXPECT_EQ(again.block, save.block);
        EXPECT_EQ(resumed.World().objectives.size(), 7u);
        EXPECT_EQ(resumed.World().distractions.size(), 1u);
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        const std::vector<std::string> got = resumed.Lines();
        // The whole log is compared line by line, so an extra, missing or moved call fails, which
        // InOrder would let through.
        EXPECT_EQ(got, expected);
        EXPECT_EQ(resumed.World().endState, 2);
    }
}

// Random blocks are refused only for a conversation outside its table; random events with random
// words, then frames, never crash, and the block is saved at its size afterwards.
TEST(Level18Test, RandomBlocksAndEventsNeverCrash) {
    // The fixed seed gives the same numbers on every run, so a failing round can be repeated.
    std::mt19937 random(18);
    for (int round = 0; round < 30; ++round) {
        Level18 level;
        level.checkNeeds = false;
        ASSERT_TRUE(level.Start());
        level.Frame();
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        // A random 32-bit word almost never falls within 0 to 5. Even rounds therefore write a
        // valid conversation so that the block is accepted and the events are reached, while odd
        // rounds mostly test the refusal.
        if (round % 2 == 0) {
            const int32_t conversation = static_cast<int32_t>(random() % 6);
            std::memcpy(bytes.data() + offsetof(LevelState, conversation), &conversation, sizeof conversation);
        }
        int32_t conversation = 0;
        std::memcpy(&conversation, bytes.data() + offsetof(LevelState, conversation), sizeof conversation);
        const char* end = level.LoadBlock(bytes.data());
        const bool valid = conversation >= 0 && conversation <= 5;
        // An accepted block returns the position just after the LevelState, a refused one null.
        // The buffer is kLevelSaveBlockSize long, so the end is measured by the struct and not by
        // the buffer.
        ASSERT_EQ(end, valid ? bytes.data() + sizeof(LevelState) : nullptr) << conversation;
        if (!valid) continue;
        level.EventNull(EvLevelRestored::code);
        for (int code = 0; code < kLevelEventCount; ++code) {
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded("EndLevel");
            } else {
                // Ids from 0 to 299 take in the units, items and regions used above along with
                // numbers the level does not know.
                level.Event(code, {static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                                   static_cast<int>(random() % 3), static_cast<int>(random() % 3)});
            }
            // A frame after every tenth code lets the level's frame work run on whatever state the
            // random events have left so far.
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(3000);
        EXPECT_EQ(level.SaveBytes().size(), sizeof(LevelState));
        // Random events may or may not end the mission, so no ending is accepted as well as one,
        // but never two.
        EXPECT_LE(level.Count("MissionEnd*"), 1);
    }
}

}  // namespace level18_test
