// Level03 in the harness: the alarm guards' posts (also with a one-number generator and a block
// with every post taken), seat 175 on a restore, the exit cut-scene once and its refusal, the
// query tables, guard 135's routine with the object, and refused or damaged blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level03 {
#include "levels/Level03/Level03State.h"
}

namespace level03_test {

using level03::LevelState;

// Position in this table is the guard's slot in the block: alarmPost[i] belongs to
// kAlarmGuards[i], so slot 0 is guard 141 and slots 5 and 6 are 140 and 135. Reordering it would
// make the tests read another guard's post.
const int32_t kAlarmGuards[7] = {141, 134, 202, 203, 204, 140, 135};
// alarmPost holds an index into this table, not a waypoint id: 2 means waypoint 137, and -1 means
// the guard has no post. postTaken uses the same index.
const int32_t kPosts[7] = {135, 136, 137, 138, 161, 162, 163};

// Harness for one run of the level. Tests build their own instance, so world, log and block start
// anew, and the destructor ends the run with the check of the level's listed needs unless
// checkNeeds is off.
class Level03 : public CLevelHarness {
public:
    // A movie listed here is one the world agrees to play. Clearing the list before Start makes
    // the exit cut-scene a refused one.
    Level03() : CLevelHarness("Level03", LevelFolder()) { World().movies.insert("Level03_MissionComplete"); }
    ~Level03() {
        if (checkNeeds) ExpectNeedsListed(*this);
    }
    bool checkNeeds = true;  // off for runs that hand the level random ids
    // Replaces the whole set, so the player stands in exactly one region afterwards and has left
    // any earlier one.
    void Enter(int32_t region) { World().playerRegions = {region}; }
    LevelState State() { return Block<LevelState>(); }
    // State() hands out a copy, so changing it would not touch the running level. The edit
    // therefore goes into a saved block, which is then restored. The edited block must still pass
    // the level's checks on load, and the log is cleared last so that counts cover only what the
    // test does next. A failed ASSERT here returns from this helper, not from the calling test.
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
    // The alarm comes on with the player in region 9 and every alarm guard active.
    void Deploy() {
        // Guards, monitor and region are all set before the single frame, so that one frame sees
        // the complete alarm condition.
        for (const int32_t guard : kAlarmGuards) World().active.insert(guard);
        World().detectionMonitor = 1;
        Enter(9);
        Frame();
    }
    // Event returns the event's words as they stand after the level has handled them; word is the
    // index at which this event carries its answer.
    int Answer(int code, const std::vector<int>& words, int word) { return Event(code, words)[word]; }
};

// Posts go to at most three guards, never to 140 or 135, never one post twice; a generator that
// answers one number and a block with every post taken still deploy in bounded time.
TEST(Level03Test, AlarmGuardsDrawDistinctPosts) {
    // The varied list repeats 4 and 1, so a post already given is drawn again; its distinct values
    // 4, 1 and 6 are enough for three guards. An empty list is the generator that answers one
    // number, where redrawing alone would never find a second free post.
    const struct {
        const char* name;
        std::vector<int32_t> draws;
        bool allTaken;
        int posted;
    } cases[] = {
        {"varied draws", {4, 4, 1, 4, 1, 6}, false, 3},
        {"one number", {}, false, 3},
        {"every post taken", {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level03 level;
        level.StartWith([&c](LevelState& s) {
            if (c.allTaken) {
                // A flag of 1 is valid on load, so the block is accepted although no post is free.
                // Drawing until a free post turns up would not end here.
                for (int32_t& taken : s.postTaken) taken = 1;
            }
        });
        // Filled after the restart, so draws made while starting or restoring cannot use up the
        // list.
        level.World().randomInts.assign(c.draws.begin(), c.draws.end());
        level.Deploy();
        const LevelState s = level.State();
        std::set<int32_t> posts;
        int posted = 0;
        for (int i = 0; i < 7; ++i) {
            // Guards without a post are skipped before alarmPost is used as an index, since -1
            // would read in front of kPosts.
            if (s.alarmPost[i] < 0) continue;
            ++posted;
            EXPECT_NE(kAlarmGuards[i], 140);
            EXPECT_NE(kAlarmGuards[i], 135);
            EXPECT_TRUE(posts.insert(s.alarmPost[i]).second) << "post given twice";
            // Ties the block to the call really made: guard slot 0 with post 4 must have logged
            // "UnitSetWaypoint(unit 141, waypoint 161)" once.
            EXPECT_EQ(level.Count("UnitSetWaypoint(unit " + std::to_string(kAlarmGuards[i]) + ", waypoint " +
                                  std::to_string(kPosts[s.alarmPost[i]]) + ")"),
                      1);
        }
        EXPECT_EQ(posted, c.posted);
        // The freeze may be logged with 140 as a unit or as an object. Adding the two counts
        // accepts either wording but still demands a single call.
        EXPECT_EQ(level.Count("HLOSetFrozen(unit 140, 1)*") + level.Count("HLOSetFrozen(object 140, 1)*"), 1);
        // Holds in the case with no free post too: the deployment counts as done even when nobody
        // was sent.
        EXPECT_NE(s.flagsE & level03::FE_DEPLOYED, 0u);
    }
}

// A deployed guard at his post attacks; leaving region 9 stands them down and frees the posts.
TEST(Level03Test, AlarmGuardAtPostAndStandDown) {
    Level03 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // The first draw goes to slot 0, so guard 141 gets post 2, which is waypoint 137. The arrival
    // event below has to name that same waypoint.
    level.World().randomInts = {2};
    level.Deploy();
    EXPECT_EQ(level.State().alarmPost[0], 2);
    level.ClearLog();
    level.Event(EvWaypointReached::code, {141, 137});
    EXPECT_TRUE(level.InOrder({"UnitSetAIState(unit 141, 2)", "UnitSetTarget(unit 141, unit 193)"})) << level.Dump();
    // The detection monitor stays at 1, so leaving the region is by itself enough to stand the
    // guards down.
    level.World().playerRegions.clear();
    level.Frame();
    const LevelState s = level.State();
    EXPECT_EQ(s.flagsE & level03::FE_DEPLOYED, 0u);
    // Both sides must be reset. A post left marked as taken would be lost to the next deployment,
    // and with all seven marked nobody would be posted.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(s.alarmPost[i], -1);
        EXPECT_EQ(s.postTaken[i], 0);
    }
}

// Event 0 of a restore registers seat 175 without seating guard 135; a fresh start seats him.
TEST(Level03Test, RestoreRegistersTheSeatOnly) {
    Level03 level;
    ASSERT_TRUE(level.Start());
    // Counted before the first frame, so the seating belongs to the start itself.
    EXPECT_EQ(level.Count("SeatSitDown(*"), 1);
    level.Frame();
    const HarnessSave save = level.Save();
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_EQ(level.Count("SeatAdd(*"), 1);
    EXPECT_TRUE(level.Never("SeatSitDown(*")) << level.Dump();
    EXPECT_EQ(level.Count("ClockSetHands(object 228, 12, 39)"), 1);
}

// The exit cut-scene starts once and ends the mission in success; a failure first blocks it; a
// refused cut-scene ends the mission in success at once.
TEST(Level03Test, ExitCutSceneOnceFailureBlocksRefusalSucceeds) {
    {
        Level03 level;
        ASSERT_TRUE(level.Start());
        level.Enter(0);
        // The player stays in region 0 for three frames, so a trigger that fired on every frame
        // inside would be counted three times.
        level.Frame(3);
        EXPECT_EQ(level.Count("TriggerEMovie(movie \"Level03_MissionComplete\", 6)*"), 1);
        EXPECT_TRUE(level.Never("MissionEnd*"));
        level.MovieEnded("Level03_MissionComplete");
        level.Frame(2);
        EXPECT_EQ(level.Count("MissionEnd(2, 0)"), 1);
    }
    {
        Level03 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // Unit 193 is the player here. His death comes before he enters the exit region, so the
        // failure is already settled when the exit is checked.
        level.Event(EvUnitKilled::code, {193, -1});
        level.Enter(0);
        level.Frame(2);
        EXPECT_TRUE(level.Never("TriggerEMovie(*"));
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
    {
        Level03 level;
        // Must come after the constructor, which lists the movie, and before the exit is reached.
        level.World().movies.clear();
        ASSERT_TRUE(level.Start());
        level.Enter(0);
        level.Frame(3);
        EXPECT_EQ(level.Count("MissionEnd(2, 0)"), 1);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// Events 37, 38, 45 and 59 as tables.
TEST(Level03Test, QueryTables) {
    // One row is one query: edit changes the block before the restart, words is the event's input,
    // word is where the answer is read, and a region of -1 leaves the player outside all regions.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> edit;
        int code;
        std::vector<int> words;
        int word;
        int answer;
        int32_t region;
        bool holding218;
    };
    const std::vector<Case> cases = {
        {"37 other unit", [](LevelState&) {}, 37, {74, 1, 0, 1}, 2, 0, -1, false},
        {"37 disguise", [](LevelState&) {}, 37, {193, 1, 0, 1}, 2, 1, -1, false},
        {"37 routine over", [](LevelState& s) { s.flagsE |= level03::FE_ROUTINE_OVER; }, 37, {193, 1, 0, 0}, 2, 1, -1, false},
        {"37 outside 8 and 9", [](LevelState&) {}, 37, {193, 1, 0, 0}, 2, 0, -1, false},
        {"37 inside 8", [](LevelState& s) { s.flagsF &= ~level03::FF_OUTSIDE_8_9; }, 37, {193, 1, 0, 0}, 2, 10, 8, false},
        {"38 onlookers", [](LevelState& s) { s.flagsE |= level03::FE_ONLOOKERS_ACTIVE; }, 38, {193, 1, 0, 0}, 2, 1, -1, false},
        {"38 none", [](LevelState&) {}, 38, {193, 1, 0, 0}, 2, 0, -1, false},
        {"45 item 215", [](LevelState&) {}, 45, {193, 215, 1}, 2, 0, -1, false},
        {"45 item 231", [](LevelState&) {}, 45, {193, 231, 1}, 2, 0, -1, false},
        {"45 item 159", [](LevelState&) {}, 45, {193, 159, 1}, 2, 1, -1, false},
        {"45 while holding 218", [](LevelState&) {}, 45, {193, 159, 1}, 2, 0, -1, true},
        {"59 outside 23", [](LevelState&) {}, 59, {193, 124, 1}, 2, 1, -1, false},
        {"59 in 23", [](LevelState&) {}, 59, {193, 124, 1}, 2, 0, 23, false},
        {"59 in 23 door open", [](LevelState& s) { s.flagsE |= level03::FE_DOOR157; }, 59, {193, 0, 1}, 2, 1, 23, false},
        {"59 other unit", [](LevelState&) {}, 59, {74, 124, 1}, 2, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level03 level;
        level.StartWith(c.edit);
        // No frame runs between this and the query, so the row for region 8 also clears
        // FF_OUTSIDE_8_9 in the block itself instead of counting on a frame to do it.
        if (c.region >= 0) level.Enter(c.region);
        if (c.holding218) level.World().holding.insert({193, 218});
        const std::vector<int> block = level.Event(c.code, c.words);
        EXPECT_EQ(block[c.word], c.answer);
        // A yes to event 59 also names the object in word 1. The open door row sends 0 there and
        // must get 124 back, so the level writes the word and does not merely leave it alone.
        if (c.code == 59 && c.answer == 1) {
            EXPECT_EQ(block[1], 124);
        }
    }
}

// Guard 135's routine: timer 12 starts the object's sound and timers 1 and 13; timer 13 sends
// him to waypoint 66; he takes the object (215 swapped for 218, sound 805) and says 852 by timer
// 15; putting it down swaps it back and walks him to 176; the conversation, then timer 17 to 177
// and back to his seat.
TEST(Level03Test, GuardRoutineTimersInOrder) {
    Level03 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // Times are in milliseconds and run a little past the moment awaited, so the frame in which
    // the timer expires is included.
    level.RunFor(17100);
    EXPECT_EQ(level.Count("SoundEnvOn(environment sound 11)"), 1) << level.Dump();
    level.RunFor(15100);
    EXPECT_EQ(level.Count("UnitMoveTo(unit 135*"), 1);
    // The arrival event names only the unit. This entry tells the level which waypoint he has
    // reached, so it must be in place before the event.
    level.World().nearWaypoint.insert({135, 66});
    level.Event(EvUnitArrived::code, {135});
    EXPECT_EQ(level.Count("UnitRequestAction(unit 135, 229)*"), 1);
    // The finished animation is told apart by the unit's movement state: 243 leads to taking the
    // object, 244 further down to putting it back.
    level.World().movementState[135] = 243;
    level.Event(EvAnimationFinished::code, {135, 0});
    EXPECT_TRUE(level.InOrder({"HLOActivate(object 218)", "GruntGiveItem(unit 135, item 218)*", "HLODeactivate(object 215)",
                               "SoundEnvOff(environment sound 11)", "SoundPlayDesc(bank Level03.sbk, sound 805*"}))
        << level.Dump();
    level.RunFor(3100);
    EXPECT_EQ(level.State().speakerLine, 852);
    level.World().movementState[135] = 244;
    level.Event(EvAnimationFinished::code, {135, 0});
    // The log still holds the pickup, which played sound 805 as well. Because the calls must
    // follow in order, the 805 matched here comes after the item's removal and is the second one.
    EXPECT_TRUE(level.InOrder({"GruntRemoveItemById(unit 135, item 218)*", "HLODeactivate(object 218)",
                               "HLOActivate(object 215)", "SoundPlayDesc(bank Level03.sbk, sound 805*",
                               "UnitSetWaypoint(unit 135, waypoint 176)"}))
        << level.Dump();
    level.Event(EvWaypointReached::code, {135, 176});
    EXPECT_EQ(level.Count("SpeechQueuePlay(*"), 1);
    // The conversation ends when the harness says so, not by running time, and its handle is read
    // from the block because the level chose it.
    level.Game().EndSpeechQueue(level.State().speechQueue);
    level.RunFor(1100);
    EXPECT_EQ(level.Count("UnitSetWaypoint(unit 135, waypoint 177)"), 1);
    level.Event(EvWaypointReached::code, {135, 177});
    level.RunFor(5100);
    EXPECT_EQ(level.Count("UnitSetWaypoint(unit 135, waypoint 37)"), 1);
    level.Event(EvWaypointReached::code, {135, 37});
    // The log was not cleared, so the two are the seating at the start and his return.
    EXPECT_EQ(level.Count("SeatSitDown(*"), 2);
}

using Step = std::function<void(Level03&)>;

// The walkthrough: the object taken at waypoint 66 while the guard sits, carried to the exit.
std::vector<Step> Walkthrough() {
    // The first three steps end with the object in the player's hands, and the last is the exit.
    // The save test splits the list at that point, so a new step would move its midpoint.
    return {
        [](Level03& l) { l.Frame(3); },
        [](Level03& l) { l.RunFor(17100); },
        [](Level03& l) {
            l.World().nearWaypoint.insert({193, 66});
            l.World().canTakeAction.insert(193);
            EXPECT_EQ(l.Answer(EvContextActionQuery::code, {193, 0}, EvContextActionQuery::answer), 19);
            l.Event(EvContextActionUsed::code, {193, 19});
            l.World().movementState[193] = 243;
            l.Event(EvAnimationFinished::code, {193, 0});
            // Removed so that a later finished animation is not read as a second pickup.
            l.World().movementState.erase(193);
            l.Frame(2);
        },
        [](Level03& l) {
            l.Enter(0);
            l.Frame(2);
            l.MovieEnded("Level03_MissionComplete");
            l.Frame(2);
        },
    };
}

TEST(Level03Test, WalkthroughAndSaveLoadAtItsMidpoint) {
    const std::vector<Step> steps = Walkthrough();
    // The flags are copied out because the inner scope destroys the first level before the second
    // one is built.
    uint32_t straightE = 0;
    uint32_t straightF = 0;
    {
        Level03 straight;
        ASSERT_TRUE(straight.Start());
        for (const Step& step : steps) step(straight);
        EXPECT_TRUE(straight.InOrder({"UnitRequestAction(unit 193, 229)*", "HLOActivate(object 218)",
                                      "HLODeactivate(object 215)", "TriggerEMovie(movie \"Level03_MissionComplete\", 6)*",
                                      "MissionEnd(2, 0)"}))
            << straight.Dump();
        EXPECT_EQ(straight.Count("MissionEnd*"), 1);
        straightE = straight.State().flagsE;
        straightF = straight.State().flagsF;
    }
    Level03 resumed;
    ASSERT_TRUE(resumed.Start());
    for (size_t i = 0; i < 3; ++i) steps[i](resumed);
    ASSERT_TRUE(resumed.Restore(resumed.Save()));
    const HarnessSave second = resumed.Save();
    ASSERT_TRUE(resumed.Restore(second));
    // Saving straight after a load must give back the same bytes, so nothing in the block may
    // drift or be applied twice by a restore.
    EXPECT_EQ(resumed.Save().block, second.block);
    // Two restores must not add the objective again.
    EXPECT_EQ(resumed.World().objectives.size(), 1u);
    for (size_t i = 3; i < steps.size(); ++i) steps[i](resumed);
    EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    EXPECT_EQ(resumed.State().flagsE, straightE);
    EXPECT_EQ(resumed.State().flagsF, straightF);
}

// A post outside -1..6 or a taken flag other than 0 or 1 refuses the block.
TEST(Level03Test, LoadRefusesBadPosts) {
    // Each edit spoils one value of an otherwise valid block: 99 lies above the last post 6, -2
    // just below the -1 for no post, and 5 is no flag.
    const std::vector<std::function<void(LevelState&)>> edits = {
        [](LevelState& s) { s.alarmPost[2] = 99; },
        [](LevelState& s) { s.alarmPost[0] = -2; },
        [](LevelState& s) { s.postTaken[4] = 5; },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        Level03 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        edits[i](state);
        std::memcpy(save.block.data(), &state, sizeof state);
        EXPECT_FALSE(level.Restore(save)) << i;
    }
}

// Random blocks with valid posts and every event code with random words stay in bounds.
TEST(Level03Test, RandomBlocksAndEventsStayInBounds) {
    // A fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        Level03 fuzz;
        fuzz.checkNeeds = false;
        ASSERT_TRUE(fuzz.Start());
        fuzz.Frame();
        HarnessSave save = fuzz.Save();
        for (char& byte : save.block) byte = static_cast<char>(random() & 0xFF);
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        for (int i = 0; i < 7; ++i) {
            // Gives -1 to 6: a remainder of 0 becomes -1 and 7 becomes 6. The cast comes before
            // the subtraction because the generator's numbers are unsigned and 0 - 1 would wrap.
            // With posts and flags in range the block must load, whatever its other bytes hold.
            state.alarmPost[i] = static_cast<int32_t>(random() % 8) - 1;
            state.postTaken[i] = static_cast<int32_t>(random() % 2);
        }
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(fuzz.Restore(save));
        for (const int32_t guard : kAlarmGuards) fuzz.World().active.insert(guard);
        for (int code = 0; code < kLevelEventCount; ++code) {
            std::vector<int> words;
            // Gives words from -20 to 179, so negative ids occur along with ids the level uses.
            for (int w = 0; w < 5; ++w) words.push_back(static_cast<int>(random() % 200) - 20);
            // These three events are sent without a word block, and the movie event carries a name
            // instead of numbers, so they cannot take the random words.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code) {
                fuzz.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                fuzz.MovieEnded("x");
            } else {
                fuzz.Event(code, words);
            }
            // Changing the monitor and the region (0 to 24, which includes the alarm's 9 and the
            // exit's 0) lets deployment and standing down happen amid the random events, and the
            // frame makes the level act on what the event left behind.
            fuzz.World().detectionMonitor = static_cast<int32_t>(random() % 2);
            fuzz.World().playerRegions = {static_cast<int32_t>(random() % 25)};
            fuzz.Frame();
        }
    }
}

}  // namespace level03_test
