// Level17 in the harness: the walkthrough from the opening attack to the end region, the door's
// blows with and without the pushable, the crowd stages' limits and their placing after a load,
// the questioning's time-outs and answers, flags raised by timers acted on the next frame, save and
// load along the walkthrough, and hostile blocks and events.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "player/script/GameFuncRows.h"
#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level17 {
#include "levels/Level17/Level17State.h"
}

// A named namespace: the unit tests are built in unity batches beside the other levels' tests.
namespace level17_test {

using level17::LevelState;

// The unit id that events, regions and expected log lines use for the player, as in "unit 56" in
// the opening attacks.
constexpr int32_t kPlayer = 56;
// Put into the fake world's movies before Start. The random test picks from this array with "% 3",
// so that number must follow the array's length.
const char* const kMovies[] = {"Level17_Cafe_Scene", "Level17_Goon_Breaking_down_Door", "Level_End"};

// The needs check sits in the destructor, so it runs after the test body and covers the ids handed
// over in the whole test.
class Level17 : public CLevelHarness {
public:
    // Every id the level hands a row in these tests is in its needs list.
    ~Level17() { ExpectNeedsListed(*this); }
    Level17() : CLevelHarness("Level17", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
    }
    // The player's side and the player's own unit stand in these regions.
    void Regions(std::initializer_list<int32_t> regions) {
        // The world keeps the player's position twice, as playerRegions and as pairs in
        // unitInRegion. Both are rewritten together so that they can't disagree.
        World().playerRegions = regions;
        // Only the player's pairs are dropped; one such as unit 70 in region 34 survives later
        // calls. The loop continues from the iterator erase returns, as the erased one is no
        // longer valid.
        for (auto it = World().unitInRegion.begin(); it != World().unitInRegion.end();) {
            it = it->first == kPlayer ? World().unitInRegion.erase(it) : std::next(it);
        }
        for (const int32_t region : regions) World().unitInRegion.insert({kPlayer, region});
    }
    // Returns a copy, so writing to it doesn't change the running level. To change the state, edit
    // a saved block as StartWith does.
    LevelState State() { return Block<LevelState>(); }
    int Flag(int32_t flag) { return State().flags[flag]; }
    // Brings the level to a chosen state by saving after one frame, editing the saved block and
    // loading it back. It returns void because ASSERT_TRUE can't be used in a function that
    // returns a value.
    void StartWith(const std::function<void(LevelState&)>& edit) {
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The block is raw bytes, so it is copied into a LevelState and back instead of being
        // cast. This relies on LevelState being plain data that matches the start of the block.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Drops the lines logged by the start and by the load, so that a test counts only what it
        // causes itself.
        ClearLog();
    }
    // The crowd units placed (activated and placed at a waypoint) since the log was cleared.
    int Placed() { return Count("UnitPlaceAtWaypointAndForget(object 12*") + Count("UnitPlaceAtWaypointAndForget(object 148*"); }
};

using Step = std::function<void(Level17&)>;
struct WalkStep {
    const char* name;
    Step run;
};

// The steps must run in this order on one level, as each builds on the state and the fake world
// left by those before it. The lambdas capture nothing, so one list can be run on several levels.
std::vector<WalkStep> Walkthrough() {
    return {
        {"opening attack", [](Level17& l) {
             l.Regions({50});
             l.RunFor(3000);
         }},
        {"square", [](Level17& l) {
             l.Regions({25});
             l.Frame(2);
             l.Regions({31});
             l.Frame(2);
         }},
        {"woman", [](Level17& l) {
             l.Regions({9});
             l.RunFor(1200);
             l.Game().EndSpeech(94);
             l.World().inViewCone = {{kPlayer, 94}};
             l.Frame();
             // The query goes in with 0 in its second word and the level writes its answer there.
             // The 28 it offers is the action the next event reports as used.
             EXPECT_EQ(l.Event(EvContextActionQuery::code, {kPlayer, 0})[1], 28);
             l.Event(EvContextActionUsed::code, {kPlayer, 28});
             l.Game().EndSpeech(kPlayer);
             l.Game().EndSpeech(94);
             l.Frame(3);
         }},
        {"guard 70", [](Level17& l) {
             l.World().inventory[kPlayer].insert(101);
             // The item is put in the fake inventory before the event reports it, so the level
             // finds both in agreement.
             l.Event(EvItemPickedUp::code, {kPlayer, 101});
             l.Regions({34});
             l.World().unitInRegion.insert({70, 34});
             // Stays set for the rest of the walkthrough. Without it the questioning of unit 70
             // would fail, as the "more than 400 from unit 70" case of QuestioningTimeOuts shows.
             l.World().everyoneWithinRange = true;
             l.Frame();
             l.Game().EndSpeech(70);
             // Assigning replaces the pair for unit 94 left by the step before, so only unit 70 is
             // in the player's view cone.
             l.World().inViewCone = {{kPlayer, 70}};
             l.World().holding = {{kPlayer, 101}};
             l.Event(EvContextActionUsed::code, {kPlayer, 28});
             l.Game().EndSpeech(kPlayer);
             l.Game().EndSpeech(70);
             l.Frame(3);
         }},
        {"sewer and pushable", [](Level17& l) {
             l.Regions({24});
             l.Frame(2);
             l.Regions({43});
             l.Frame(2);
             // Leads to the walkthrough's expected UnitKill of object 104: DoorBlowsAndTheBreak
             // sees that kill only when the pushable is at the door.
             l.Event(EvBigObjectReleased::code, {104});
             l.Frame();
         }},
        {"door", [](Level17& l) {
             l.Regions({0});
             l.Frame(2);
             l.MovieEnded("Level17_Goon_Breaking_down_Door");
             // Must be long enough for all the blows with the pushable in place, since the break
             // is expected in the log before the Level_End movie.
             l.RunFor(90000);
         }},
        {"end", [](Level17& l) {
             l.Regions({3});
             l.Frame(2);
             l.MovieEnded("Level_End");
             l.Frame(3);
         }},
    };
}

TEST(Level17Test, WalkthroughEndsInSuccessOnce) {
    Level17 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    EXPECT_TRUE(level.InOrder({
        "UnitAttackFor(unit 54, unit 56, 16)",
        "UnitAttackFor(unit 55, unit 56, 16)",
        "UnitSayDefault(unit 56, sound 849, bank Level17Speech.sbk, 600)",
        "UnitSayDefault(unit 70, sound 852, bank Level17Speech.sbk, 600)",
        "TriggerEMovie(movie \"Level17_Goon_Breaking_down_Door\", 6) -> 1",
        "UnitKill(object 104)*",
        "TriggerEMovie(movie \"Level_End\", 6) -> 1",
        "SoundPlayMusic(bank Level17Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // The pattern leaves the arguments open, so a second ending with a different result would be
    // counted too.
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
}

// Ten blows without the pushable at the door, twenty with it; the break destroys the pushable or
// raises the alarm, and joins the routes the level cut at its start.
TEST(Level17Test, DoorBlowsAndTheBreak) {
    for (const bool pushable : {false, true}) {
        SCOPED_TRACE(pushable);
        Level17 level;
        level.StartWith([&](LevelState& s) {
            // Puts the level straight into the door scene, so that the end of the movie below
            // starts the blows without the earlier steps.
            s.flags[level17::F_DOOR_SCENE] = 1;
            if (pushable) s.flags[level17::F_PUSHABLE_AT_DOOR] = 1;
        });
        level.MovieEnded("Level17_Goon_Breaking_down_Door");
        EXPECT_EQ(level.State().doorBlows, pushable ? 20 : 10);
        // Runs far past the break, so the counts of 1 below also show that nothing is repeated
        // afterwards.
        level.RunFor(200000);
        // One request fewer than the blows set when the movie ended: 10 give 9, and 20 give 19.
        EXPECT_EQ(level.Count("UnitRequestAction(unit 98, 177)*"), pushable ? 19 : 9) << level.Dump();
        EXPECT_EQ(level.Count("RouteConnect(44, 34, 1, 32, 400)*"), 1);
        EXPECT_EQ(level.Count("RouteConnect(34, 33, 1, 32, 400)*"), 1);
        EXPECT_EQ(level.Count("UnitKill(object 40)*"), 1);
        // The two outcomes exclude each other: with the pushable object 104 is destroyed and no
        // alarm is raised, without it the reverse.
        EXPECT_EQ(level.Count("UnitKill(object 104)*"), pushable ? 1 : 0);
        EXPECT_EQ(level.Count("SetAlarmLevel(1, 1)"), pushable ? 0 : 1);
        EXPECT_EQ(level.Flag(level17::F_PUSHABLE_OUT), 1);
    }
}

TEST(Level17Test, PushableAtTheDoorAddsTenBlows) {
    Level17 level;
    level.StartWith([](LevelState& s) { s.doorBlows = 5; });
    // Object 104 counts as being at the door when it is in range of object 40, the one killed when
    // the door breaks.
    level.World().withinRange = {{104, 40}};
    level.Event(EvBigObjectReleased::code, {104});
    // 5 blows left plus 10 make 15. The second release must leave it at 15, as the pushable is
    // already there.
    EXPECT_EQ(level.State().doorBlows, 15);
    level.Event(EvBigObjectReleased::code, {104});
    EXPECT_EQ(level.State().doorBlows, 15);
    EXPECT_EQ(level.Flag(level17::F_PUSHABLE_AT_DOOR), 1);
}

// SetCrowdStage places no more than 16 - active units (stage 0 excepted; stage 5 by its per-unit
// conditions, which come to the same).
TEST(Level17Test, CrowdStageLimits) {
    // Worked limits: 14 active leave 16 - 14 = 2 places and 13 leave 3. With 2 active there are 14
    // places, but stage 4 still places just 4. With 20 active the difference is -4, which must
    // give none. Stage 0 places its 3 even at 16 active.
    const struct {
        const char* name;
        int32_t stage;
        int32_t active;
        int placed;
    } cases[] = {
        {"stage 0 unlimited", 0, 16, 3}, {"stage 3 with two free", 3, 14, 2}, {"stage 3 with none free", 3, 16, 0},
        {"stage 4 with many free", 4, 2, 4}, {"stage 5 with three free", 5, 13, 3}, {"stage 5 over-full", 5, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level17 level;
        level.StartWith([&](LevelState& s) { s.crowdStage = c.stage; });
        // Set only after StartWith, whose own load already places a crowd. The load below is the
        // one measured, with this number of active units.
        level.World().activeUnitsOverride = c.active;
        level.ClearLog();
        // A load places the saved stage's crowd again.
        const HarnessSave save = level.Save();
        ASSERT_TRUE(level.Restore(save));
        EXPECT_EQ(level.Placed(), c.placed) << level.Dump();
        // Placing the crowd again must not move the level on to another stage.
        EXPECT_EQ(level.State().crowdStage, c.stage);
    }
}

TEST(Level17Test, QuestioningTimeOuts) {
    const struct {
        const char* name;
        std::function<void(LevelState&)> edit;
        // Changes the fake world after the edited block is loaded, for conditions the block
        // doesn't hold, such as regions and distances.
        std::function<void(Level17&)> world;
        int32_t flag;
    } cases[] = {
        {"timer 4 runs out", [](LevelState& s) {
             s.flags[level17::F_WOMAN_STARTED] = 1;
             s.flags[level17::F_REGION9] = 1;
             s.timerRunning[4] = 1;
             s.timerRemaining[4] = 5.0f;
         }, [](Level17& l) { l.Regions({9}); }, level17::F_WOMAN_FAILED},
        {"leaving region 9", [](LevelState& s) {
             s.flags[level17::F_WOMAN_STARTED] = 1;
             s.flags[level17::F_REGION9] = 1;
             s.timerRunning[4] = 1;
             // Far longer than the run below, so the failure can only come from leaving the region
             // and not from the timer.
             s.timerRemaining[4] = 50.0f;
         }, [](Level17& l) { l.Regions({1}); }, level17::F_WOMAN_FAILED},
        {"timer 5 runs out", [](LevelState& s) {
             s.flags[level17::F_GUARD_STARTED] = 1;
             s.timerRunning[5] = 1;
             // Everyone is kept within range in this case, so that the distance can't be what
             // fails the questioning.
             s.timerRemaining[5] = 5.0f;
         }, [](Level17& l) { l.World().everyoneWithinRange = true; }, level17::F_GUARD_FAILED},
        {"more than 400 from unit 70", [](LevelState& s) {
             s.flags[level17::F_GUARD_STARTED] = 1;
             s.timerRunning[5] = 1;
             s.timerRemaining[5] = 50.0f;
         }, [](Level17&) {}, level17::F_GUARD_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level17 level;
        level.StartWith(c.edit);
        c.world(level);
        // Just over five seconds: a timer with 5.0 left runs out, one with 50.0 doesn't.
        level.RunFor(5200);
        EXPECT_EQ(level.Flag(c.flag), 1);
        // The failed questioner now reacts to the player.
        const int32_t seer = c.flag == level17::F_WOMAN_FAILED ? 94 : 70;
        // For unit 94 the same sighting is answered 0 before the failure, as SightingAnswers
        // checks, so the 1 here comes from the failed questioning.
        EXPECT_EQ(level.Event(EvSighting::code, {kPlayer, seer, 0, 0})[EvSighting::answer], 1);
    }
}

TEST(Level17Test, SightingAnswers) {
    // The row that answers 10 is the base. Each of the others changes one condition from it, the
    // unit seen, the seer, the game's test or the uniform, and must then answer 0.
    const struct {
        const char* name;
        int32_t seen;
        int32_t seer;
        int32_t disguise;
        bool uniform;
        int answer;
    } cases[] = {
        {"another unit", 60, 5, 1, false, 0},
        {"the woman before failing", kPlayer, 94, 1, false, 0},
        {"no uniform, the game's test 1", kPlayer, 5, 1, false, 10},
        {"no uniform, the game's test 0", kPlayer, 5, 0, false, 0},
        {"in uniform", kPlayer, 5, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level17 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // Holding item 101 is what counts as being in uniform here; the walkthrough has the player
        // hold it before questioning unit 70.
        if (c.uniform) level.World().holding = {{kPlayer, 101}};
        EXPECT_EQ(level.Event(EvSighting::code, {c.seen, c.seer, 0, c.disguise})[EvSighting::answer], c.answer);
    }
}

// A flag set by a timer (timer 2 sets F12) is acted on by the next frame's checks.
TEST(Level17Test, FlagsRaisedThroughTheTimerTableActNextFrame) {
    Level17 level;
    level.StartWith([](LevelState& s) {
        s.dogAtFood90 = 29;
        s.timerRunning[2] = 1;
        // Short enough to run out within the first frame.
        s.timerRemaining[2] = 0.01f;
    });
    level.Frame();
    EXPECT_EQ(level.Flag(level17::F_DOG_TO90), 1);
    // In the frame that raises the flag the dog must not move yet; the order comes one frame
    // later, and exactly once.
    EXPECT_TRUE(level.Never("UnitMoveTo(unit 29*"));
    level.Frame();
    EXPECT_EQ(level.Count("UnitMoveTo(unit 29*"), 1) << level.Dump();
    // Acting on the flag clears it and sets F_DOG_AT90 in its place, so the move isn't ordered
    // again in later frames.
    EXPECT_EQ(level.Flag(level17::F_DOG_TO90), 0);
    EXPECT_EQ(level.Flag(level17::F_DOG_AT90), 1);
}

// Code 34 comes without a block from the game: handled, nothing read.
TEST(Level17Test, Event34WithoutABlockIsHandled) {
    Level17 level;
    ASSERT_TRUE(level.Start());
    EXPECT_EQ(level.EventNull(34), 1);
    EXPECT_EQ(level.Flag(level17::F_ITEM101_PASSED), 0);
}

TEST(Level17Test, EndingsRunOnce) {
    for (const int32_t unit : {kPlayer, 57}) {
        Level17 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.Event(EvUnitKilled::code, {unit, -1});
        // A second reason to end, sent before another frame has run. It must not add another
        // ending to the one from the kill.
        level.Event(EvUnitSurrendered::code, {kPlayer});
        level.Frame(3);
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// Saved before the crowd has turned to the player: a load places the saved stage's crowd again
// (CrowdStageLimits), which sets their AI state afresh, so later points differ in those lines.
TEST(Level17Test, SaveAndLoadAlongTheWalkthroughGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // The index of the first step run after the load: 2 saves after "square" and resumes with
    // "woman", 3 resumes with "guard 70".
    for (const size_t point : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level17>(steps, point);

        Level17 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        const std::vector<FakeObjective> objectivesBefore = resumed.World().objectives;
        ASSERT_TRUE(resumed.Restore(save));
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // key.
        ASSERT_EQ(resumed.World().objectives.size(), objectivesBefore.size());
        for (size_t key = 0; key < objectivesBefore.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, objectivesBefore[key].completed);
        }
        // Drops the lines of the earlier steps and of the load, leaving only those to compare with
        // the straight run.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        const std::vector<std::string> lines = resumed.Lines();
        // Counts the lines that agree from the start, so that a failure prints the first pair that
        // differs.
        size_t same = 0;
        while (same < lines.size() && same < expected.size() && lines[same] == expected[same]) ++same;
        EXPECT_EQ(same, expected.size()) << (same < lines.size() ? lines[same] : "(end)") << " / "
                                         << (same < expected.size() ? expected[same] : "(end)");
        // The check above passes even when extra lines follow the expected ones; equal lengths
        // rule that out.
        EXPECT_EQ(lines.size(), expected.size());
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

TEST(Level17Test, BlocksWithIndicesOutsideTheirTablesAreRefused) {
    // The timer flags must equal the level's table, so 26 is refused although other flags may have
    // such a number. For the awareness index 5 is the last value accepted and 6 the first refused.
    const struct {
        const char* name;
        std::function<void(LevelState&)> edit;
        bool loads;
    } cases[] = {
        {"timer flag changed", [](LevelState& s) { s.timerFlag[4] = 26; }, false},
        {"timer flag out of range", [](LevelState& s) { s.timerFlag[0] = 1000; }, false},
        {"awareness index 6", [](LevelState& s) { s.awarenessIndex = 6; }, false},
        {"crowd stage 8", [](LevelState& s) { s.crowdStage = 8; }, false},
        {"crowd stage -1", [](LevelState& s) { s.crowdStage = -1; }, false},
        {"stage 5, index 5", [](LevelState& s) { s.crowdStage = 5; s.awarenessIndex = 5; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level17 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave changed = level.Save();
        LevelState state;
        std::memcpy(&state, changed.block.data(), sizeof state);
        c.edit(state);
        std::memcpy(changed.block.data(), &state, sizeof state);
        level.Unload();
        // The block goes into a fresh level that was never started, so nothing left over from the
        // first one can help it load.
        Level17 restored;
        EXPECT_EQ(restored.Restore(changed), c.loads);
        // Runs frames on the accepted block so that the highest stage and index tried are put to
        // use, not just loaded.
        if (c.loads) restored.Frame(5);
    }
}

TEST(Level17Test, RandomBlocksAndEventsNeverCrash) {
    // A fixed seed makes each run use the same blocks and events, so a failure can be repeated.
    std::mt19937 random(17);
    int refused = 0;
    for (int round = 0; round < 40; ++round) {
        // The plain harness is used and not the Level17 class, whose destructor would check the
        // ids made up here against the needs list. The movies therefore have to be added by hand.
        CLevelHarness level("Level17", CLevelHarness::LevelFolder());
        for (const char* movie : kMovies) level.World().movies.insert(movie);
        ASSERT_TRUE(level.Start());
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        if (round % 2) {
            // Half the rounds keep the checked words valid, so that the events run on the odd block.
            std::memcpy(bytes.data() + offsetof(LevelState, timerFlag), level17::kTimerFlagTable, sizeof level17::kTimerFlagTable);
            // The remainder is 0 to 5, within the accepted range of the crowd stage; the same
            // holds for the index below.
            const int32_t stage = static_cast<int32_t>(random() % 6);
            const int32_t index = static_cast<int32_t>(random() % 6);
            std::memcpy(bytes.data() + offsetof(LevelState, crowdStage), &stage, 4);
            std::memcpy(bytes.data() + offsetof(LevelState, awarenessIndex), &index, 4);
        }
        // Gives null for a refused block, otherwise the position just after the last byte read.
        const char* end = level.LoadBlock(bytes.data());
        if (!end) {
            ++refused;
            continue;
        }
        // The level reads 580 bytes of the block, whatever random bytes follow them.
        EXPECT_EQ(end, bytes.data() + 580);
        for (int code = 0; code < kLevelEventCount; ++code) {
            // These codes are sent without a block, and the end of a movie needs a movie's name,
            // so they are kept apart from the codes given random words.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded(kMovies[random() % 3]);
            } else {
                // The first word stays within 0 to 499 and the third within 0 to 39, so that some
                // hit ids in use; the other two can take any value, negative ones included.
                level.Event(code, {static_cast<int>(random() % 500), static_cast<int>(random()),
                                   static_cast<int>(random() % 40), static_cast<int>(random())});
            }
            // Frames run between the events, so that flags raised by one group are acted on before
            // the next arrives.
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(5000);
    }
    // Both outcomes must occur in the 40 rounds. If every block were refused no event would be
    // tried, and if none were the checks on loading would go untested.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 40);
}

}  // namespace level17_test
