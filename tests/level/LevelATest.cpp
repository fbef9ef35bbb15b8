// LevelA in the harness: the opening with and without its movie, the fires and the panel swaps,
// the fighter battle's update, gunners, layers, bank and flak, the queries' answers, the endings,
// the deadline slots' order, save and load along the walkthrough, and damaged blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace levela {
#include "levels/LevelA/LevelAState.h"
}

// A named namespace: the level tests are compiled together, and each level has its own LevelState.
namespace levela_test {

using levela::LevelState;

// Each test builds its own level from this fixture, usually one per table row, so that no flag or
// permit is carried over from the case before.
class LevelA : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // The check runs when the level goes out of scope, after the whole test body has fed its
    // events, so checkNeeds must be cleared before then to have an effect.
    ~LevelA() { if (checkNeeds) ExpectNeedsListed(*this); }
    // The world is filled in before Start, so the level finds these positions and this health on
    // its very first frame. A test can still overwrite them between construction and Start.
    LevelA() : CLevelHarness("LevelA", LevelFolder()) {
        // The formation flies above the ground, so nothing crashes unless a test says so.
        for (const int32_t id : {1, 2, 4, 91, 30}) World().unitPositions[id] = {0.0f, 1000.0f, 0.0f};
        // Unit 1's health is the yardstick for the other bombers: the damage test puts unit 2 at
        // 40, under half of this 100, and unit 4 at 90, over half.
        World().health[1] = 100.0f;
    }
    // This is a copy of the block, so writing to it changes nothing in the level, and it goes
    // stale as soon as another frame or event runs. To change the state, go through StartWith or
    // edit a save.
    LevelState State() { return Block<LevelState>(); }
    // Event hands back the block of words after the level has written to it, and the answer is
    // read from there. 0 means no action is offered; 35 is the extinguisher's.
    int ContextQuery() { return Event(EvContextActionQuery::code, {8})[EvContextActionQuery::answer]; }
    // Reports kind as used by unit 8. The walkthrough sends the same event for the start of an
    // action and again once its timed action is done; the level tells the two apart by the
    // harness's timedAction.
    void Action(int kind) { Event(EvContextActionUsed::code, {8, kind}); }
    // The conversation that plays ends (event 50 for its queue).
    void ConversationEnds() { Game().EndSpeechQueue(State().sg_speechQueue); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // The first frame does the opening's own work (status 2 and the fade in) before the save
        // is taken, so the edit lands on a level already under way and is not overwritten by the
        // start.
        ASSERT_TRUE(Start());
        Frame();
        // The save holds raw bytes, so the state is copied out, edited and copied back rather than
        // edited through a cast pointer. Everything else in the save keeps the values the level
        // wrote.
        HarnessSave save = Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Dropping the log here means that counts and Never checks after StartWith see only what
        // the edited state causes, not the calls of the start and the restore.
        ClearLog();
    }
    // Frames one at a time until the pattern shows; the game time at that frame, 0 when it never did.
    uint32_t FrameUntil(const std::string& pattern, int most) {
        // The log is cleared before each frame, so on a match it holds the calls of that one frame
        // and nothing earlier. Callers rely on this to prove that several calls came together, and
        // must take any counts of earlier calls beforehand.
        for (int i = 0; i < most; ++i) {
            ClearLog();
            Frame();
            if (Count(pattern) > 0) return World().gameTime;
        }
        // A caller that subtracts its start time from this 0 gets a huge unsigned number, so a
        // pattern that never shows fails the time comparison by itself.
        return 0;
    }
};

// ---- The story -----------------------------------------------------------------------------------------

TEST(LevelATest, WithoutTheOpeningMovieConversationOneStartsThreeSecondsAfterTheFirstFrame) {
    LevelA level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // The delay is measured from the first frame and not from zero. At 50 ms a frame the 3000 ms
    // are up on the 60th frame after it, well inside the limit of 100.
    const uint32_t first = level.World().gameTime;
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 2);
    EXPECT_EQ(level.Count("ScreenFadeIn(3000, 0, 0, 0)"), 1) << level.Dump();
    const uint32_t started = level.FrameUntil("SpeechQueuePlay(*", 100);
    EXPECT_EQ(started - first, 3000u);
    // Since FrameUntil keeps only the last frame, this shows the queue being created, filled with
    // its three lines and played within a single frame.
    EXPECT_TRUE(level.InOrder({"SpeechQueueCreate() -> 0",
                               "SpeechQueueAddUnitLine(0, unit 5, sound 823, bank Level0ASpeech.sbk, 600, 0, 0)",
                               "SpeechQueueAddUnitLine(0, unit 8, sound 849, bank Level0ASpeech.sbk, 600, 0, 0)",
                               "SpeechQueueAddUnitLine(0, unit 5, sound 824, bank Level0ASpeech.sbk, 600, 0, 0)",
                               "SpeechQueuePlay(0)"}))
        << level.Dump();
    EXPECT_EQ(level.State().sg_conversation, 1);
}

// Covers the other branch of the opening: the level holds status 0 while a movie plays, and the
// three seconds before conversation 1 count from the movie's end instead of the first frame.
TEST(LevelATest, WithTheOpeningMovieNothingOfTheFlightRunsUntilItsEnd) {
    LevelA level;
    level.World().introMoviePlaying = true;
    ASSERT_TRUE(level.Start());
    // 200 frames are 10 seconds, over three times the delay before conversation 1, so a clock
    // running behind the movie would have started the talk by now.
    level.Frame(200);
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 0);
    EXPECT_EQ(level.State().sg_lastMovie, 1);
    // The scenery scrolls and the flak bursts; nothing of the formation, the slots or the talk.
    EXPECT_GT(level.Count("EffectBurstAt(*"), 0);
    // The log has not been cleared since Start, so these hold for the start as well as the 200
    // frames. No TimeSince call means that the deadline slots are not even polled.
    for (const char* never : {"SpeechQueue*", "HLOModelApply(*", "VehicleSetSpeed(*", "TimeSince(*", "ScreenFadeIn(*"}) {
        EXPECT_TRUE(level.Never(never)) << never;
    }
    level.ClearLog();
    level.MovieEnded("LevelA_intro");
    EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level0AMusic.sbk, sound 24, 0)", "ScreenFadeIn(3000, 0, 0, 0)"}))
        << level.Dump();
    const uint32_t ended = level.World().gameTime;
    EXPECT_EQ(level.FrameUntil("SpeechQueuePlay(*", 100) - ended, 3000u);
}

// From the first frame to the fire countdown: conversation 1, the lead bomber, the gunner's walk
// and death, and the player's line 855.
void RunToTheFires(LevelA& level) {
    // The order matters: each ended line or reached waypoint is what moves the level on to the
    // next stage. The caller must have started the level without the opening movie, or the 3000 ms
    // would not bring up conversation 1.
    level.Frame();
    level.RunFor(3000);
    level.ConversationEnds();
    level.Game().EndSpeech(8);      // 850
    level.Game().EndSpeech(12);     // 854: the gunner leaves
    level.Event(EvWaypointReached::code, {12, 64});
    level.Game().EndSpeech(8);      // 855: the countdown starts
    level.Frame();
}

TEST(LevelATest, TheExtinguisherIsOfferedAndPerformedAndFireOneSwapsThePanelsOnTime) {
    LevelA level;
    // All thirteen panel swaps below expect their sound at 1, 2, 3, the position given here to
    // object 135, although each swap shows a different object.
    level.World().unitPositions[135] = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(level.Start());
    RunToTheFires(level);
    EXPECT_TRUE(level.InOrder({"HudStartTimer(45000)"})) << level.Dump();
    level.Event(EvItemPickedUp::code, {8, 33});
    EXPECT_EQ(level.ContextQuery(), 0);  // not near a fire
    // Nearness and holding are added one at a time to show that either alone gives 0 and only both
    // together give 35.
    level.World().nearWaypoint = {{8, 1}};
    EXPECT_EQ(level.ContextQuery(), 0);  // near, but not holding it
    level.World().holding = {{8, 33}};
    EXPECT_EQ(level.ContextQuery(), 35);
    // The harness answers 1 to a request listed here, which is the "-> 1" in the expected line;
    // the step to the waypoint and the timed action follow from that yes.
    level.World().acceptedRequests = {{8, 217}};
    level.ClearLog();
    level.Action(35);
    EXPECT_TRUE(level.InOrder({"UnitRequestAction(unit 8, 217) -> 1", "GruntStepToWaypoint(unit 8, waypoint 1)",
                               "PlayerStartTimedAction(8, 10, bank Level0A.sbk, sound 993, 218, 231, 2500) -> 0"}))
        << level.Dump();

    // Held while the action runs: one flare-up at fire 1.
    level.Action(35);
    // The action has now been reported three times since the log was cleared, once to start it and
    // twice while it runs, yet the emitter restarts once: the flare-up must not repeat for as long
    // as the button is held.
    level.Action(35);
    EXPECT_EQ(level.Count("EmitterRestart(emitter 9) -> 0"), 1);

    // A 1 here marks the timed action as finished, so the next report of action 35 puts the fire
    // out instead of counting as another held one.
    level.World().timedAction[0] = 1;
    // Steps of 1 ms let the swap times be checked exactly. With 50 ms frames the swaps due at 699,
    // 899 and 1299 would show only at 700, 900 and 1300.
    level.stepMilliseconds = 1;
    level.Action(35);
    const uint32_t out = level.World().gameTime;
    const int32_t from[] = {110, 111, 112, 113, 114, 115, 116, 117, 119, 120, 121, 122, 123};
    const int32_t to[] = {135, 134, 136, 137, 138, 139, 140, 141, 130, 142, 131, 132, 133};
    // Milliseconds from the fire going out to each swap. The steps are 100 apart except that the
    // seventh, ninth and last come 1 ms early, so the table has to be written out and not
    // computed.
    const uint32_t after[] = {100, 200, 300, 400, 500, 600, 699, 800, 899, 1000, 1100, 1200, 1299};
    for (size_t step = 0; step < 13; ++step) {
        SCOPED_TRACE(step);
        const std::string swap = "HLOActivate(object " + std::to_string(to[step]) + ")";
        // Each search goes on from the frame where the last one stopped, so a swap that came out
        // of order would be missed. 1400 frames of 1 ms reach past the last swap at 1299.
        const uint32_t at = level.FrameUntil(swap, 1400);
        EXPECT_EQ(at - out, after[step]);
        EXPECT_TRUE(level.InOrder({"HLODeactivate(object " + std::to_string(from[step]) + ")", swap,
                                   "SoundPlayDesc(bank SurfaceMetal.sbk, sound 1701, 1, 2, 3, 1000) -> 0"}))
            << level.Dump();
        // Counted over this swap's frame alone: one sound for each swap, and no second swap
        // sharing the frame.
        EXPECT_EQ(level.Count("SoundPlayDesc(*"), 1);
    }
    // Back to the usual frame length, so that the 20 frames allowed for the jettison below are a
    // full second.
    level.stepMilliseconds = 50;

    // Fire 2: both fires out arm the fuel jettison half a second later.
    level.World().timedAction[0] = 0;
    level.World().nearWaypoint = {{8, 3}};
    level.Action(35);
    level.World().timedAction[0] = 1;
    // TriggerEMovie answers 1 only for a movie the harness knows. The battle test leaves its movie
    // out and expects 0 from the same call.
    level.World().movies.insert("Jettison_Fuel");
    level.Action(35);
    // Comparing with the whole mask, and not just with non-zero, demands that every bit in
    // SF_FIRES_OUT is set.
    EXPECT_EQ(level.State().sg_storyFlags & levela::SF_FIRES_OUT, levela::SF_FIRES_OUT);
    EXPECT_TRUE(level.InOrder({"MissionCompleteObjective(1)", "HudStartTimer(0)"})) << level.Dump();
    const uint32_t bothOut = level.World().gameTime;
    EXPECT_EQ(level.FrameUntil("TriggerEMovie(movie \"Jettison_Fuel\", 6) -> 1", 20) - bothOut, 500u);
    // Status 0 again means that a movie has the screen, as during the opening; sg_lastMovie tells
    // which one, 1 for the opening and 2 for this.
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 0);
    EXPECT_EQ(level.State().sg_lastMovie, 2);
}

TEST(LevelATest, QueryAnswersAndFailuresTable) {
    using namespace levela;
    // One row is one event sent to a level started from an edited state. The words are the event's
    // arguments, and answerWord is the index in the returned block where the level writes its
    // reply, so it comes after the arguments: {8, 14} is answered in word 2.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        int code;
        std::vector<int> words;
        int answerWord;  // -1: no answer, the mission's end is checked instead
        int answer;      // the answer, or the MissionEnd count after a few frames
    };
    const auto none = [](LevelState&) {};
    const Case cases[] = {
        {"45 item 14", none, 45, {8, 14}, 2, 0},
        {"45 item 15", none, 45, {8, 15}, 2, 0},
        {"45 item 32 before 14 is burnt", none, 45, {8, 32}, 2, 0},
        {"45 item 32 after", [](LevelState& s) { s.sg_storyFlags |= SF_ITEM14_BURNT; }, 45, {8, 32}, 2, 1},
        {"45 another item", none, 45, {8, 33}, 2, 1},
        {"47 player and 11 before the battle is won", none, 47, {8, 11}, 2, 0},
        {"47 player and 11 after", [](LevelState& s) { s.sg_boardPermit = 1; }, 47, {8, 11}, 2, 1},
        {"47 player and another vehicle", none, 47, {8, 12}, 2, 1},
        {"47 another unit and 11", none, 47, {5, 11}, 2, 1},
        {"37 any", none, 37, {8, 43, 0, 0}, 2, 0},
        {"44 any", none, 44, {8, 33}, 2, 1},
        {"59 any", none, 59, {8, 124}, 2, 0},
        {"65 any", none, 65, {8}, 1, 1},
        {"60 the player fails", none, 60, {8}, -1, 1},
        {"60 any other unit fails", none, 60, {37}, -1, 1},
        {"1 the player fails", none, 1, {8, 43}, -1, 1},
        {"1 another unit does not", none, 1, {5, 43}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new level for each row keeps a permit or a burnt item set by one row from changing the
        // answer of the next.
        LevelA level;
        level.StartWith(c.state);
        const std::vector<int> block = level.Event(c.code, c.words);
        EXPECT_EQ(level.result, 1);
        if (c.answerWord >= 0) {
            EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer);
        } else {
            // The failure is looked for after some frames and not straight after the event, and
            // three frames would also show an ending that was asked for more than once.
            level.Frame(3);
            EXPECT_EQ(level.Count("MissionEnd(1, 1)"), c.answer) << level.Dump();
            // The wider pattern catches an ending with other arguments, so a failing row must give
            // exactly one MissionEnd and it must be (1, 1).
            EXPECT_EQ(level.Count("MissionEnd*"), c.answer);
        }
    }
}

TEST(LevelATest, RegionFiveThenRegionFourCompletesObjectiveETwiceAndSucceedsOnce) {
    LevelA level;
    // Marking item 32 as taken skips the walkthrough's earlier stages; the regions are then what
    // drives the ending.
    level.StartWith([](LevelState& s) { s.sg_storyFlags |= levela::SF_ITEM32_TAKEN; });
    level.World().playerRegions = {5};
    level.Frame();
    EXPECT_TRUE(level.InOrder({"HLOActivate(object 58)", "GruntSetMovementState(unit 8, 223)", "PlayerSetControl(0) -> 1"}))
        << level.Dump();
    // Region 4 ends the mission while the bail-out that region 5 began is still waiting on its
    // deadlines, which is how the two endings come to overlap.
    level.World().playerRegions = {4};
    level.Frame(3);
    EXPECT_EQ(level.Count("MissionCompleteObjective(4)"), 1);
    EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level0AMusic.sbk, sound 23, 1)", "MissionEnd(2, 0)"}));
    // Six seconds leave room for the bail-out's blast and for its success, which the blast puts 3
    // seconds further on.
    level.RunFor(6000);
    // The bail-out's own success still completes E again; the mission ends once.
    EXPECT_EQ(level.Count("MissionCompleteObjective(4)"), 2) << level.Dump();
    // The blast's sound proves that the bail-out really ran to its end, so the single MissionEnd
    // below is not just a sequence that was cut short.
    EXPECT_EQ(level.Count("SoundPlay(bank Level0A.sbk, sound 772) -> 0"), 1);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
}

// The saved conversation number decides what a load does: 1 and 2 are played again from their
// first line, and other values, including those out of range such as -5 and 1000, are set to 0
// without a queue being made.
TEST(LevelATest, ALoadRestartsConversationsOneAndTwoAndDropsAnyOther) {
    const struct {
        int32_t conversation;
        int32_t firstSound;  // 0: none restarted
    } cases[] = {{1, 823}, {2, 804}, {3, 0}, {7, 0}, {9, 0}, {-5, 0}, {1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conversation);
        LevelA level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // StartWith is not used here because it clears the log after the restore, and the calls
        // made during the restore are what this test looks at.
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        state.sg_conversation = c.conversation;
        std::memcpy(save.block.data(), &state, sizeof state);
        level.ClearLog();
        ASSERT_TRUE(level.Restore(save));
        if (c.firstSound) {
            EXPECT_TRUE(level.InOrder({"event 77", "SpeechQueueCreate() -> 0",
                                       "SpeechQueueAddUnitLine(0, unit 5, sound " + std::to_string(c.firstSound) + "*",
                                       "SpeechQueuePlay(0)"}))
                << level.Dump();
            EXPECT_EQ(level.State().sg_conversation, c.conversation);
        } else {
            EXPECT_TRUE(level.Never("SpeechQueueCreate(*"));
            EXPECT_EQ(level.State().sg_conversation, 0);
        }
    }
}

TEST(LevelATest, DeadlineSlotsFallingDueTogetherRunInTheLevelsOrder) {
    using namespace levela;
    // Slot 42 (the flare's end) before 43 (its stop): the end clears the stop, which never runs.
    {
    LevelA flare;
    flare.StartWith([](LevelState& s) {
        s.sg_effectFlags |= EF_FIRE1_FLARE;
        // A deadline is a game time, and 0 means that the slot is not armed. 1 is armed and long
        // past, so both slots fall due on the very next frame.
        s.sg_deadline[SLOT_FLARE_END] = 1.0f;
        s.sg_deadline[SLOT_FLARE_STOP] = 1.0f;
    });
    flare.Frame();
    EXPECT_EQ(flare.Count("EmitterRestart(emitter 0) -> 0"), 1) << flare.Dump();
    EXPECT_TRUE(flare.Never("EmitterStop(emitter 0, 0)"));
    EXPECT_EQ(flare.State().sg_deadline[SLOT_FLARE_STOP], 0.0f);
    }

    // Slot 18 (the bail-out blast) before 19 (the success), which it re-arms 3 s on.
    LevelA bail;
    bail.StartWith([](LevelState& s) {
        s.sg_deadline[SLOT_BAIL_BLAST] = 1.0f;
        s.sg_deadline[SLOT_SUCCESS] = 1.0f;
    });
    // Had the success run first, object 58 would have been switched off in this frame. Its
    // absence, with a deadline now above 1, shows that the blast ran first and moved the success
    // on.
    bail.Frame();
    EXPECT_TRUE(bail.InOrder({"SoundPlay(bank Level0A.sbk, sound 772) -> 0", "HLOActivate(object 38)"})) << bail.Dump();
    EXPECT_TRUE(bail.Never("HLODeactivate(object 58)"));
    EXPECT_GT(bail.State().sg_deadline[SLOT_SUCCESS], 1.0f);
    // The moved deadline falls due within these 3 seconds, and the success then runs once: it was
    // put off, not lost.
    bail.RunFor(3000);
    EXPECT_EQ(bail.Count("HLODeactivate(object 58)"), 1);
}

// ---- The air battle ------------------------------------------------------------------------------------

TEST(LevelATest, FighterSequenceUpdateTable) {
    using namespace levela;
    // A row sets the state just short of a threshold, sends the event that crosses it, and lists
    // the calls that must and must not follow.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(LevelA&)> event;
        std::vector<std::string> expected;
        std::vector<std::string> never;
    };
    // An update that has a conversation to start does that before sending a bomber down, as the
    // row for conversation 5 shows. Marking all four as held leaves the bomber as the thing to
    // test.
    const auto heldAll = [](LevelState& s) {
        s.sg_storyFlags |= SF_CONVERSATION3 | SF_CONVERSATION4 | SF_CONVERSATION5 | SF_CONVERSATION6;
    };
    // One more fighter gets through, which raises sg_fighterHits by one. The rows therefore start
    // one below their threshold: 24 for 25, 2 for 3, 10 for 11 and 18 for 19.
    const auto through = [](LevelA& l) {
        l.World().active.insert(43);
        l.Event(EvWaypointReached::code, {43, 41});
    };
    const Case cases[] = {
        {"six destroyed with 25 through: the win",
         [](LevelState& s) {
             // Both endings are met at once here, the sixth fighter destroyed with 25 already
             // through, and the win must be tested first.
             s.sg_fightersDestroyed = 5;
             s.sg_fighterHits = 25;
         },
         [](LevelA& l) { l.Event(EvVehicleDestroyed::code, {43}); },
         {"SoundPlayDesc(bank Level0A.sbk, sound 2158*"},
         {"CameraSetActive(camera 2)", "HLOActivate(object 30)"}},
        {"25 through: the formation is lost", [](LevelState& s) { s.sg_fighterHits = 24; }, through,
         {"HLOActivate(object 30)", "CameraSetActive(camera 2)"}, {}},
        {"3 through: bomber D", [](LevelState& s) { s.sg_fighterHits = 2; }, through,
         {"UnitDisableDamage(unit 91)*", "BlastAtWaypointByUnit(waypoint 176*"}, {"SpeechQueueCreate(*"}},
        {"4 through with D still up: D goes down only at exactly 3",
         [&](LevelState& s) {
             heldAll(s);
             s.sg_fighterHits = 3;
         },
         through, {}, {"UnitDisableDamage(*", "BlastAtWaypointByUnit(waypoint 176*"}},
        {"11 through: bomber B", [&](LevelState& s) {
             heldAll(s);
             s.sg_effectFlags |= EF_BOMBER_D_HALF;
             s.sg_fighterHits = 10;
         },
         through, {"UnitDisableDamage(unit 2)*", "BlastAtWaypointByUnit(waypoint 177*"}, {}},
        {"19 through: bomber C", [&](LevelState& s) {
             heldAll(s);
             s.sg_effectFlags |= EF_BOMBER_D_HALF | EF_BOMBER_B_HALF;
             s.sg_fighterHits = 18;
         },
         through, {"UnitDisableDamage(unit 4)*", "BlastAtWaypointByUnit(waypoint 184*"}, {}},
        {"11 through while conversation 5 applies first: B stays up",
         [](LevelState& s) {
             s.sg_storyFlags |= SF_CONVERSATION3 | SF_CONVERSATION4;
             s.sg_effectFlags |= EF_BOMBER_D_HALF;
             s.sg_fighterHits = 10;
         },
         through, {"SoundPlay(bank Level0A.sbk, sound 769) -> 0", "SpeechQueueAddUnitLine(0, unit 5, sound 776*"},
         {"UnitDisableDamage(unit 2)*"}},
        {"a pick on an airborne fighter spends the request",
         [](LevelState& s) {
             // Only entry 0 of the first pool's eight is left alive, so the pick must fall on it
             // whatever the random number is. It is already flagged as in the air, so the pick is
             // used up without launching anything.
             for (int i = 1; i < 8; ++i) s.sg_fighters[i].alive = 0;
             s.sg_storyFlags |= SF_FIGHTER_A;
             s.sg_progressFlags |= PF_LAUNCH_POOL1 | PF_SEQUENCE_UPDATE;
         },
         [](LevelA& l) { l.Frame(); }, {"HLOIsActive(object 43) -> 0"}, {"HLOActivate(object 43)"}},
        {"a pool with no candidate", [](LevelState& s) {
             // Entries 8 to 17 are the second pool. With none alive there is nothing to choose
             // from, and the request must still be spent without a launch.
             for (int i = 8; i < 18; ++i) s.sg_fighters[i].alive = 0;
             s.sg_progressFlags |= PF_LAUNCH_POOL2 | PF_SEQUENCE_UPDATE;
         },
         [](LevelA& l) { l.Frame(); }, {}, {"VehiclePlaceAtWaypoint(*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelA level;
        level.StartWith(c.state);
        c.event(level);
        for (const std::string& line : c.expected) EXPECT_GT(level.Count(line), 0) << line << "\n" << level.Dump();
        for (const std::string& line : c.never) EXPECT_TRUE(level.Never(line)) << line;
        // An update that goes on past the end test spends the requests; the battle's end leaves them.
        const uint32_t requests = PF_LAUNCH_POOL1 | PF_LAUNCH_POOL2 | PF_SEQUENCE_UPDATE;
        // sg_boardPermit is set by the win and by the loss, so 0 here picks out the rows whose
        // battle goes on; those must have no request left over for the next frame.
        const LevelState s = level.State();
        if (s.sg_boardPermit == 0) {
            EXPECT_EQ(s.sg_progressFlags & requests, 0u);
        }
    }
    // The win and the loss both open the way to the gun's vehicle action; the win arms the
    // abandon sequence 2 s on.
    LevelA won;
    won.StartWith([](LevelState& s) { s.sg_fightersDestroyed = 5; });
    // The sixth fighter destroyed wins the battle inside the event itself, so the permit can be
    // checked with no frame in between.
    won.Event(EvVehicleDestroyed::code, {44});
    EXPECT_EQ(won.State().sg_boardPermit, 1u);
    EXPECT_EQ(won.Event(EvLeaveVehicleQuery::code, {8, 11})[2], 1);
    const uint32_t at = won.World().gameTime;
    // 2000 ms are 40 frames of 50 ms, inside the limit of 60. The movie is asked for only after
    // the fade, hence the extra frame.
    EXPECT_EQ(won.FrameUntil("ScreenFadeOut(0, 1, 1, 1)", 60) - at, 2000u);
    won.Frame();
    EXPECT_EQ(won.Count("TriggerEMovie(movie \"LevelA_abandon_aircraft\", 6) -> 0"), 1) << won.Dump();
}

// When the eleventh fighter gets through, conversation 5 takes the update and bomber B stays up.
// The test for B must therefore hold at a count that has not changed since, unlike bomber D's,
// which fires at exactly 3.
TEST(LevelATest, ALaterUpdateAtTheSameCountStillSendsTheBomberDown) {
    using namespace levela;
    LevelA level;
    level.StartWith([](LevelState& s) {
        s.sg_storyFlags |= SF_CONVERSATION3 | SF_CONVERSATION4;
        s.sg_effectFlags |= EF_BOMBER_D_HALF;
        s.sg_fighterHits = 10;
    });
    level.World().active.insert(44);
    level.Event(EvWaypointReached::code, {44, 42});
    EXPECT_TRUE(level.Never("UnitDisableDamage(unit 2)*"));
    level.ConversationEnds();
    // Destroying a fighter asks for another update without raising the count of those through.
    // Conversation 5 is over by now, so this update reaches the bomber.
    level.Event(EvVehicleDestroyed::code, {45});  // the count of fighters through is still 11
    EXPECT_EQ(level.Count("UnitDisableDamage(unit 2)*"), 1) << level.Dump();
}

TEST(LevelATest, TheFirstFlakAndFighterPicksFollowTheRuntimeSequenceFromSeedOne) {
    using namespace levela;
    // The runtime's sequence from seed 1 begins 41, 18467, 6334.
    LevelA flak;
    ASSERT_TRUE(flak.Start());
    flak.Frame();
    // 41 % 11 is 8, and 9 + 8 gives waypoint 17. For the second pick 18467 is 11 * 1678 + 9, which
    // gives waypoint 18.
    flak.FrameUntil("BlastAtWaypointByUnit(*", 100);
    EXPECT_EQ(flak.Count("BlastAtWaypointByUnit(waypoint 17, object 8, 500, 0, 7)*"), 1) << flak.Dump();  // 9 + 41 % 11
    flak.FrameUntil("BlastAtWaypointByUnit(*", 200);
    EXPECT_EQ(flak.Count("BlastAtWaypointByUnit(waypoint 18, object 8, 500, 0, 7)*"), 1) << flak.Dump();  // 9 + 18467 % 11
    // This level stays in scope to the end of the test, so it is unloaded by hand before the
    // second one starts. The picks below count on the sequence beginning again at 41.
    flak.Unload();

    LevelA fighters;
    // The frame inside StartWith cannot use up a number that matters, because the restore that
    // follows it starts the sequence again. Pool 1 draws first and pool 2 second, so the order of
    // the two requests fixes both picks.
    fighters.StartWith([](LevelState& s) { s.sg_progressFlags |= PF_LAUNCH_POOL1 | PF_LAUNCH_POOL2 | PF_SEQUENCE_UPDATE; });
    fighters.Frame();
    // Pool 1: 41 % 8 = 1, fighter B (44); pool 2: 18467 % 10 = 7, fighter G2 (79).
    EXPECT_TRUE(fighters.InOrder({"HLOActivate(object 44)", "VehiclePlaceAtWaypoint(vehicle 44, waypoint 71, 0)",
                                  "UnitSetWaypoint(unit 44, waypoint 71)", "HLOActivate(object 79)",
                                  "VehiclePlaceAtWaypoint(vehicle 79, waypoint 52, 0)"}))
        << fighters.Dump();
    // One launch for each requested pool, and no more from the same update.
    EXPECT_EQ(fighters.Count("VehiclePlaceAtWaypoint(*"), 2);
    EXPECT_EQ(fighters.State().sg_storyFlags & SF_FIGHTER_B, SF_FIGHTER_B);
    EXPECT_EQ(fighters.State().sg_effectFlags & EF_FIGHTER_G2, EF_FIGHTER_G2);
}

TEST(LevelATest, LayersWrapBehindTheFarthestEntry) {
    LevelA level;
    // At 300 units a second, frames of 10 seconds bring an entry to the wrap within a few steps
    // instead of minutes of game time.
    level.World().frameSeconds = 10.0f;  // 3000 units a frame
    ASSERT_TRUE(level.Start());
    // Four frames are run and dropped from the log, so that the one checked below is just the
    // fifth, in which the first entries wrap.
    level.Frame(4);
    level.ClearLog();
    level.Frame();
    // Entry 124 passed -57600 on the fifth frame: the farthest entry (126) stands at 57600 - 15000.
    EXPECT_EQ(level.Count("HLOModelSetTransform(object 124, 0, -2000, 57000) -> 1"), 1) << level.Dump();
    EXPECT_EQ(level.Count("HLOModelSetTransform(object 129, 0, 900, 57000) -> 1"), 1);
    // The wrapped entries are placed 14400 behind this one: 42600 + 14400 = 57000.
    EXPECT_EQ(level.Count("HLOModelSetTransform(object 126, 0, -2000, 42600) -> 1"), 1);
    level.ClearLog();
    // Five more frames carry entry 124 from 57000 down to 42000, and 42000 + 14400 gives the 56400
    // expected for entry 125.
    level.Frame(5);
    // The next to wrap lines up behind the first one, never at a fixed place.
    EXPECT_EQ(level.Count("HLOModelSetTransform(object 125, 0, -2000, 56400) -> 1"), 1) << level.Dump();
}

TEST(LevelATest, GunnersFireEvery200msDuringBurstsAndNeverWhileTheirBomberGoesDown) {
    using namespace levela;
    LevelA level;
    // The bombers must be active for their gunners to fire. Unit 2 is active as well, so its
    // silence below comes from going down and not from being absent.
    level.World().active = {1, 2, 4, 91};
    level.StartWith([](LevelState& s) {
        s.sg_effectFlags |= EF_GUN_PHASE;
        s.sg_bomberDown[BOMBER_B] = 1;
        s.sg_bomberRoll[BOMBER_B] = 0.0f;
    });
    // Each flying bomber's two turrets: the first random answers put turret 0's bursts at yaw -30
    // and turret 1's at 150 (-30 - 180 + 360).
    const std::vector<std::string> gunners = {"EffectFireAt(object 1, -30, -10*",  "EffectFireAt(object 1, 150, -10*",
                                              "EffectFireAt(object 4, -30, -10*",  "EffectFireAt(object 4, 150, -10*",
                                              "EffectFireAt(object 91, -30, -10*", "EffectFireAt(object 91, 150, -10*"};
    // One list of shot times for each turret, in the order of gunners, so that a turret firing out
    // of step shows up under its own name.
    std::vector<std::vector<uint32_t>> shots(gunners.size());
    const uint32_t start = level.World().gameTime;
    // 80 frames are 4 seconds. Bursts begin at 50, 1550 and 3050 ms, and the fourth would begin at
    // 4550, so exactly three bursts are seen.
    for (int i = 0; i < 80; ++i) {
        level.ClearLog();
        level.Frame();
        for (size_t g = 0; g < gunners.size(); ++g) {
            EXPECT_LE(level.Count(gunners[g]), 1);
            if (level.Count(gunners[g]) > 0) shots[g].push_back(level.World().gameTime - start);
        }
        EXPECT_TRUE(level.Never("EffectFireAt(object 2,*")) << level.Dump();
    }
    // Bursts of 500 ms and pauses of 1000 ms (the random rows answer their low bounds).
    const std::vector<uint32_t> expected = {50, 250, 450, 1550, 1750, 1950, 3050, 3250, 3450};
    // Within a burst the shots come at 0, 200 and 400 ms; a fourth at 600 would fall after the
    // burst's 500 ms. All six turrets must give the same times.
    for (size_t g = 0; g < gunners.size(); ++g) EXPECT_EQ(shots[g], expected) << gunners[g];
}

// The bomber goes down whoever hit it. The attacker only decides whether the mission fails as
// well: with unit 8 it does, with fighter 43 it does not.
TEST(LevelATest, DamageToAFriendlyBomberFailsOnlyWhenThePlayerCausedIt) {
    using namespace levela;
    for (const int32_t attacker : {8, 43}) {
        SCOPED_TRACE(attacker);
        LevelA level;
        level.World().health[2] = 40.0f;  // below half of bomber A's 100
        level.StartWith([](LevelState&) {});
        level.Event(EvVehicleCollided::code, {2, attacker});
        EXPECT_TRUE(level.InOrder({"UnitDisableDamage(unit 2)*", "BlastAtWaypointByUnit(waypoint 177*",
                                   "VehicleSetSpeed(vehicle 2, 100)"}))
            << level.Dump();
        EXPECT_EQ(level.State().sg_bomberDown[BOMBER_B], 1u);
        // The failure is carried out over the next frames, so checking straight after the event
        // would miss it for unit 8 and prove nothing for 43.
        level.Frame(3);
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), attacker == 8 ? 1 : 0);
        // The abort is not the lost formation: no bomber E, no crash camera.
        EXPECT_TRUE(level.Never("CameraSetActive(camera 2)"));
        // Its bit is set: more damage does nothing.
        level.ClearLog();
        // The health is not even read the second time: the handler leaves as soon as it finds the
        // bomber marked as going down, so the blast and the failure cannot be set off twice.
        level.Event(EvVehicleCollided::code, {2, attacker});
        EXPECT_TRUE(level.Never("UnitGetHealth(*"));
    }
    // Above half health: the damage line, once in ten seconds.
    LevelA line;
    line.World().health[4] = 90.0f;
    line.StartWith([](LevelState&) {});
    line.Event(EvVehicleCollided::code, {4, 43});
    // With unit 5's first line over, nothing but the ten-second limit is left to hold back a
    // second one. No time passes between the two collisions, so one line must be the total.
    line.Game().EndSpeech(5);
    line.Event(EvVehicleCollided::code, {4, 43});
    EXPECT_EQ(line.Count("UnitSayFlatDefault(unit 5, sound 996, bank Level0ASpeech.sbk)"), 1) << line.Dump();
    EXPECT_EQ(line.State().sg_bomberDown[BOMBER_C], 0u);
}

// The roll grows by 30 a second, 3 in each of these frames, up to 80. From 70 on, the other
// bombers' step shrinks with the distance left, 3 * (80 - roll) / 10: from 72 it is 2.4, giving
// 74.4, then 1.68, giving 76.08. Bomber A keeps the full step and stops at 80.
TEST(LevelATest, TheBankEasesAbove70ForBCAndDOnly) {
    using namespace levela;
    LevelA level;
    level.World().frameSeconds = 0.1f;
    level.StartWith([](LevelState& s) {
        for (const int b : {BOMBER_A, BOMBER_B}) {
            // 69 is just under 70, so both bombers still take the same full first step, to 72, and
            // part only on the second frame.
            s.sg_bomberDown[b] = 1;
            s.sg_bomberRoll[b] = 69.0f;
        }
    });
    const float expectedA[] = {72.0f, 75.0f, 78.0f, 80.0f, 80.0f};
    const float expectedB[] = {72.0f, 74.4f, 76.08f, 77.256f, 78.0792f};
    for (int i = 0; i < 5; ++i) {
        level.Frame();
        EXPECT_NEAR(level.State().sg_bomberRoll[BOMBER_A], expectedA[i], 1e-3) << i;
        EXPECT_NEAR(level.State().sg_bomberRoll[BOMBER_B], expectedB[i], 1e-3) << i;
    }
}

TEST(LevelATest, BoardingTheGunStartsTheGunnersAndShowsTheHintOnce) {
    LevelA level;
    level.StartWith([](LevelState&) {});
    // Boarding twice with a leave in between separates what happens each time, the option set on
    // vehicle 43, from what happens once, the hint.
    level.Event(EvVehicleBoarded::code, {8, 200});
    level.Event(EvVehicleLeft::code, {8, 200});
    level.Event(EvVehicleBoarded::code, {8, 200});
    EXPECT_EQ(level.Count("HudShowMessageFormatted(text 2547801410, 0)"), 1) << level.Dump();
    EXPECT_EQ(level.Count("VehicleSetOptionA(vehicle 43, 1)"), 2);
    EXPECT_EQ(level.State().sg_effectFlags & levela::EF_GUN_PHASE, levela::EF_GUN_PHASE);
    level.ClearLog();
    // The same vehicle boarded by a unit other than the player must not attach the player to
    // anything.
    level.Event(EvVehicleBoarded::code, {5, 200});
    EXPECT_TRUE(level.Never("PlayerAttachToUnit(*"));
}

// ---- The walkthrough, save and load --------------------------------------------------------------------

using Step = std::function<void(LevelA&)>;
// A named stretch of play. The name goes into the trace of a failing check; run changes the
// harness world and sends the events.
struct WalkStep {
    const char* name;
    Step run;
};

// The steps must run in this order on one level, each starting from what the last one left. They
// hold no state of their own and get the level as an argument, so the same list can drive a run
// without a break and one resumed from a save.
std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](LevelA& l) {
             // Both movies must be known here, or TriggerEMovie answers 0 and the later MovieEnded
             // steps would end movies that never began.
             l.World().movies = {"Jettison_Fuel", "LevelA_abandon_aircraft"};
             l.World().acceptedRequests = {{8, 217}, {8, 116}};
             l.Frame();
             l.RunFor(3000);
         }},
        {"conversation 1", [](LevelA& l) {
             l.ConversationEnds();
             l.Frame(2);
         }},
        {"lead bomber remarked", [](LevelA& l) {
             l.Game().EndSpeech(8);
             l.Frame(2);
             l.Game().EndSpeech(12);
             l.Frame(20);
         }},
        {"gunner burns", [](LevelA& l) {
             l.Event(EvWaypointReached::code, {12, 64});
             l.Frame(2);
             l.Game().EndSpeech(8);
             l.Frame(40);
         }},
        {"extinguisher", [](LevelA& l) {
             l.Event(EvItemPickedUp::code, {8, 33});
             l.World().holding = {{8, 33}};
             l.Frame(5);
         }},
        {"fire 1", [](LevelA& l) {
             l.World().nearWaypoint = {{8, 1}};
             l.ContextQuery();
             l.Action(35);
             l.World().timedAction[0] = 1;
             l.Action(35);
             // Cleared so that the action at fire 2 starts as a running one; left at 1, its first
             // report would already look finished.
             l.World().timedAction[0] = 0;
             l.Frame(10);
         }},
        {"fire 2", [](LevelA& l) {
             l.World().nearWaypoint = {{8, 3}};
             l.Action(35);
             l.World().timedAction[0] = 1;
             l.Action(35);
             l.World().timedAction[0] = 0;
             l.World().nearWaypoint.clear();
             // 1.5 seconds cover the half second between the second fire going out and the
             // jettison movie, which the next step ends.
             l.Frame(30);
         }},
        {"fuel jettisoned", [](LevelA& l) {
             l.MovieEnded("Jettison_Fuel");
             l.Frame(5);
             l.ConversationEnds();
             l.Frame(5);
         }},
        {"the gun", [](LevelA& l) {
             l.Event(EvVehicleBoarded::code, {8, 200});
             // Six fighters shot down as they come.
             for (int down = 0; down < 6; ++down) {
                 l.Frame(5);
                 // The eight fighters of the first pool, then the ten of the second. The first one
                 // found active is shot down, so the loop works whichever fighters the random
                 // picks have launched.
                 for (const int32_t id : {43, 44, 45, 46, 73, 74, 75, 76, 47, 48, 49, 50, 71, 77, 78, 79, 80, 81}) {
                     if (!l.World().active.count(id)) continue;
                     // Removed from the active set before the event is sent, so the level does not
                     // see a destroyed fighter as still flying and the next pass does not choose
                     // it again.
                     l.World().active.erase(id);
                     l.Event(EvVehicleDestroyed::code, {id});
                     break;
                 }
             }
             // The abandon sequence comes 2 seconds after the sixth fighter, so its movie has been
             // triggered by the time the next step ends it.
             l.RunFor(2500);
         }},
        {"abandon aircraft", [](LevelA& l) {
             l.Event(EvVehicleLeft::code, {8, 200});
             l.MovieEnded("LevelA_abandon_aircraft");
             l.Frame(5);
             l.ConversationEnds();
             l.Frame(5);
         }},
        {"item 14 burnt", [](LevelA& l) {
             l.World().nearWaypoint = {{8, 23}};
             l.World().canTakeAction = {8};
             l.ContextQuery();
             l.Action(19);
             l.Frame(5);
             l.ConversationEnds();
             // Set before the event, since the level can only learn from the unit's movement state
             // which animation has just finished.
             l.World().movementState[8] = 127;
             l.Event(EvAnimationFinished::code, {8, 0});
             l.Frame(2);
             l.Game().EndSpeech(8);
             l.Frame(2);
         }},
        {"item 32 and the jump", [](LevelA& l) {
             // Item 32 may be taken only once item 14 is burnt, so this step depends on the one
             // before it.
             l.Event(EvItemPickedUp::code, {8, 32});
             l.World().playerRegions = {5};
             l.Frame(5);
             l.World().playerRegions = {4};
             l.Frame(5);
         }},
    };
}

// The lines of a log that a load may change: the module's own random picks (flak waypoints) and
// what its unsaved globals drive (the scenery, flak bursts, engine smoke, the clock reads).
bool LoadIndependent(const std::string& line) {
    // These are prefixes, so "object 1" also stands for 10 to 19 and 100 to 199. The flak picks
    // waypoints 9 + 0 to 10, that is 9 to 19, which is why two blast entries cover them.
    static const char* const kSkipped[] = {"HLOModelSetTransform(", "HLOActivate(object 1", "HLOActivate(object 2",
                                           "HLOActivate(object 5", "HLOGetModel(", "EnvInstanceEnable(",
                                           "EffectBurstAt(", "ParticleSpawnAt(", "GetGameTime(", "GetFrameTime(",
                                           "BlastAtWaypointByUnit(waypoint 9", "BlastAtWaypointByUnit(waypoint 1",
                                           "RandomFloat(0, 300)"};
    for (const char* prefix : kSkipped) {
        // Searching backwards from position 0 can match only at the start of the line, so a
        // skipped name further inside a line does not drop it.
        if (line.rfind(prefix, 0) == 0) return false;
    }
    return true;
}

std::vector<std::string> StoryLines(const LevelA& level) {
    std::vector<std::string> lines;
    for (const std::string& line : level.Lines()) {
        if (LoadIndependent(line)) lines.push_back(line);
    }
    return lines;
}

TEST(LevelATest, WalkthroughEndsInSuccessOnce) {
    LevelA level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // The log has run since Start without being cleared, so this one list follows the whole story
    // in order, from the first conversation to the success.
    EXPECT_TRUE(level.InOrder({"SpeechQueuePlay(0)", "UnitSayFlatDefault(unit 8, sound 850*", "UnitKill(object 144) -> 1",
                               "HudStartTimer(45000)", "MissionCompleteObjective(0)", "HLOActivate(object 135)",
                               "MissionCompleteObjective(1)", "TriggerEMovie(movie \"Jettison_Fuel\", 6) -> 1",
                               "event 20 Jettison_Fuel", "MissionShowObjective(2, 0)", "event 28 (8, 200)",
                               "TriggerEMovie(movie \"LevelA_abandon_aircraft\", 6) -> 1", "MissionCompleteObjective(2)",
                               "HudStartTimer(35000)", "MissionCompleteObjective(3)", "MissionCompleteObjective(4)",
                               "SoundPlayMusic(bank Level0AMusic.sbk, sound 23, 1)", "MissionEnd(2, 0)"}))
        << level.Dump();
    EXPECT_EQ(level.State().sg_fightersDestroyed, 6u);
    // The bail-out's deadlines are still running when the mission ends. These seconds let them
    // fall due and show that they do not end it again.
    level.RunFor(6000);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
}

// Saves at points of the walkthrough (between lines, not during a conversation); the restored
// module, fed the rest of the walkthrough, asks the same of the game as the run never
// interrupted, apart from what its unsaved globals drive.
TEST(LevelATest, SaveAndLoadAlongTheWalkthroughGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // The numbers are how many steps run before the save: after conversation 1, after fire 1 with
    // fire 2 still burning, and after the abandon-aircraft step. The trace names the first step
    // played after the load.
    for (const size_t point : {size_t(2), size_t(6), size_t(10)}) {
        SCOPED_TRACE(steps[point].name);
        LevelA straight;
        ASSERT_TRUE(straight.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(straight);
        straight.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(straight);
        const std::vector<std::string> expected = StoryLines(straight);
        const std::vector<FakeObjective> finalObjectives = straight.World().objectives;
        // Both levels are in the same scope, so the first is unloaded before the second starts.
        // Its lines and objectives were copied out above for that reason.
        straight.Unload();

        LevelA resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        resumed.ClearLog();
        ASSERT_TRUE(resumed.Restore(save));
        // The log was cleared just before the restore, so these six are objectives added again by
        // the load and not those of the start.
        EXPECT_EQ(resumed.Count("MissionAddObjective(*"), 6);
        // An ASSERT, because the loop below indexes both lists by the saved one's size.
        ASSERT_EQ(resumed.World().objectives.size(), save.world.objectives.size());
        for (size_t key = 0; key < save.world.objectives.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, save.world.objectives[key].completed);
        }
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        std::vector<std::string> got = StoryLines(resumed);
        std::vector<std::string> want = expected;
        // Event 77 asks for panel D to be hidden on the next frame, which the straight run may not.
        const auto panels = [](const std::vector<std::string>& lines) {
            return std::count(lines.begin(), lines.end(), std::string("HudShowPanelD(0)"));
        };
        // Exactly one extra line is forgiven. Any other difference in number is left in place and
        // fails the comparison below.
        if (panels(got) == panels(want) + 1) got.erase(std::find(got.begin(), got.end(), "HudShowPanelD(0)"));
        // The module's sequence starts again at a load, so the fighters it picks differ: the lines
        // are compared up to the first pick, the outcome after it.
        for (std::vector<std::string>* lines : {&got, &want}) {
            const auto pick = std::find(lines->begin(), lines->end(), "HLOIsActive(object 43) -> 0");
            // Both logs are cut at the first pick. One without that line, as when the save comes
            // after the battle, is compared to its end.
            if (pick != lines->end()) lines->erase(pick, lines->end());
        }
        size_t same = 0;
        while (same < got.size() && same < want.size() && got[same] == want[same]) ++same;
        EXPECT_EQ(got.size(), want.size());
        // same is the index of the first line that differs. Together with the equal sizes,
        // reaching want's end means that the logs are identical; otherwise the message shows the
        // two lines side by side.
        EXPECT_EQ(same, want.size()) << (same < got.size() ? got[same] : "(end)") << " in place of "
                                     << (same < want.size() ? want[same] : "(end)");
        // From the first pick on the lines may differ, so the rest of the run is judged by its
        // results: six fighters destroyed, the same objectives completed and one success.
        EXPECT_EQ(resumed.State().sg_fightersDestroyed, 6u);
        for (size_t key = 0; key < finalObjectives.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, finalObjectives[key].completed) << key;
        }
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

// A save of a restored game restores to the same block again, with the six objectives and their
// states.
TEST(LevelATest, SaveLoadSaveLoadKeepsTheBlockAndTheObjectives) {
    const std::vector<WalkStep> steps = Walkthrough();
    LevelA level;
    ASSERT_TRUE(level.Start());
    // Seven steps end with both fires out, so two objectives are complete and four are open, and
    // the saves have both kinds to carry.
    for (size_t i = 0; i < 7; ++i) steps[i].run(level);
    ASSERT_TRUE(level.Restore(level.Save()));
    const HarnessSave second = level.Save();
    ASSERT_TRUE(level.Restore(second));
    const HarnessSave third = level.Save();
    // The second and third saves are compared, not the first, because a restore may itself change
    // the block, as when it resets a conversation. A second restore must then change nothing more.
    EXPECT_EQ(third.block, second.block);
    ASSERT_EQ(level.World().objectives.size(), 6u);
    const bool completed[6] = {true, true, false, false, false, false};  // A and B: both fires are out
    for (size_t key = 0; key < 6; ++key) EXPECT_EQ(level.World().objectives[key].completed, completed[key]) << key;
    // Six from the start and six from each of the two restores, 18 in all; the log is not cleared
    // in this test.
    EXPECT_EQ(level.Count("MissionAddObjective(*"), 6 * 3);
}

// ---- Damaged blocks and stray events -------------------------------------------------------------------

TEST(LevelATest, DamagedBlocksAndRandomEventsStayInBounds) {
    using namespace levela;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LevelA level;
    level.checkNeeds = false;
    level.StartWith([nan](LevelState& s) {
        // Even slots get a time long past and odd ones NaN, for which every ordered comparison is
        // false, so both ways of testing a deadline meet a value they could trip on.
        for (int i = 0; i < kDeadlineCount; ++i) s.sg_deadline[i] = (i % 2) ? nan : -1000.0f;
        s.sg_conversation = 77;
        s.sg_speechQueue = -9999;
        s.sg_lastMovie = 123456;
        s.sg_lastSpeaker = 0x7FFFFFFF;
        s.sg_lastLine = -1;
        for (FighterWord& f : s.sg_fighters) f = FighterWord{0xFFFFFFFFu, 7};
        s.sg_progressFlags = 0xFFFFFFFFu;
    });
    // 77 is not a conversation that a load restarts, so it has been set to 0 before any frame
    // could use it.
    EXPECT_EQ(level.State().sg_conversation, 0);
    level.Frame(50);
    level.MovieEnded("anything");
    level.Frame(10);

    level.Unload();
    // Random blocks, then every event code with random words.
    std::mt19937 random(77);
    // The generator's seed is fixed, so a round that fails gives the same bytes and the same
    // events on the next run.
    for (int round = 0; round < 20; ++round) {
        LevelA fuzz;
        fuzz.checkNeeds = false;
        ASSERT_TRUE(fuzz.Start());
        fuzz.Frame();
        HarnessSave save = fuzz.Save();
        // Every byte of the block is replaced, so flags, indices, floats and counters can hold any
        // bit pattern when the level is restored.
        for (char& byte : save.block) byte = static_cast<char>(random() & 0xFF);
        ASSERT_TRUE(fuzz.Restore(save));
        for (int code = 0; code < kLevelEventCount; ++code) {
            std::vector<int> words;
            // The words run from -20 to 179, which mixes negative numbers with ids the level
            // really uses.
            for (int w = 0; w < 5; ++w) words.push_back(static_cast<int>(random() % 200) - 20);
            // These three events are sent with no data block, and the movie's end takes a name, so
            // neither kind can be given random words.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code) {
                fuzz.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                fuzz.MovieEnded("x");
            } else {
                fuzz.Event(code, words);
            }
            // A frame after each event lets the level act on whatever the event left in its state.
            // No result is compared: a round passes by getting through without a crash.
            fuzz.Frame();
        }
    }
}

}  // namespace levela_test
