// Level12 in the harness: the walkthrough from the workshop to an exit, the search's two starts,
// the hut check's pace, its occupied window and the discovery's cases, the kill zone's timer, the
// nearest fence point, the endings, the queries' answers, save and load along the walkthrough, and
// hostile blocks and events.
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

namespace level12 {
#include "levels/Level12/Level12State.h"
}

// A named namespace: the unit tests are built in unity batches beside the other levels' tests.
namespace level12_test {

using level12::LevelState;

// The expected log lines spell unit ids out as numbers, so "unit 255" in a pattern is this
// constant and "unit 256" is kTallowin. A changed id has to be changed in those strings as well.
constexpr int32_t kPlayer = 255;
constexpr int32_t kTallowin = 256;
// The harness accepts a cut-scene only when its name is in World().movies. The constructor puts
// this one there, and the refused case of DiscoveryCases empties the set to get the other answer.
const char* const kDiscoveryMovie = "Level12_ManufactureDiscovered";

// One level on the recording harness, with the answers the tests share already set. A test changes
// World(), runs frames or sends events, then reads the log of row calls and the saved block. Each
// test builds its own instances, so no state passes from one case to the next.
class Level12 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // Runs whenever an instance goes out of scope, so a test that builds a level in a block or a
    // loop has each of them checked, not just the last. It reads the finished instance, so
    // whatever a test did to the level is part of what is checked.
    ~Level12() { if (checkNeeds) ExpectNeedsListed(*this); }
    Level12() : CLevelHarness("Level12", LevelFolder()) {
        World().movies.insert(kDiscoveryMovie);
        // Rows whose answer the walkthrough needs, by row: the player's actions are accepted, the
        // hut-list units are on their feet, Tallowin is within reach.
        World().grantEveryRequest = true;
        // A default that a test may replace later: the "unit out of action" discovery case calls
        // Answer again with 1 and thereby turns the discovery off.
        Answer("UnitIsOutOfAction", 0);
        World().everyoneWithinRange = true;
    }
    // Looks the row up by its name and fixes what it returns, whatever its arguments are. One
    // answer therefore holds for all units at once; answers that differ by unit are set through
    // the World() tables instead.
    void Answer(const char* row, int32_t value) { Game().Recording().SetAnswer(FindGameRow(row), RowValueOf(value)); }
    // Replaces the whole set instead of adding to it. A test that moves the player from region 9
    // into the hut has to pass {9, 26}, and an empty list puts the player in no region at all.
    void Regions(std::initializer_list<int32_t> regions) { World().playerRegions = regions; }
    // The level writes its answer into the event's own block, so the result is read back from the
    // block Event returns. An answer of 0 means no action is offered, and 35 is the fence cut.
    int ContextQuery() { return Event(EvContextActionQuery::code, {kPlayer})[EvContextActionQuery::answer]; }
    void UseContext(int action) { Event(EvContextActionUsed::code, {kPlayer, action}); }
    // Hands out a copy, so writing to it doesn't reach the running level. StartWith is the way to
    // change the state.
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // The first frame runs before the save so that the edit is applied to a level whose start
        // is already done, and the start can't overwrite the edited fields.
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The block is plain bytes, so the state is copied out and back instead of being cast in
        // place. Only sizeof state bytes are written back, and the rest of the block keeps what
        // the save held.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Drops the lines of the start, the first frame and the restore, so a later Count or Never
        // sees only what the test itself caused.
        ClearLog();
    }
    // Frames until the line matches (at most the count); the game time it took.
    uint32_t TimeUntil(const std::string& pattern, int most) {
        // The result moves in whole frames. If the line is already in the log no frame runs and
        // the result is 0. If it never comes, the result is the time of all the frames, for
        // example 5000 for 100 frames of 50 ms, which an upper bound in the test then rejects.
        const uint32_t start = World().gameTime;
        for (int i = 0; i < most && Never(pattern); ++i) Frame();
        return World().gameTime - start;
    }
};

using Step = std::function<void(Level12&)>;
// The walkthrough is cut into named steps so that a test can stop between any two of them, save,
// and go on in another instance. The name is only for the trace of a failed check.
struct WalkStep {
    const char* name;
    Step run;
};

// The level's walkthrough as a player goes through it: Tallowin met in the workshop, the search sat
// out, the cutters, the fence cut at the nearest point, the route and exit 43.
std::vector<WalkStep> Walkthrough() {
    // Each step relies on the regions, speech and world tables that the earlier ones left behind,
    // so the order matters and a step can't be run alone. The save and load test picks its
    // stopping points by index, so a step added or removed in front of them moves those points.
    return {
        {"arrival", [](Level12& l) {
             l.Regions({9});
             l.Frame(3);
         }},
        {"workshop", [](Level12& l) {
             l.Regions({9, 26, 53});
             l.Frame();
         }},
        {"first line ends", [](Level12& l) {
             l.Game().EndSpeech(kTallowin);
             // The search starts 1.5 s after Tallowin's first line ends, so 2.6 s leaves room for
             // that start and for what follows it before the next step ends unit 481's line.
             l.RunFor(2600);
         }},
        {"unit 481's line", [](Level12& l) {
             l.Game().EndSpeech(481);
             l.RunFor(1100);
             l.Game().EndSpeech(kTallowin);
             l.Frame(2);
         }},
        {"the ferret", [](Level12& l) {
             // The test reports unit 257's arrivals itself, first at waypoint 105 and then at 122,
             // with the end of its line between them. The 5.1 s at the end give the level time to
             // act on the second arrival.
             l.Event(EvWaypointReached::code, {257, 105});
             l.Game().EndSpeech(257);
             l.Event(EvWaypointReached::code, {257, 122});
             l.RunFor(5100);
         }},
        {"cutters offered", [](Level12& l) {
             l.World().speaking.clear();
             l.World().canSee = {{kPlayer, kTallowin}};
             l.Frame();
             l.Game().EndSpeech(kTallowin);
             l.Frame();
         }},
        {"cutters taken", [](Level12& l) {
             l.Event(EvItemPickedUp::code, {kPlayer, 260});
             l.Frame();
         }},
        {"fence cut", [](Level12& l) {
             l.Regions({9, 34});
             // Waypoint 134 is the nearest at 120, against 300 and 500, so the player is expected
             // to step to 134 and the fence pair there, 406 and 404, to be exchanged.
             l.World().waypointDistances = {{{kPlayer, 133}, 300.0f}, {{kPlayer, 134}, 120.0f}, {{kPlayer, 135}, 500.0f}};
             l.World().holding = {{kPlayer, 260}};
             EXPECT_EQ(l.ContextQuery(), 35);
             // The cut takes two uses of the same action. This one sends the player to the fence
             // and starts the timed action. The later one finishes the cut, but only because
             // timedAction[0] has been set to 1 in between.
             l.UseContext(35);
             l.RunFor(1000);
             l.World().timedAction[0] = 1;
             l.UseContext(35);
             l.Frame();
         }},
        {"route", [](Level12& l) {
             l.Regions({});
             for (const int32_t point : {285, 286, 246, 287}) {
                 // The table is replaced on each pass, so the player is near one point at a time
                 // and leaves it before reaching the next.
                 l.World().nearWaypoint = {{kPlayer, point}};
                 l.Frame(2);
             }
         }},
        {"exit 43", [](Level12& l) {
             l.Regions({43});
             l.Frame(3);
         }},
    };
}

TEST(Level12Test, WalkthroughEndsInSuccessOnce) {
    Level12 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // The list holds the landmarks of the run, not its whole log. A star at the end of a pattern
    // takes in whatever follows, such as the row's answer.
    EXPECT_TRUE(level.InOrder({
        "UnitSayDefault(unit 256, sound 849, bank Level12Speech.sbk, 600)",
        "event 35 (256, 0)",
        "HLOActivate(object 257)",
        "UnitSayDefault(unit 481, sound 854, bank Level12Speech.sbk, 600)",
        "MissionShowObjective(1, 1)",
        "UnitSayDefault(unit 256, sound 850, bank Level12Speech.sbk, 600)",
        "UnitSayDefault(unit 257, sound 808, bank Level12Speech.sbk, 600)",
        "MissionCompleteObjective(1)",
        "HLOActivate(object 260)",
        "UnitSayDefault(unit 256, sound 852, bank Level12Speech.sbk, 600)",
        "MissionCompleteObjective(0)",
        "MissionShowObjective(2, 1)",
        "GruntStepToWaypoint(unit 255, waypoint 134)",
        "PlayerStartTimedAction(255, 10, bank WireCutters.sbk, sound 1349, 112, 122, 5000)*",
        "SoundPlay(bank WireCutters.sbk, sound 1032)*",
        "HLODeactivate(object 406)",
        "HLOActivate(object 404)",
        "MissionCompleteObjective(2)",
        "MissionCompleteObjective(3)",
        "MissionCompleteObjective(4)",
        "MissionCompleteObjective(5)",
        "MissionCompleteObjective(6)",
        "MissionShowObjective(7, 1)",
        "SoundPlayMusic(bank Level12Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // The player still stands in exit 43 during these frames, so an ending that wasn't latched
    // would be logged again. The last stage is 8, which is also the highest value a loaded block
    // may hold.
    level.Frame(20);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    EXPECT_EQ(level.State().objectiveStage, 8);
}

TEST(Level12Test, SearchStartsAfterTheFirstLineOrAtOnceWhenAHutUnitIsInTheHut) {
    // 1.5 s after Tallowin's first line ends.
    {
        Level12 level;
        ASSERT_TRUE(level.Start());
        level.Regions({9, 26, 53});
        level.Frame(2);
        ASSERT_EQ(level.Count("UnitSayDefault(unit 256, sound 849*"), 1) << level.Dump();
        level.Frame(10);
        EXPECT_TRUE(level.Never("HLOActivate(object 257)"));  // not while the line runs
        level.Game().EndSpeech(kTallowin);
        // The limit of 100 frames is 5 s, well above the delay. The log is looked at once per 50
        // ms frame, so a delay of 1500 ms can show up as late as 1550 ms but never before 1500 ms.
        const uint32_t took = level.TimeUntil("HLOActivate(object 257)", 100);
        EXPECT_GE(took, 1500u);
        EXPECT_LE(took, 1550u);
        EXPECT_TRUE(level.State().flags & level12::LF_SEARCH_RUNS);
    }
    // At once when a unit of the hut list stands in the hut region, the player nowhere near.
    {
        Level12 level;
        ASSERT_TRUE(level.Start());
        level.Regions({9});
        // Unit 261 alone is put in region 26, while the player stays in region 9. The search must
        // therefore start without Tallowin's first line, which the checks below confirm by its
        // absence.
        level.World().unitInRegion = {{261, 26}};
        level.Frame();
        EXPECT_TRUE(level.InOrder({"UnitInRegion(unit 261, region 26) -> 1", "HLOActivate(object 257)"})) << level.Dump();
        EXPECT_TRUE(level.Never("UnitSayDefault(unit 256, sound 849*"));
        EXPECT_EQ(level.Count("HLOActivate(object 257)"), 1);
        level.Frame(5);
        EXPECT_EQ(level.Count("HLOActivate(object 257)"), 1);  // once
    }
}

// The units the hut check looked at in region 26 since the log was cleared.
std::vector<std::string> HutChecks(const Level12& level) {
    std::vector<std::string> checks;
    for (const std::string& line : level.Lines()) {
        // The closing bracket in "region 26)" keeps a region such as 260 from matching.
        if (CLevelHarness::Matches("UnitInRegion(unit *", line) && line.find("region 26)") != std::string::npos) {
            // Cuts the line at its first comma, so "UnitInRegion(unit 261, region 26) -> 1"
            // becomes "UnitInRegion(unit 261". The comparison then depends on the unit alone and
            // not on the answer.
            checks.push_back(line.substr(0, line.find(',')));
        }
    }
    return checks;
}

TEST(Level12Test, HutCheckVisitsOneLivingUnitAFrameAndAtMostSix) {
    // Living units 257 and 262 (261 active but dead): one each frame, in list order.
    const auto fromTheTop = [](LevelState& s) {
        s.flags |= level12::LF_SEARCH_TRIGGERED;
        // The check moves on before it looks, so -1 makes the next frame begin at entry 0 of the
        // list.
        s.hutIndex = -1;
    };
    {
    Level12 level;
    level.StartWith(fromTheTop);
    level.World().active = {257, 261, 262};
    level.World().dead = {261};
    const std::vector<std::string> expected[] = {{"UnitInRegion(unit 257"}, {"UnitInRegion(unit 262"}, {"UnitInRegion(unit 257"}};
    // Unit 257 is entry 0 and unit 262 is entry 6. From 0 the second frame passes over entries 1
    // to 5, the dead 261 among them, and reaches 6 as its sixth look, just within the limit. The
    // third frame wraps round to 0.
    const int32_t indices[] = {0, 6, 0};
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared on every pass, so HutChecks returns the units of this frame only.
        level.ClearLog();
        level.Frame();
        EXPECT_EQ(HutChecks(level), expected[frame]) << frame << "\n" << level.Dump();
        EXPECT_EQ(level.State().hutIndex, indices[frame]);
    }
    }
    // Only 262, the last of the list, alive: from the start of the list six units are looked at
    // and none is found; the next frame finds it.
    Level12 lone;
    lone.StartWith(fromTheTop);
    lone.World().active = {262};
    lone.Frame();
    EXPECT_TRUE(HutChecks(lone).empty()) << lone.Dump();
    EXPECT_EQ(lone.Count("HLOIsActive(*"), 6);
    // The index stays on the last entry looked at even though nobody was found. Entries 0 to 5
    // were used up here, so the next frame goes on at 6 and finds unit 262, instead of starting
    // again from the top and missing it each time.
    EXPECT_EQ(lone.State().hutIndex, 5);
    lone.ClearLog();
    lone.Frame();
    EXPECT_EQ(HutChecks(lone), std::vector<std::string>{"UnitInRegion(unit 262"});
}

// The hut check sees one unit a frame, so an occupied hut would seem empty whenever another unit
// has its turn. The window bridges those frames: a full round of seven living units also takes
// seven frames.
TEST(Level12Test, HutStaysOccupiedSevenFramesAfterTheUnitLeft) {
    Level12 level;
    level.StartWith([](LevelState& s) {
        s.flags |= level12::LF_SEARCH_TRIGGERED;
        s.hutIndex = -1;
    });
    level.World().active = {261, 262};
    level.World().unitInRegion = {{261, 26}};
    level.Frame();
    ASSERT_EQ(level.State().hutOccupied, 1);
    ASSERT_EQ(level.State().hutOccupiedFrames, 7);
    level.World().unitInRegion.clear();
    // The check keeps visiting units meanwhile (262, then 261 again, now outside).
    for (int frame = 1; frame <= 6; ++frame) {
        level.Frame();
        // The frame that saw unit 261 set the window to 7. Six more frames leave the hut occupied,
        // and the seventh, after the loop, clears it.
        EXPECT_EQ(level.State().hutOccupied, 1) << frame;
    }
    level.Frame();
    EXPECT_EQ(level.State().hutOccupied, 0);
}

TEST(Level12Test, DiscoveryCases) {
    using namespace level12;
    // The three outcomes are separate because they don't always go together. With the cutters
    // taken and the player outside the hut, the discovery is recorded but no cut-scene is asked
    // for and the mission goes on. With the watch at its posts nothing is recorded at all.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(Level12&)> world;
        bool recorded;   // LF_DISCOVERED set
        bool movie;      // the discovery cut-scene requested
        bool failsAtOnce;
    };
    const auto none = [](LevelState&) {};
    const auto nothing = [](Level12&) {};
    const Case cases[] = {
        {"watch away from its posts", none, nothing, true, true, false},
        {"watch at its posts",
         none,
         [](Level12& l) {
             l.World().nearWaypoint = {{416, 247}, {414, 249}, {422, 251}};
             l.Event(EvBigObjectReleased::code, {416});
         },
         false, false, false},
        {"unit out of action", none, [](Level12& l) { l.Answer("UnitIsOutOfAction", 1); }, false, false, false},
        {"cutters taken, player outside the hut", [](LevelState& s) { s.flags |= LF_CUTTERS_PICKED; }, nothing, true,
         false, false},
        {"cutters taken, player in the hut", [](LevelState& s) { s.flags |= LF_CUTTERS_PICKED; },
         [](Level12& l) { l.Regions({9, 26}); }, true, true, false},
        {"cut-scene refused", none, [](Level12& l) { l.World().movies.clear(); }, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level12 level;
        level.StartWith([&c](LevelState& s) {
            s.flags |= LF_SEARCH_TRIGGERED;
            c.state(s);
        });
        // The common scene for all cases: unit 261 stands in regions 26 and 53 while the search is
        // on. Left as it is, this leads to the discovery, and each case then changes one
        // circumstance.
        level.Regions({9});
        level.World().active = {261};
        level.World().unitInRegion = {{261, 26}, {261, 53}};
        // Comes after the common scene so that a case can override it, as the one with the player
        // in the hut does by replacing the regions with {9, 26}.
        c.world(level);
        level.Frame(3);
        EXPECT_EQ((level.State().flags & LF_DISCOVERED) != 0, c.recorded) << level.Dump();
        EXPECT_EQ(level.Count("TriggerEMovie(movie \"Level12_ManufactureDiscovered\", 6)*"), c.movie ? 1 : 0);
        // When the cut-scene is refused no end of it will ever arrive, so the level has to fail
        // the mission in the same run of frames. Otherwise the failure waits for MovieEnded.
        if (c.failsAtOnce) {
            EXPECT_TRUE(level.InOrder({"TriggerEMovie(*", "SoundPlayMusic(bank Level12Music.sbk, sound 25, 1)*",
                                       "MissionEnd(1, 1)", "HudShowMessage(text 3024648690)"}))
                << level.Dump();
        } else if (c.movie) {
            // The status is 0 while the cut-scene is running, and the mission must not have ended
            // yet. The failure music and MissionEnd follow only when the end of the cut-scene is
            // reported.
            EXPECT_EQ(level.State().sg_gameOrMovieStatus, 0);
            EXPECT_TRUE(level.Never("MissionEnd*"));
            level.MovieEnded(kDiscoveryMovie);
            EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level12Music.sbk, sound 24, 1)*",
                                       "SoundPlayMusic(bank Level12Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)",
                                       "HudShowMessage(text 3024648690)"}))
                << level.Dump();
        } else {
            EXPECT_TRUE(level.Never("MissionEnd*"));
        }
        level.Frame(5);
        EXPECT_LE(level.Count("MissionEnd*"), 1);
        if (c.recorded) {
            // A surrender after the discovery is no ending of its own.
            const int ends = level.Count("MissionEnd*");
            // The ending is taken back in the world, so that an unchanged count comes from the
            // recorded discovery and not from a mission that already counts as ended. Without the
            // discovery a surrender does end the mission, as EndingsTable shows.
            level.World().endState = 0;
            level.Event(EvUnitSurrendered::code, {kPlayer});
            EXPECT_EQ(level.Count("MissionEnd*"), ends);
        }
    }
}

// Region 39 belongs to unit 240 and region 38 to unit 241. Whichever zone is entered first decides
// who fires, and the later zone changes neither the shooter nor the time.
TEST(Level12Test, KillZoneTimerIsNeitherCancelledByLeavingNorRestartedByASecondZone) {
    Level12 level;
    ASSERT_TRUE(level.Start());
    level.Regions({9});
    level.Frame(2);
    level.ClearLog();
    level.Regions({9, 39});
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitAttackFor(unit 240, unit 255, 16)", "UnitSetScriptValueA(unit 240, 1)",
                               "SetAlarmLevel(1, 1)"}))
        << level.Dump();
    // Taken after the entering frame, so it is the game time of the frame that started the timer.
    const uint32_t entered = level.World().gameTime;
    level.Regions({9});
    level.RunFor(500);
    // This happens 500 ms into the timer. If the second zone started it afresh, the shot would
    // come at about 2450 ms and break the upper bound of 2000 ms below.
    level.Regions({9, 38});  // the second tower's zone while the first timer runs
    level.RunFor(500);
    level.Regions({9});
    EXPECT_TRUE(level.Never("UnitAttackFor(unit 241*"));
    level.TimeUntil("MissionEnd*", 100);
    // The timer starts in the entering frame's checks and loses that frame's step in its first pass.
    const uint32_t fired = level.World().gameTime - entered;
    EXPECT_GE(fired, 1950u);
    EXPECT_LE(fired, 2000u);
    EXPECT_TRUE(level.InOrder({"UnitSay(unit 240, sound 0, bank MG42.sbk, 5000, null)", "UnitKill(object 255)*",
                               "SoundPlayMusic(bank Level12Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)"}))
        << level.Dump();
    level.Frame(10);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
}

// Follows one cut through its stages for each order of distances: the offer, the first use, a use
// that comes too early, and the use that finishes it.
TEST(Level12Test, FenceIsCutAtTheNearestPointTiesGoingToTheLater) {
    struct Case {
        float d133, d134, d135;
        int32_t waypoint;
        int32_t whole;
        int32_t cut;
    };
    // Each waypoint has its own pair of objects, one for the whole fence and one for the cut
    // fence: 407 and 401 at 133, 406 and 404 at 134, 408 and 405 at 135. In a tie the later
    // waypoint wins, so 100, 100, 300 gives 134 and three equal distances give 135.
    const Case cases[] = {
        {100, 200, 300, 133, 407, 401}, {200, 100, 300, 134, 406, 404}, {300, 200, 100, 135, 408, 405},
        {100, 100, 300, 134, 406, 404}, {100, 300, 100, 135, 408, 405}, {300, 100, 100, 135, 408, 405},
        {100, 100, 100, 135, 408, 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d133) + " " + std::to_string(c.d134) + " " + std::to_string(c.d135));
        Level12 level;
        level.StartWith([](LevelState& s) { s.flags |= level12::LF_SEARCH_OVER | level12::LF_CUTTERS_PICKED; });
        level.Regions({9, 34});
        level.World().holding = {{kPlayer, 260}};
        level.World().waypointDistances = {{{kPlayer, 133}, c.d133}, {{kPlayer, 134}, c.d134}, {{kPlayer, 135}, c.d135}};
        ASSERT_EQ(level.ContextQuery(), 35);
        level.UseContext(35);
        EXPECT_EQ(level.Count("GruntStepToWaypoint(unit 255, waypoint " + std::to_string(c.waypoint) + ")"), 1)
            << level.Dump();
        // The state stores the point as 1 to 3 for waypoints 133 to 135, so 134 is stored as 2.
        // The value 0 means no point is chosen, and the field returns to it once the cut is done.
        EXPECT_EQ(level.State().fencePoint, c.waypoint - 132);
        level.UseContext(35);  // held, not done yet
        // The bracket in the pattern matters: without it SoundPlayMusic would match too.
        EXPECT_TRUE(level.Never("SoundPlay(*"));
        level.World().timedAction[0] = 1;
        level.UseContext(35);
        EXPECT_TRUE(level.InOrder({"HLODeactivate(object " + std::to_string(c.whole) + ")",
                                   "HLOActivate(object " + std::to_string(c.cut) + ")"}))
            << level.Dump();
        EXPECT_EQ(level.State().fencePoint, 0);
        EXPECT_TRUE(level.State().flags & level12::LF_FENCE_CUT);
        // The player still stands in region 34 with the cutters in hand, so it is the cut fence
        // alone that withdraws the offer.
        EXPECT_EQ(level.ContextQuery(), 0);  // nothing more to cut
    }
    // A cancelled cut starts over.
    Level12 level;
    level.StartWith([](LevelState& s) { s.flags |= level12::LF_CUTTERS_PICKED; });
    level.Regions({9, 34});
    level.World().holding = {{kPlayer, 260}};
    level.ContextQuery();
    level.UseContext(35);
    // A cancel has to clear LF_CUTTING, or the next use would be taken as the end of a cut instead
    // of the start of one. It also requests action 113 for the player, once.
    level.Event(EvTimedActionCancelled::code, {kPlayer});
    EXPECT_FALSE(level.State().flags & level12::LF_CUTTING);
    EXPECT_EQ(level.Count("UnitRequestAction(unit 255, 113)*"), 1);
}

TEST(Level12Test, EndingsTable) {
    struct Case {
        const char* name;
        std::function<void(Level12&)> cause;
        const char* end;
    };
    // MissionEnd(1, 1) is the failure and MissionEnd(2, 0) the success. Some causes are events and
    // others are only a region the player stands in, which the level notices in a later frame.
    const Case cases[] = {
        {"player killed", [](Level12& l) { l.Event(EvUnitKilled::code, {kPlayer, 240}); }, "MissionEnd(1, 1)"},
        {"Tallowin killed", [](Level12& l) { l.Event(EvUnitKilled::code, {kTallowin, -1}); }, "MissionEnd(1, 1)"},
        {"unit 481 killed", [](Level12& l) { l.Event(EvUnitKilled::code, {481, -1}); }, "MissionEnd(1, 1)"},
        {"surrender", [](Level12& l) { l.Event(EvUnitSurrendered::code, {kPlayer}); }, "MissionEnd(1, 1)"},
        {"completed at once", [](Level12& l) { l.EventNull(EvCompleteLevel::code); }, "MissionEnd(2, 0)"},
        {"exit 57", [](Level12& l) { l.Regions({57}); }, "MissionEnd(2, 0)"},
        {"exit 58", [](Level12& l) { l.Regions({58}); }, "MissionEnd(2, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level12 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        c.cause(level);
        // The exits are found by the level's own checks, not by an event, so frames have to pass
        // before the ending can be counted.
        level.Frame(3);
        // A second death after the end changes nothing.
        level.Event(EvUnitKilled::code, {kPlayer, -1});
        EXPECT_EQ(level.Count(c.end), 1) << level.Dump();
        // Together with the count above, this shows that the one ending logged is the expected one
        // and that no other kind came with it.
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
    // Another unit's death or surrender is no ending.
    Level12 level;
    ASSERT_TRUE(level.Start());
    // The first word is the unit that died and the second the one that killed it. Here the player
    // is the second, so the player's id in the event is not enough to end the mission.
    level.Event(EvUnitKilled::code, {240, kPlayer});
    level.Event(EvUnitSurrendered::code, {261});
    EXPECT_TRUE(level.Never("MissionEnd*"));
}

TEST(Level12Test, QueryAnswerTable) {
    using namespace level12;
    // The words are what the event carries when it is sent, and answerWord is the position where
    // the level writes its reply. That position may lie beyond the words given: the case for 44
    // sends two words and reads word 2.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(Level12&)> world;
        int code;
        std::vector<int> words;
        int answerWord;
        int answer;
    };
    const auto none = [](LevelState&) {};
    const auto nothing = [](Level12&) {};
    // Region 26 in addition to 9 makes the player's place an allowed one, which turns the answer
    // to 37 from 10 to 0 and the answer to 65 from 0 to 1.
    const auto legal = [](Level12& l) { l.Regions({9, 26}); };
    // Many cases come in pairs that differ in one circumstance, so that the answer can be traced
    // to it. For 45, the watch at distance 50 from its post gives 0 and at 90 gives 1. For 42,
    // unit 442 in view gives 17, but 0 while a line is being spoken.
    const Case cases[] = {
        {"37 outside the allowed area", none, nothing, 37, {kPlayer, 261, 0, 0}, 2, 10},
        {"37 inside it", none, legal, 37, {kPlayer, 261, 0, 0}, 2, 0},
        {"37 inside it pushing", [](LevelState& s) { s.pushing = 1; }, legal, 37, {kPlayer, 261, 0, 0}, 2, 8},
        {"37 another unit", none, nothing, 37, {261, 262, 0, 0}, 2, 0},
        {"38 after the early search end", [](LevelState& s) { s.flags2 |= LF2_SEARCH_ENDED_EARLY; }, nothing, 38,
         {kPlayer, 261, 0, 0}, 2, 12},
        {"38 before it", none, nothing, 38, {kPlayer, 261, 0, 0}, 2, 0},
        {"44 any drop", none, nothing, 44, {kPlayer, 77}, 2, 1},
        {"45 cutters with the watch at post 247", none,
         [](Level12& l) { l.World().waypointDistances = {{{416, 247}, 50.0f}}; }, 45, {kPlayer, 260}, 2, 0},
        {"45 cutters with the watch away", none,
         [](Level12& l) { l.World().waypointDistances = {{{416, 247}, 90.0f}}; }, 45, {kPlayer, 260}, 2, 1},
        {"45 while pushing", [](LevelState& s) { s.pushing = 1; }, nothing, 45, {kPlayer, 77}, 2, 0},
        {"59 anyone", none, nothing, 59, {261, 124}, 2, 1},
        {"61 the hiding region", none,
         [](Level12& l) {
             l.Regions({9, 17});
             l.World().detectionMonitor = 1;
             // Mode 0 is what counts as keeping still. The answer is then the number of the hiding
             // region itself, 17.
             l.World().movementMode[kPlayer] = 0;
         },
         61, {261}, 1, 17},
        {"61 hidden but moving", none,
         [](Level12& l) {
             // The movement mode is left at the harness's default, which counts as moving, so the
             // same region gives -1.
             l.Regions({9, 17});
             l.World().detectionMonitor = 1;
         },
         61, {261}, 1, -1},
        {"65 legal area", none, legal, 65, {kPlayer}, 1, 1},
        {"65 outside", none, nothing, 65, {kPlayer}, 1, 0},
        {"42 another unit", none, nothing, 42, {261}, 1, 0},
        {"42 the leap in region 50", none, [](Level12& l) { l.Regions({9, 50}); }, 42, {kPlayer}, 1, 31},
        {"42 unit 442 in view", none, [](Level12& l) { l.World().inViewCone = {{kPlayer, 442}}; }, 42, {kPlayer}, 1, 17},
        {"42 Tallowin with nothing to say", none, [](Level12& l) { l.World().inViewCone = {{kTallowin, kPlayer}}; },
         42, {kPlayer}, 1, 0},
        {"42 Tallowin offering the cutters' talk",
         [](LevelState& s) { s.flags |= LF_SEARCH_OVER | LF_CUTTERS_AVAILABLE; },
         [](Level12& l) { l.World().inViewCone = {{kTallowin, kPlayer}}; }, 42, {kPlayer}, 1, 17},
        {"42 nobody while a line runs", [](LevelState& s) { s.speakerUnit = 481; s.speakerLine = 808; },
         [](Level12& l) { l.World().inViewCone = {{kPlayer, 442}}; }, 42, {kPlayer}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level12 level;
        level.StartWith(c.state);
        c.world(level);
        // A frame runs between changing the world and asking, so that the level's checks have seen
        // the new world before the query arrives.
        level.Frame();
        const std::vector<int> block = level.Event(c.code, c.words);
        // The result must be 1 in every case, including those answered with 0 or -1, so a refusal
        // is still a reply given by the level.
        EXPECT_EQ(level.result, 1);
        EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer) << level.Dump();
    }
    // Spotted after the cut: the fence alarm, once.
    Level12 level;
    level.StartWith([](LevelState& s) { s.flags |= LF_FENCE_CUT; });
    // A sighting with -1 in the second word names no unit and must not raise the alarm. Unit 261
    // then raises it, and unit 262 finds LF_FENCE_ALARM already set.
    level.Event(EvSighting::code, {kPlayer, -1, 0, 0});
    EXPECT_TRUE(level.Never("AllUnitsSetAlertness(3)"));
    level.Event(EvSighting::code, {kPlayer, 261, 0, 0});
    level.Event(EvSighting::code, {kPlayer, 262, 0, 0});
    EXPECT_EQ(level.Count("AllUnitsSetAlertness(3)"), 1);
    EXPECT_TRUE(level.State().flags & LF_FENCE_ALARM);
}

TEST(Level12Test, PatrolAtTheCutTalksThenRaisesTheAlarmAndTalksAgainAfterALoad) {
    using namespace level12;
    Level12 level;
    level.StartWith([](LevelState& s) { s.flags |= LF_FENCE_CUT | LF_CUTTERS_PICKED | LF_BEEN_OUTSIDE; });
    level.Regions({59});
    // The player and unit 268 are both in region 59 with the fence already cut, which is what
    // starts the patrol's talk at the cut fence, object 404.
    level.World().unitInRegion = {{268, 59}};
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitStopSpeech(unit 268)", "UnitLookAt(unit 268, unit 404)", "SpeechQueueCreate() -> 0",
                               "SpeechQueueAddUnitLine(0, unit 268, sound 816, bank Level12Speech.sbk, 600, 0, 0)",
                               "SpeechQueueAddUnitLine(0, unit 268, sound 817, bank Level12Speech.sbk, 600, 0, 0)",
                               "SpeechQueueAddUnitLine(0, unit 268, sound 819, bank Level12Speech.sbk, 600, 0, 0)",
                               "SpeechQueuePlay(0)"}))
        << level.Dump();
    EXPECT_EQ(level.State().patrolUnit, 268);
    EXPECT_TRUE(level.Never("AllUnitsSetAlertness*"));
    level.Frame(5);
    EXPECT_EQ(level.Count("SpeechQueuePlay(*"), 1);  // once
    // Saved while the patrol talks: the load plays his lines again, without turning him again.
    const HarnessSave save = level.Save();
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_TRUE(level.InOrder({"event 77", "UnitStopSpeech(unit 268)", "SpeechQueueCreate()*", "SpeechQueuePlay(*"}));
    EXPECT_TRUE(level.Never("UnitLookAt*"));
    level.ClearLog();
    // The alarm hangs on the end of the speech queue. Ending it sends event 50, and that event
    // starts the attack and raises the alertness, so the restored talk must lead to the same alarm
    // as the first one.
    level.Game().EndSpeechQueue(0);
    EXPECT_TRUE(level.InOrder({"event 50 (0, 0)", "HLODeactivate(object 442)", "UnitAttack(unit 265, unit 255)",
                               "HLOActivate(object 240)", "UnitAttackFor(unit 240, unit 255, 16)",
                               "UnitSayDefault(unit 240, sound 816, bank Level12Speech.sbk, 3000)",
                               "DetectionMonitorEnable(1)", "AllUnitsSetAlertness(3)"}))
        << level.Dump();
    // Resetting the unit to -1 is what makes a second end of the queue harmless: the call below
    // finds no talking patrol and raises no second alarm.
    EXPECT_EQ(level.State().patrolUnit, -1);
    EXPECT_EQ(level.State().patrolTalking, 0);
    level.Game().EndSpeechQueue(0);
    EXPECT_EQ(level.Count("AllUnitsSetAlertness(3)"), 1);
}

// The truck stops in one of two ways, and both must unload the soldiers in the same order. How it
// stopped only decides what they do once they are out.
TEST(Level12Test, TruckBringsItsSoldiersOneByOne) {
    using namespace level12;
    for (const bool seen : {false, true}) {
        SCOPED_TRACE(seen ? "the driver saw the player" : "unseen");
        Level12 level;
        // The empty edit leaves the state as it is and is used for its side effect: a level past
        // its first frame with a clear log.
        level.StartWith([](LevelState&) {});
        level.Regions({40});
        level.Frame();
        EXPECT_TRUE(level.InOrder({"HLOActivate(object 462)", "VehicleSetDriving(vehicle 462, 1)*",
                                   "VehicleSetThrottle(vehicle 462, 35)"}))
            << level.Dump();
        level.Regions({});
        level.RunFor(3000);
        EXPECT_EQ(level.Count("UnitSetWaypoint(unit 462, waypoint 186)"), 1) << level.Dump();
        level.Event(EvWaypointReached::code, {462, 196});
        EXPECT_EQ(level.Count("VehicleSetThrottle(vehicle 462, 25)"), 1);
        if (seen) {
            // The driver's sighting takes the place of waypoint 202. Either of them sets
            // LF2_TRUCK_STOPPED, so the truck can stand before it has reached its last point.
            level.Event(EvPlayerFirstSeen::code, {276});
            EXPECT_TRUE(level.InOrder({"UnitStartDistracted(unit 276, 200)", "VehicleSetValue(vehicle 462, 0)",
                                       "DetectionMonitorEnable(1)",
                                       "UnitSayDefault(unit 276, sound 816, bank Level12Speech.sbk, 600)"}));
        } else {
            level.Event(EvWaypointReached::code, {462, 202});
        }
        EXPECT_TRUE(level.State().flags2 & LF2_TRUCK_STOPPED);
        level.ClearLog();
        // The soldiers leave with time between them, so the order is checked over 10 s. Unit 276,
        // the driver, is also given leave to move once out.
        level.RunFor(10000);
        EXPECT_TRUE(level.InOrder({"GruntExitVehicle(unit 274)", "GruntExitVehicle(unit 276)", "UnitSetCanMove(unit 276, 1)",
                                   "GruntExitVehicle(unit 272)", "GruntExitVehicle(unit 471)", "GruntExitVehicle(unit 273)"}))
            << level.Dump();
        level.ClearLog();
        // The exits above were only requests. The level gives a soldier his orders when the event
        // says that he has left vehicle 462, so the test sends these events itself.
        level.Event(EvVehicleLeft::code, {273, 462});
        level.Event(EvVehicleLeft::code, {276, 462});
        if (seen) {
            EXPECT_TRUE(level.InOrder({"UnitSetDistractedMode3(unit 273)", "UnitTarget(unit 273, unit 255)*",
                                       "UnitAttackFor(unit 276, unit 255, 21)"}))
                << level.Dump();
        } else {
            EXPECT_TRUE(level.InOrder({"UnitSetWaypoint(unit 273, waypoint 210)", "UnitSetAIState(unit 273, 0)"}));
            EXPECT_TRUE(level.Never("UnitAttackFor*"));
        }
        // A second sighting by the driver once the truck stands changes nothing.
        level.ClearLog();
        // In the unseen run this is the first sighting by unit 276, and it too must leave the
        // truck alone, because the truck has already stopped at waypoint 202.
        level.Event(EvPlayerFirstSeen::code, {276});
        EXPECT_TRUE(level.Never("VehicleSetValue*"));
    }
}

TEST(Level12Test, CutScenePauseIsChargedToTheTimersWhole) {
    // Timer 2 (7 s) runs; a 10 s cut-scene stops the checks; the first update after it charges
    // the whole pause and the timer runs out then.
    Level12 level;
    level.StartWith([](LevelState& s) {
        s.timerRunning[2] = 1;
        s.timerRemaining[2] = 7.0f;
        s.timerRunning[7] = 1;
        s.timerRemaining[7] = 0.0f;  // started with 0.0: out on the next update
        // These two fields put the level in the middle of a cut-scene, which holds back its checks
        // until MovieEnded is called.
        s.sg_gameOrMovieStatus = 0;
        s.cutScene = 1;
    });
    level.Frame();
    // Timer 7 has nothing left and would run out at once, so its silence shows that the timers
    // stand still during the cut-scene.
    EXPECT_TRUE(level.Never("UnitRequestAction(unit 256, 135)*"));
    EXPECT_TRUE(level.Never("UnitTimeInState*"));
    // Ten frames of one second make the pause. With the 50 ms frame before them and the one after,
    // this gives the 10.1 s expected below, which is more than the 7 s left on timer 2.
    level.stepMilliseconds = 1000;
    level.Frame(10);
    level.stepMilliseconds = 50;
    // Another cut-scene's name: its end lets the checks go on but must not bring the failure that
    // follows the discovery.
    level.MovieEnded("Level12_Other");
    EXPECT_TRUE(level.Never("MissionEnd*"));
    level.Frame();
    // Both in the one pass, in index order.
    EXPECT_TRUE(level.InOrder({"TimeSince(ptr) -> 10.1", "UnitRequestAction(unit 256, 135)*", "UnitTimeInState(unit 258)*"}))
        << level.Dump();
}

TEST(Level12Test, SaveAndLoadAtAMidpointGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // The level is saved before the step with this index: before "the ferret" for 4 and before
    // "fence cut" for 7. That step and all later ones are run after the load.
    for (const size_t point : {size_t(4), size_t(7)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level12>(steps, point);

        Level12 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        const LevelState before = resumed.State();
        resumed.ClearLog();
        ASSERT_TRUE(resumed.Restore(save));
        // A save of the restored level holds the same block, and a second round keeps it.
        const HarnessSave again = resumed.Save();
        EXPECT_EQ(again.block, save.block);
        ASSERT_TRUE(resumed.Restore(again));
        // The log was cleared before the two restores and each adds the eight objectives again,
        // which makes 16 calls. The world still holds 8, so a repeated load doesn't double the
        // list.
        EXPECT_EQ(resumed.Count("MissionAddObjective(*"), 16);
        EXPECT_EQ(resumed.World().objectives.size(), 8u);
        EXPECT_EQ(resumed.State().flags, before.flags);
        // Removes the lines of the restores, which the straight run doesn't have. What remains
        // must match its log line for line.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

TEST(Level12Test, BlocksWithAnIndexOutsideItsTableAreRefused) {
    HarnessSave save;
    {
        Level12 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        save = level.Save();
    }
    struct Case {
        size_t offset;
        int32_t value;
        bool loads;
    };
    // The allowed ranges are -1 to 6 for hutIndex, where -1 stands before the first entry, 0 to 3
    // for fencePoint, and up to 8 for objectiveStage. The values on both sides of a limit are
    // tried. A field that is never used as an index may hold anything, as campZone shows.
    const Case cases[] = {
        {offsetof(LevelState, hutIndex), 99, false},      {offsetof(LevelState, hutIndex), 7, false},
        {offsetof(LevelState, hutIndex), -2, false},      {offsetof(LevelState, hutIndex), -1, true},
        {offsetof(LevelState, hutIndex), 6, true},        {offsetof(LevelState, fencePoint), 4, false},
        {offsetof(LevelState, fencePoint), -1, false},    {offsetof(LevelState, fencePoint), 3, true},
        {offsetof(LevelState, objectiveStage), 9, false}, {offsetof(LevelState, objectiveStage), 8, true},
        {offsetof(LevelState, campZone), 77, true},  // only compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " = " + std::to_string(c.value));
        HarnessSave changed = save;
        std::memcpy(changed.block.data() + c.offset, &c.value, sizeof c.value);
        // Not started first: the block is loaded into a fresh instance, as when a saved game is
        // opened.
        Level12 restored;
        EXPECT_EQ(restored.Restore(changed), c.loads);
        // Runs the level on the accepted limits, so that a value let through is also used. From
        // hutIndex 6, for example, the check has to wrap round to 0.
        if (c.loads) restored.Frame(5);
    }
}

TEST(Level12Test, RandomBlocksAndEventsNeverCrash) {
    // The seed is fixed, so every run sees the same blocks and events and a failure can be
    // repeated.
    std::mt19937 random(12);
    int refused = 0;
    for (int round = 0; round < 40; ++round) {
        // The plain harness: the ids here are random, not the level's.
        CLevelHarness level("Level12", CLevelHarness::LevelFolder());
        level.World().movies.insert(kDiscoveryMovie);
        ASSERT_TRUE(level.Start());
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        if (round % 2) {
            // Half the rounds keep the indices in range, so that the events run on the odd block.
            const int32_t hut = static_cast<int32_t>(random() % 8) - 1;
            const int32_t fence = static_cast<int32_t>(random() % 4);
            const int32_t stage = static_cast<int32_t>(random() % 9);
            std::memcpy(bytes.data() + offsetof(LevelState, hutIndex), &hut, 4);
            std::memcpy(bytes.data() + offsetof(LevelState, fencePoint), &fence, 4);
            std::memcpy(bytes.data() + offsetof(LevelState, objectiveStage), &stage, 4);
        }
        // Returns the position after the bytes it has read, or null when it refuses the block. A
        // refused round sends no events.
        const char* end = level.LoadBlock(bytes.data());
        if (!end) {
            ++refused;
            continue;
        }
        EXPECT_EQ(end, bytes.data() + 416);
        for (int code = 0; code < kLevelEventCount; ++code) {
            // These four events are sent without a block, and the end of a cut-scene needs a name,
            // so they are kept apart from the events that take random words.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded(kDiscoveryMovie);
            } else {
                // The words in the braces are evaluated from left to right, so the random numbers
                // fall to the same words on every run. The second and fourth use the full range
                // and can be negative.
                level.Event(code, {static_cast<int>(random() % 500), static_cast<int>(random()),
                                   static_cast<int>(random() % 40), static_cast<int>(random())});
            }
            if (code % 10 == 0) level.Frame();
        }
        // Gives timers that the random block or the events left running time to go off on the odd
        // state.
        level.RunFor(5000);
    }
    // Both bounds are needed: with no block refused the range checks would go untested, and with
    // all 40 refused no event would ever have been sent.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 40);
}

}  // namespace level12_test
