// Level01 in the harness: the walkthrough to success, the two caught routines to failure, the
// other failures, the queries' answers, the chatter and the hints' once-only rules, a refused end
// cut-scene, and save and load at three points of the walkthrough.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

// The module's own block, read from its header (which includes only what is already included
// here, so nothing of it lands in the namespace but the block and its bits).
namespace level01 {
#include "levels/Level01/Level01State.h"
}

namespace {

using level01::LevelState;

// The constructor puts these names in the fake world, where a cut-scene must be listed to start. A
// test that wants one refused erases its name again.
const char* const kMovies[] = {"L01_Talk_SBO", "L01_Talk_Ruxo", "L01_Talk_Forger", "L01_Talk_Tunneler_come_back",
                               "L01_Talk_Tunneler_get_shovel", "EndLevel"};

// The harness set up for this level, with short calls for what the player, unit 187, does. The
// world is filled in the constructor, before Start, so a test can still change it before the
// level's first code runs.
class Level01 : public CLevelHarness {
public:
    Level01() : CLevelHarness("Level01", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
        // The level offers the hand-over of item 138 (answer 30) in this mode but not in mode 0,
        // as the query table below shows, so the walkthrough depends on it.
        World().movementMode[187] = 2;
    }
    // Runs as each level goes out of scope, after all the calls a test made on it, and also when a
    // failed ASSERT leaves the test early.
    ~Level01() { ExpectNeedsListed(*this); }
    // Replaces the set of regions instead of adding to it, so the player is in one region at a
    // time and entering a new one leaves the old.
    void Enter(int32_t region) { World().playerRegions = {region}; }
    void Leave() { World().playerRegions.clear(); }
    // The level answers by writing into the event's argument block, so the answer is read from the
    // block that Event hands back and not from the handler's return value.
    int ContextQuery() { return Event(EvContextActionQuery::code, {187})[EvContextActionQuery::answer]; }
    // The block holds the player and the action 17 but not the unit spoken to. The tests here call
    // ContextQuery first, which leaves the unit that sees the player in lastSeer.
    void Talk() { Event(EvContextActionUsed::code, {187, 17}); }
    // Sends the event alone and leaves the inventory as it is. A step that needs the item to be
    // held must insert it itself, as the one for item 138 does.
    void PickUp(int32_t item) { Event(EvItemPickedUp::code, {187, item}); }
    // Returns a copy: changing it does not change the running level. StartWith goes through a save
    // for that reason.
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // A failed ASSERT returns from StartWith only. The calling test carries on, with the
        // failure recorded.
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The saved block is raw bytes, so the state is copied out, edited as a struct and copied
        // back over the same bytes. Any bytes of the block beyond sizeof state stay as saved.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // The start, the first frame and the restore have all logged calls by now. Clearing them
        // lets a test count from zero what its own events cause.
        ClearLog();
    }
};

using Step = std::function<void(Level01&)>;
// The name is more than a label for failure messages: the walkthrough test finds the step "item
// 138" by comparing it, so a renamed step would silently skip the timer check there.
struct WalkStep {
    const char* name;
    Step run;
};

// The level's walkthrough, step by step, as a player would go through it.
std::vector<WalkStep> Walkthrough() {
    // Each step builds on the level and world state left by those before it, so they must run in
    // this order. The save test picks its points by index (2, 5 and 12), so a step inserted or
    // moved here shifts those points.
    return {
        {"arrival", [](Level01& l) { l.Frame(3); }},
        {"senior officer", [](Level01& l) {
             l.Enter(49);
             l.Frame();
             // The frame above has let the level see the player in the region. He is taken out
             // before the cut-scene's end is reported, so that the following frames do not find
             // him there.
             l.Leave();
             l.MovieEnded("L01_Talk_SBO");
             l.Frame(2);
         }},
        {"committee leader", [](Level01& l) {
             l.Enter(37);
             l.Frame();
             l.Leave();
             l.MovieEnded("L01_Talk_Ruxo");
             l.Frame(2);
         }},
        {"forger met", [](Level01& l) {
             l.Enter(53);
             // Pairs are {viewer, seen}: unit 167 has the player in view. Assigning the set also
             // removes any earlier viewer, which could otherwise become the seer.
             l.World().inViewCone = {{167, 187}};
             EXPECT_EQ(l.ContextQuery(), 17);
             l.Talk();
             l.Leave();
             l.MovieEnded("L01_Talk_Forger");
             l.Frame(2);
         }},
        {"item 138", [](Level01& l) {
             // The hand-over later expects GruntRemoveItemById to answer 1 for item 138, so the
             // player must really hold it.
             l.World().inventory[187].insert(138);
             l.PickUp(138);
             l.Frame(2);
         }},
        {"item 138 to the forger", [](Level01& l) {
             l.Enter(53);
             l.ContextQuery();
             l.Talk();
             l.Leave();
             l.Frame();
             // This talk is a spoken line and not a cut-scene, so the step finishes it by ending
             // unit 167's speech where the earlier ones report the end of a movie.
             l.Game().EndSpeech(167);
             l.Frame(2);
         }},
        {"hand-over", [](Level01& l) {
             // Unit 167 is still in view from the step before. With nobody in view the query has
             // no talk to offer, and the answer must be 30 for the hand-over instead of 17. Talk
             // always sends 17, so the event is sent by hand.
             l.World().inViewCone.clear();
             l.Enter(16);
             EXPECT_EQ(l.ContextQuery(), 30);
             l.Event(EvContextActionUsed::code, {187, 30});
             l.Leave();
             l.Frame(2);
         }},
        {"tunneller", [](Level01& l) {
             l.World().inViewCone = {{169, 187}};
             EXPECT_EQ(l.ContextQuery(), 17);
             l.Talk();
             l.MovieEnded("L01_Talk_Tunneler_get_shovel");
             l.Frame(2);
         }},
        {"item 140", [](Level01& l) {
             // Item 140 is never put in the inventory. The walkthrough test therefore expects its
             // removal to answer 0, and the level goes on all the same.
             l.PickUp(140);
             l.Frame(2);
         }},
        {"item 140 to unit 170", [](Level01& l) {
             l.World().inViewCone = {{170, 187}};
             EXPECT_EQ(l.ContextQuery(), 17);
             l.Talk();
             l.Frame();
             l.Game().EndSpeech(170);
             l.Frame(2);
         }},
        {"item 212", [](Level01& l) {
             l.PickUp(212);
             l.Frame(2);
         }},
        {"item 212 to unit 170", [](Level01& l) {
             // Unit 170 is still in the view cone from the step "item 140 to unit 170", so nothing
             // has to be set before the query.
             l.ContextQuery();
             l.Talk();
             l.Frame();
             l.Game().EndSpeech(170);
             l.Frame(2);
         }},
        {"forger's third line", [](Level01& l) {
             l.Enter(53);
             l.World().inViewCone = {{167, 187}};
             l.ContextQuery();
             l.Talk();
             l.Leave();
             l.Frame();
             l.Game().EndSpeech(167);
             l.Frame(2);
         }},
        {"end region", [](Level01& l) {
             l.Enter(4);
             l.Frame();
             l.Leave();
             l.MovieEnded("EndLevel");
             l.Frame(5);
         }},
    };
}

TEST(Level01Test, WalkthroughEndsInSuccessOnce) {
    Level01 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
        if (std::string(step.name) == "item 138") {
            const LevelState state = level.State();
            EXPECT_EQ(state.timerRunning[0], 1);
            // The timer starts at 390 s with the pick-up, and the step then runs two frames of 50
            // ms: 390 - 2 * 0.05 = 389.9, so adding 0.1 gives 390 again.
            EXPECT_FLOAT_EQ(state.timerRemaining[0] + 0.1f, 390.0f);
        }
    }
    // These are landmarks and not the whole log. Objectives 0 and 9 are listed, for instance,
    // while the loop further down requires the completion of others too.
    EXPECT_TRUE(level.InOrder({
        "TriggerEMovie(movie \"L01_Talk_SBO\", 6) -> 1",
        "event 20 L01_Talk_SBO",
        "MissionCompleteObjective(0)",
        "TriggerEMovie(movie \"L01_Talk_Ruxo\", 6) -> 1",
        "TriggerEMovie(movie \"L01_Talk_Forger\", 6) -> 1",
        "event 5 (187, 138)",
        "HudStartTimer(390000)",
        "UnitSayDefault(unit 167, sound 857, bank Level01Speech.sbk, 600)",
        "event 21 (187, 30)",
        "GruntRemoveItemById(unit 187, item 138) -> 1",
        "HudStartTimer(0)",
        "TriggerEMovie(movie \"L01_Talk_Tunneler_get_shovel\", 6) -> 1",
        "event 5 (187, 140)",
        "GruntRemoveItemById(unit 187, item 140) -> 0",
        "UnitSayDefault(unit 170, sound 853, bank Level01Speech.sbk, 600)",
        "event 5 (187, 212)",
        "UnitSayDefault(unit 170, sound 854, bank Level01Speech.sbk, 600)",
        "UnitSayDefault(unit 167, sound 800, bank Level01Speech.sbk, 600)",
        "PlayerGiveItem(item 199) -> 0",
        "TriggerEMovie(movie \"EndLevel\", 6) -> 1",
        "event 20 EndLevel",
        "MissionCompleteObjective(9)",
        "SoundPlayMusic(bank Level01Music.sbk, sound 23, 1)",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // More frames after the end show that the level does not end the mission a second time.
    level.Frame(20);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    // Every objective but the last was completed along the way, the last at the end.
    for (size_t key = 0; key < level.World().objectives.size(); ++key) {
        // Keys 6 and 8 pass whether completed or not; any other key must be completed.
        EXPECT_TRUE(level.World().objectives[key].completed || key == 6 || key == 8) << key;
    }
}

// Runs frames until the mission ends; the game time it took.
uint32_t FramesUntilEnd(Level01& level, int most) {
    const uint32_t start = level.World().gameTime;
    // The log must hold no MissionEnd line on entry, or the loop stops at once and the result is
    // 0. If the mission never ends, the result is the time of all the frames allowed: 100 frames
    // of 50 ms give 5000, which the caller's upper limit rejects.
    for (int i = 0; i < most && level.Never("MissionEnd*"); ++i) level.Frame();
    return level.World().gameTime - start;
}

// After a catch: music 25 and MissionEnd (1, 1) once, 2 s of game time later.
void ExpectFailureTwoSecondsLater(Level01& level) {
    const uint32_t took = FramesUntilEnd(level, 100);
    // Time is measured from this call, so it must come right after the catch. At 50 ms a frame, 2
    // s is 40 frames, and the limits leave room for one frame less or two more. Longer steps are
    // too coarse for this window.
    EXPECT_GE(took, 1950u);
    EXPECT_LE(took, 2100u);
    EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level01Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"}));
    level.Frame(40);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
}

TEST(Level01Test, GuardInRegion34WhileTheLadderIsUpFailsTheMissionTwoSecondsLater) {
    Level01 level;
    ASSERT_TRUE(level.Start());
    level.Frame(2);
    // Object 218 in region 35 is what makes the level put up ladder 216. The check below is an
    // ASSERT because the rest of the test means nothing without the ladder.
    level.World().unitInRegion.insert({218, 35});
    level.Frame();
    ASSERT_TRUE(level.InOrder({"LadderSetEnabled(object 216, 1) -> 0"})) << level.Dump();
    level.World().unitInRegion.insert({161, 34});
    // Both guards stand in region 34, but the catch by 161 must end the search. The test proves it
    // by the absence of any question about guard 206's region in that frame's log.
    level.World().unitInRegion.insert({206, 34});
    // Here the guard sees the player, {161, 187}. The hint table further down uses the reverse
    // pair, the player seeing the guard.
    level.World().canSee.insert({161, 187});
    level.ClearLog();
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitStartDistracted(unit 161, 200)", "UnitAttackFor(unit 161, unit 187, 21)",
                               "UnitRequestActionOrIdle(unit 187, 1, 124) -> 0", "HudCloseMessage()",
                               "HudShowMessage(text 230053375)", "CameraSetActive(camera 30)",
                               "UnitSetAIState(unit 162, 2)", "UnitRequestAction(unit 228, 27) -> 0",
                               "PlayerSetControl(0) -> 1", "DetectionMonitorClearFlag()"}))
        << level.Dump();
    // One guard catches the player: the second never.
    EXPECT_TRUE(level.Never("UnitInRegion(unit 206, region 34)*"));
    ExpectFailureTwoSecondsLater(level);
}

TEST(Level01Test, Guard233AtWaypoint108AfterTimer0FailsTheMission) {
    Level01 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.PickUp(138);
    // One-second frames keep the long wait short. The pick-up starts the 390 s timer, and the
    // waits add up to it: 97 + 1 + 292 = 390, with the hint due on the single frame after the
    // first 97.
    level.stepMilliseconds = 1000;
    level.RunFor(97000);
    EXPECT_TRUE(level.Never("HudShowHint(text 1289700388)"));
    level.Frame();
    EXPECT_EQ(level.Count("HudShowHint(text 1289700388)"), 1);  // timer 7's hint, once
    level.RunFor(292000);
    EXPECT_TRUE(level.Never("UnitSetWaypoint(unit 233, waypoint 103)"));
    // Timer 0 has used up its 390 s but guard 233 has no orders yet; they must come within these
    // two frames.
    level.Frame(2);
    EXPECT_TRUE(level.InOrder({"SeatStandUp(unit 233, 0) -> 1", "UnitSetAlertness(unit 233, 2)",
                               "UnitSetWaypoint(unit 233, waypoint 103)", "UnitSetAIState(unit 233, 0)",
                               "UnitResumeWaypoints(unit 233) -> 0"}))
        << level.Dump();
    EXPECT_EQ(level.Count("HudShowHint(text 1289700388)"), 1);
    // Back to short frames, because ExpectFailureTwoSecondsLater accepts only 1950 to 2100 ms.
    level.stepMilliseconds = 50;
    level.ClearLog();
    // The test reports the arrival at waypoint 108 itself, and this event is what catches the
    // player.
    level.Event(EvWaypointReached::code, {233, 108});
    EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 233, waypoint -1)", "HudCloseMessage()",
                               "HudShowMessage(text 627264458)", "PlayerSetControl(0) -> 1"}));
    ExpectFailureTwoSecondsLater(level);
}

TEST(Level01Test, OtherEndingsTable) {
    struct Case {
        const char* name;
        std::function<void(Level01&)> cause;
        const char* music;
        const char* end;
    };
    const Case cases[] = {
        {"player killed", [](Level01& l) { l.Event(EvUnitKilled::code, {187, 160}); },
         "SoundPlayMusic(bank Level01Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"},
        {"arrested", [](Level01& l) { l.Event(EvUnitSurrendered::code, {187}); },
         "SoundPlayMusic(bank Level01Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"},
        {"completed at once", [](Level01& l) { l.EventNull(EvCompleteLevel::code); },
         "SoundPlayMusic(bank Level01Music.sbk, sound 23, 1)", "MissionEnd(2, 0)"},
        // Without the end cut-scene in the level's data, its end follows at once.
        {"refused EndLevel",
         [](Level01& l) {
             // With the name gone the level's request for the cut-scene is refused, and no end of
             // a movie will ever be reported. The mission must still succeed and not wait for it.
             l.World().movies.erase("EndLevel");
             l.Enter(4);
             l.Frame();
         },
         "SoundPlayMusic(bank Level01Music.sbk, sound 23, 1)", "MissionEnd(2, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level01 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // Every case starts with the player pushing, so that the failures have something to
        // release. The successes are not checked for a release.
        level.World().pushing.insert(187);
        c.cause(level);
        level.Frame(3);
        EXPECT_TRUE(level.InOrder({c.music, c.end})) << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
        if (std::string(c.end) == "MissionEnd(1, 1)") {
            // A failure releases the pushed object first.
            EXPECT_TRUE(level.InOrder({"GruntReleaseCarried(unit 187, object 218)", "event 71 (218)", c.music}));
        }
    }
}

TEST(Level01Test, ContextActionQueryTable) {
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(FakeWorld&)> world;
        int answer;
        // The unit the query leaves in the state as the one that sees the player, 0 for none. It
        // can be set although the answer is 0, as for officer 204 before his cut-scene.
        int32_t lastSeer;
        // Whether the level got as far as asking about items. A character in view, or the alarm,
        // settles the query earlier, so in those rows GruntHasItem must not appear.
        bool itemCheckAsked;
    };
    using namespace level01;
    const auto none = [](LevelState&) {};
    const Case cases[] = {
        {"nobody", none, [](FakeWorld&) {}, 0, 0, false},
        {"officer before his cut-scene ends the query", none, [](FakeWorld& w) { w.inViewCone = {{204, 187}, {166, 187}}; },
         0, 204, false},
        {"officer with the HUD timer", [](LevelState& s) { s.flagsD |= FD_HUD_TIMER; },
         [](FakeWorld& w) { w.inViewCone = {{204, 187}}; }, 17, 204, false},
        {"leader", none, [](FakeWorld& w) { w.inViewCone = {{166, 187}}; }, 17, 166, false},
        {"forger before the leader's talk is skipped", none,
         [](FakeWorld& w) {
             w.inViewCone = {{167, 187}};
             w.playerRegions = {53};
         },
         0, 0, false},
        {"forger in region 53", [](LevelState& s) { s.flagsA |= FA_LEADER_TALKED; },
         [](FakeWorld& w) {
             w.inViewCone = {{167, 187}};
             w.playerRegions = {53};
         },
         17, 167, false},
        {"the last of several in view is the seer", none, [](FakeWorld& w) { w.inViewCone = {{166, 187}, {170, 187}}; },
         17, 170, false},
        {"alarm", none,
         [](FakeWorld& w) {
             // Unit 166 alone would give 17, as in the leader's row. With the detection monitor at
             // 1 the answer is 0 and no seer is recorded.
             w.inViewCone = {{166, 187}};
             w.detectionMonitor = 1;
         },
         0, 0, false},
        {"item 138 handed over in region 16", [](LevelState& s) { s.flagsA |= FA_ITEM138_DELIVERED; },
         [](FakeWorld& w) {
             w.inventory[187] = {138};
             w.playerRegions = {16};
         },
         30, 0, true},
        {"not while in movement mode 0", [](LevelState& s) { s.flagsA |= FA_ITEM138_DELIVERED; },
         [](FakeWorld& w) {
             w.inventory[187] = {138};
             w.playerRegions = {16};
             w.movementMode[187] = 0;
         },
         0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level01 level;
        level.StartWith(c.state);
        // The world is changed after StartWith, so neither its frame nor its restore can react to
        // the case; the query is the first code to see it.
        c.world(level.World());
        EXPECT_EQ(level.ContextQuery(), c.answer) << level.Dump();
        EXPECT_EQ(level.State().lastSeer, c.lastSeer);
        EXPECT_EQ(level.Count("GruntHasItem*") > 0, c.itemCheckAsked) << level.Dump();
        // The prompt comes with an offered talk, once.
        EXPECT_EQ(level.Count("HudShowMessageFormatted(text 1058330410, 0)"), c.answer ? 1 : 0);
        // The same query again must leave the prompt's count as it was, which shows that the
        // prompt is not repeated.
        level.ContextQuery();
        EXPECT_EQ(level.Count("HudShowMessageFormatted(text 1058330410, 0)"), c.answer ? 1 : 0);
    }
    // Among the characters, 167 and 170 are asked with the wider cone.
    Level01 level;
    // Without this flag unit 167 is passed over, as the table shows. Nobody is in view, so each
    // check answers 0 and the query goes through all five characters.
    level.StartWith([](LevelState& s) { s.flagsA |= level01::FA_LEADER_TALKED; });
    level.Enter(53);
    level.ContextQuery();
    EXPECT_TRUE(level.InOrder({"UnitInViewCone(unit 204, unit 187, 1, 150, 0, 1) -> 0",
                               "UnitInViewCone(unit 166, unit 187, 1, 150, 0, 1) -> 0",
                               "UnitInViewCone(unit 167, unit 187, 0, 200, 1, 1) -> 0",
                               "UnitInViewCone(unit 169, unit 187, 1, 150, 0, 1) -> 0",
                               "UnitInViewCone(unit 170, unit 187, 0, 200, 1, 1) -> 0"}))
        << level.Dump();
}

TEST(Level01Test, SightingAndQueryAnswerTables) {
    using namespace level01;
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(FakeWorld&)> world;
        int code;
        std::vector<int> words;
        // The index of the word in the block where the level writes its answer: 2 for events 37,
        // 38, 44, 45 and 59, but 1 for event 65, whose block begins with the unit alone.
        int answerWord;
        int answer;
    };
    // Leaves the block as the first frame made it. FD_LAST_SIGHTING_ZERO is already set there, so
    // event 65 answers 1 with no edit, and the row that expects 0 has to clear the bit.
    const auto none = [](LevelState&) {};
    const auto nowhere = [](FakeWorld&) {};
    const Case cases[] = {
        {"37 player outside the camp", none, nowhere, 37, {187, 205, 0, 0}, 2, 10},
        {"37 player inside the camp", none, [](FakeWorld& w) { w.unitInRegion = {{187, 8}}; }, 37, {187, 205, 0, 0}, 2, 0},
        {"37 player pushing in region 34", none,
         [](FakeWorld& w) {
             w.unitInRegion = {{187, 9}, {187, 34}};
             w.pushing = {187};
         },
         37, {187, 205, 0, 0}, 2, 8},
        {"37 another unit", none, nowhere, 37, {205, 206, 0, 0}, 2, 0},
        {"38 player after the alarm sequence", [](LevelState& s) { s.flagsC |= FC_ALARM_RUN; }, nowhere, 38,
         {187, 205, 0, 0}, 2, 12},
        {"38 player before it", none, nowhere, 38, {187, 205, 0, 0}, 2, 0},
        {"38 another unit after it", [](LevelState& s) { s.flagsC |= FC_ALARM_RUN; }, nowhere, 38, {205, 206, 0, 0}, 2, 0},
        {"44 any drop", none, nowhere, 44, {187, 138}, 2, 1},
        {"45 item 138 before the hand-over", none, nowhere, 45, {187, 138}, 2, 1},
        {"45 item 138 after it", [](LevelState& s) { s.flagsA |= FA_ITEM138_HANDED; }, nowhere, 45, {187, 138}, 2, 0},
        {"45 item 212 behind closed doors", none, nowhere, 45, {187, 212}, 2, 0},
        {"45 item 212 with door 224 open", none, [](FakeWorld& w) { w.openDoors = {224}; }, 45, {187, 212}, 2, 1},
        {"45 item 212 with door 221 open", none, [](FakeWorld& w) { w.openDoors = {221}; }, 45, {187, 212}, 2, 1},
        {"45 item 234", none, nowhere, 45, {187, 234}, 2, 0},
        {"45 item 235", none, nowhere, 45, {187, 235}, 2, 0},
        {"45 another item", none, nowhere, 45, {187, 77}, 2, 1},
        {"59 the player", none, nowhere, 59, {187, 124}, 2, 1},
        {"59 another unit", none, nowhere, 59, {205, 124}, 2, 0},
        {"65 after a sighting answered 0", none, nowhere, 65, {187}, 1, 1},
        {"65 after a sighting answered 10", [](LevelState& s) { s.flagsD &= ~FD_LAST_SIGHTING_ZERO; }, nowhere, 65,
         {187}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level01 level;
        level.StartWith(c.state);
        c.world(level.World());
        const std::vector<int> block = level.Event(c.code, c.words);
        // The return value says that the level handled the event. It is 1 even where the answer in
        // the block is 0, so the two are checked apart.
        EXPECT_EQ(level.result, 1);
        EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer) << level.Dump();
    }
    // Event 37's side effects: guard 233 seeing the player outside starts timer 2, and the answer
    // decides flagsD bit 2, which event 65 reports.
    Level01 level;
    level.StartWith([](LevelState&) {});
    level.Event(EvSighting::code, {187, 233, 0, 0});
    EXPECT_EQ(level.State().timerRunning[2], 1);
    EXPECT_EQ(level.Event(EvDisguiseQuery::code, {187})[1], 0);
    // Region 7 counts as inside the camp. The same sighting now answers 0 where it answered 10
    // before, and event 65 turns from 0 to 1.
    level.World().unitInRegion = {{187, 7}};
    level.Event(EvSighting::code, {187, 233, 0, 0});
    EXPECT_EQ(level.Event(EvDisguiseQuery::code, {187})[1], 1);
}

TEST(Level01Test, ChatterRules) {
    using namespace level01;
    // The nearer prisoner within 400 says the line; never while a conversation line is recorded
    // or another chatter line runs; the one chosen last is passed over.
    Level01 level;
    ASSERT_TRUE(level.Start());
    // Both prisoners are within 400, so 238 at 200 must win over 237 at 300.
    level.World().distances = {{{187, 237}, 300.0f}, {{187, 238}, 200.0f}};
    level.Frame();
    level.RunFor(1100);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 238, sound 3543, bank Level01Speech.sbk, 200)"), 1) << level.Dump();
    EXPECT_EQ(level.State().chatterUnit, 238);
    level.RunFor(5000);
    EXPECT_EQ(level.Count("UnitSayDefault(*"), 1);  // the chatter line still runs

    // A conversation line started over the chatter stops the prisoner; the prisoner's event 35
    // then clears only the chatter record, and the speaker's own event 35 ends the line.
    level.World().inViewCone = {{166, 187}};
    EXPECT_EQ(level.ContextQuery(), 17);
    level.Talk();
    EXPECT_TRUE(level.InOrder({"UnitStopSpeech(unit 238)", "UnitStopSpeech(unit 166)",
                               "UnitSayDefault(unit 166, sound 821, bank Level01Speech.sbk, 600)"}));
    level.Event(EvSpeechEnded::code, {238, 1});
    EXPECT_EQ(level.State().chatterUnit, -1);
    // Kept after the chatter record is cleared, because the next choice needs it: 238 is still the
    // nearer one but was chosen last, so 237 speaks.
    EXPECT_EQ(level.State().lastChatter, 238);
    EXPECT_EQ(level.State().speakerUnit, 166);
    EXPECT_EQ(level.State().speakerLine, 821);

    // No chatter while the conversation line is recorded, though prisoner 237 is near.
    level.ClearLog();
    level.RunFor(5000);
    EXPECT_TRUE(level.Never("UnitSayDefault(*")) << level.Dump();
    level.Event(EvSpeechEnded::code, {166, 0});
    EXPECT_TRUE(level.InOrder({"UnitRequestAction(unit 166, 298) -> 0"}));
    EXPECT_EQ(level.State().speakerUnit, -1);
    EXPECT_EQ(level.State().speakerLine, 0);
    // Then the other prisoner: the one chosen last is passed over.
    level.RunFor(5000);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 237, sound 3543, bank Level01Speech.sbk, 200)"), 1) << level.Dump();
    EXPECT_TRUE(level.Never("UnitSayDefault(unit 238*"));
    // Ends 237's line. Otherwise a running chatter line could explain the silence below, and the
    // distances would not be tested.
    level.Event(EvSpeechEnded::code, {237, 0});

    // Prisoners beyond 400 stay quiet.
    level.World().distances = {{{187, 237}, 500.0f}, {{187, 238}, 450.0f}};
    level.ClearLog();
    level.RunFor(5000);
    EXPECT_TRUE(level.Never("UnitSayDefault(*"));
}

TEST(Level01Test, HintsShowOnceAndTheTwoStealthHintsShareOneBit) {
    struct Case {
        const char* name;
        std::function<void(FakeWorld&)> world;
        const char* shown;
        const char* never;
    };
    const Case cases[] = {
        {"not busy first", [](FakeWorld& w) { w.controlsPressed.clear(); }, "HudShowHint(text 1958354854)",
         "HudShowHint(text 3336782724)"},
        {"stealth button first",
         [](FakeWorld& w) {
             // With playerNotBusy at 0 the condition of the other stealth hint is held back, so
             // the button's hint comes first.
             w.controlsPressed = {47};
             w.playerNotBusy = 0;
         },
         "HudShowHint(text 3336782724)", "HudShowHint(text 1958354854)"},
        {"region 36", [](FakeWorld& w) { w.playerRegions = {36}; }, "HudShowHint(text 2992917129)", nullptr},
        {"hut regions", [](FakeWorld& w) { w.playerRegions = {31}; }, "HudShowHint(text 4032149698)", nullptr},
        {"guard 161 seen", [](FakeWorld& w) {
             // The guard is made active as well as visible to the player before the hint is
             // expected.
             w.active = {161};
             w.canSee = {{187, 161}};
         },
         "HudShowHint(text 4185549524)", nullptr},
        {"guard 162 seen", [](FakeWorld& w) {
             w.active = {162};
             w.canSee = {{187, 162}};
         },
         "HudShowHint(text 4272161322)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level01 level;
        c.world(level.World());
        ASSERT_TRUE(level.Start());
        level.Frame(20);
        // The other stealth hint's condition comes true later: it never shows.
        level.World().controlsPressed = {47};
        level.World().playerNotBusy = 1;
        level.Frame(20);
        EXPECT_EQ(level.Count(c.shown), 1) << level.Dump();
        if (c.never) {
            EXPECT_TRUE(level.Never(c.never));
        }
    }
}

// Saves at three points of the walkthrough; the restored module, fed the rest of the walkthrough,
// asks the same of the game as the run that was never interrupted.
TEST(Level01Test, SaveAndLoadAnywhereGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // The restore comes before the step with this index: before the committee leader, before item
    // 138 goes to the forger, and before the forger's third line.
    for (const size_t point : {size_t(2), size_t(5), size_t(12)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level01>(steps, point);

        Level01 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        // Copied before the restore, which starts the level again and adds its objectives anew.
        const std::vector<FakeObjective> objectivesBefore = resumed.World().objectives;
        resumed.ClearLog();
        ASSERT_TRUE(resumed.Restore(save));
        // The objectives were added once in this start, with the saved game's keys and states.
        ASSERT_EQ(resumed.World().objectives.size(), objectivesBefore.size());
        for (size_t key = 0; key < objectivesBefore.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].textId, objectivesBefore[key].textId);
            EXPECT_EQ(resumed.World().objectives[key].completed, objectivesBefore[key].completed);
        }
        // The log was cleared just before the restore, so these ten additions are the restore's
        // own.
        EXPECT_EQ(resumed.Count("MissionAddObjective(*"), 10);
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        // The whole logs are compared, line by line and in order, so one call more, less or
        // different after the load fails the test.
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

// The rows the list marks as read differently by the levels get exactly these values.
TEST(Level01Test, MarkedRowsGetTheValuesOfTheListsReading) {
    Level01 level;
    // Set before Start, so that the first frame already finds the player in region 49 and the
    // cut-scene's row is in the log.
    level.Enter(49);
    ASSERT_TRUE(level.Start());
    level.Frame();
    for (const char* line : {
             "MissionSetExitRegion(region 13, 0, 0) -> 0",
             "MissionAddObjective(text 2526913944, region 13, region 42, -1, 0, 0) -> 0",
             "RegionSetValueOn(region 0, 3)",
             "RegionSetValueOn(region 2, 3)",
             "RegionSetValueOn(region 1, 3)",
             "SidesMakeFriendly(0, 2)",
             "SidesMakeFriendly(1, 2)",
             "LocaleGetCodeString(14) -> null",  // the Part's second word is dropped
             "TriggerEMovie(movie \"L01_Talk_SBO\", 6) -> 1",
         }) {
        EXPECT_EQ(level.Count(line), 1) << line << "\n" << level.Dump();
    }
}

TEST(Level01Test, ARestoreRegistersTheSeatsButSeatsNobodyAndShowsNoOpeningMessage) {
    Level01 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    EXPECT_EQ(level.Count("SeatSitDown*"), 6);
    EXPECT_EQ(level.Count("HudShowMessageFormatted(text 3080496885, 0)"), 1);
    // Saved after the first frame, so the opening message has been shown and the ladder is still
    // down. The restore must therefore set the ladder to 0.
    const HarnessSave save = level.Save();
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    level.Frame(3);
    EXPECT_EQ(level.Count("SeatAdd*"), 6);
    EXPECT_TRUE(level.Never("SeatSitDown*"));
    EXPECT_TRUE(level.Never("HudShowMessageFormatted(text 3080496885, 0)"));
    // Event 77 puts back the HUD timer's display and the ladder's state from the block.
    EXPECT_TRUE(level.InOrder({"event 77", "HudShowTimer(0)", "LadderSetEnabled(object 216, 0) -> 0"}));
}

TEST(Level01Test, TimerRunningWordsAreOnlyCompared) {
    Level01 level;
    level.StartWith([](LevelState& s) {
        s.timerRunning[6] = 7;
        // Less than one 50 ms frame, so the timer runs out in the single frame below. Had the
        // level compared the running word with 1, the 7 would still be there.
        s.timerRemaining[6] = 0.01f;
    });
    level.Frame();
    EXPECT_EQ(level.State().timerRunning[6], 0);  // a running word of 7 counts as running
}

}  // namespace
