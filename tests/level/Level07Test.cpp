// Level07 in the harness: the walkthrough to success, the tunnel's states and the ladder, the
// forger's and the adviser's lines, the forger's objective, the distraction and its end by a
// noise, no talk while pushing, the failures, and save and load along the walkthrough.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level07 {
#include "levels/Level07/Level07State.h"
}

// A namespace of its own: the level tests are compiled together.
namespace level07test {

using level07::LevelState;

// Puts Level07 in the harness: the constructor sets up the world the level expects at its start,
// the helpers turn a player's acts into single events, and the destructor runs the needs check.
// The player is unit 151, the cover object 198 and the tunnel entrance waypoint 24. Tests change
// World() first and then send an event or run a frame, because the level learns of a change only
// through those.
class Level07 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // Runs when the test's level goes out of scope, so a test gets the needs check without asking
    // for it. The object is still whole here, as a derived destructor runs before its base's.
    ~Level07() { if (checkNeeds) ExpectNeedsListed(*this); }
    Level07() : CLevelHarness("Level07", LevelFolder()) {
        World().movies = {"Level07_TunnelCollapse", "Level07_End_New"};
        // The singer sits in his hut; the cover lies on the entrance.
        World().unitInRegion = {{145, 12}};
        // The key is {object, waypoint}, the pair the level asks for with UnitDistanceToWaypoint.
        // Distance 0 counts as covered, so a fresh level starts with the tunnel shut.
        World().waypointDistances[{198, 24}] = 0.0f;
        // The walkthrough sets this mode to 0 just before the query in region 18 that answers 19.
        World().movementMode[151] = 2;
    }
    // Sends only the unit and reads the answer out of the block Event returns. In these tests 0
    // means nothing is offered, 17 is a talk and 19 the end of the level.
    int ContextQuery() { return Event(EvContextActionQuery::code, {151})[EvContextActionQuery::answer]; }
    void Use(int kind) { Event(EvContextActionUsed::code, {151, kind}); }
    // Asks, talks to whoever sees the player, and lets the line end.
    void TalkTo(int32_t unit) {
        // The pair is {seer, seen}. Assigning the whole set drops any earlier seer, so the level
        // can pick only this unit to talk to.
        World().inViewCone = {{unit, 151}};
        EXPECT_EQ(ContextQuery(), 17) << unit;
        Use(17);
        // The line started by Use is still being spoken on return. The caller ends it with
        // Game().EndSpeech, and it is that end which moves a conversation on.
        World().inViewCone.clear();
    }
    void PickUp(int32_t item) { Event(EvItemPickedUp::code, {151, item}); }
    // Changes the world only. The level works out its tunnel state when EvBigObjectReleased
    // arrives, so set the distance before sending that event.
    void CoverAt(float distance) { World().waypointDistances[{198, 24}] = distance; }
    // Returns a copy, so writing to it does not reach the level; use StartWith to change the
    // block.
    LevelState State() { return Block<LevelState>(); }
    // Edits the block by way of a save and a load. The load runs the set-up again and recomputes
    // some values, so an edit to tunnelState is overwritten from the cover's distance. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void StartWith(const std::function<void(LevelState&)>& edit) {
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The saved block is raw bytes, so it is copied into a real LevelState and back rather
        // than cast, which avoids alignment and aliasing trouble.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Drops the lines of the start and the load, so counts in the test begin after the edit.
        ClearLog();
    }
};

using Step = std::function<void(Level07&)>;
// A step keeps no state of its own and gets its level as an argument, so one list can drive
// several levels.
struct WalkStep {
    const char* name;
    Step run;
};

// The steps build on the world and progress left by those before them, so they work only in this
// order. The save test picks its points by index into this list; a step added in the middle shifts
// them.
std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](Level07& l) { l.Frame(3); }},
        {"items 112 and 20", [](Level07& l) {
             // Items 112 and 20 come before item 5, one of the orders in which the forger's
             // objective is shown.
             l.PickUp(112);
             l.PickUp(20);
             l.Frame();
         }},
        {"item 5 from 148", [](Level07& l) {
             // The talk with 148 takes place with the player in region 22. Item 5 comes out of
             // this talk, so there is no PickUp for it.
             l.World().unitInRegion.insert({151, 22});
             l.TalkTo(148);
             l.Game().EndSpeech(148);
             l.World().unitInRegion.erase({151, 22});
             l.Frame();
         }},
        {"the forger takes 5 and 20", [](Level07& l) {
             // One talk runs through four lines: 849, 800, 850 and 821. EndSpeech has to name
             // whoever is speaking at that moment, hence 157, 151, 157, 157.
             l.TalkTo(157);
             l.Game().EndSpeech(157);  // 849, the introduction
             l.Game().EndSpeech(151);  // 800: the deferred selector, line 850
             l.Game().EndSpeech(157);  // 850: he asks for item 122 (821)
             l.Game().EndSpeech(157);
             l.Frame();
         }},
        {"item 122", [](Level07& l) {
             // Found between the two talks, this item turns the forger's next line from 822 into
             // 769.
             l.PickUp(122);
             l.Frame();
         }},
        {"the papers", [](Level07& l) {
             l.TalkTo(157);
             l.Game().EndSpeech(157);  // 769
             l.Game().EndSpeech(151);  // 824: line 851 and the papers
             l.Game().EndSpeech(157);
             l.Frame();
         }},
        {"the cover pushed open", [](Level07& l) {
             l.World().playerRegions = {9};
             l.Frame();
             l.Event(EvBigObjectTaken::code, {198});
             l.Frame(5);
             // 140 is past the 136 limit, so the release on the next line makes the tunnel fully
             // open. Set after the release, the distance would not be read by it.
             l.CoverAt(140.0f);
             l.Event(EvBigObjectReleased::code, {198});
             // The player leaves region 9 only after letting go; the next frame is the first one
             // away from it, and that disables pushing the cover again.
             l.World().playerRegions.clear();
             l.Frame();
         }},
        {"the collapse", [](Level07& l) {
             // Being near waypoint 24 sets off the collapse only with the cover let go, which is
             // why the release belongs to the step before.
             l.World().nearWaypoint.insert({151, 24});
             l.Frame();
             l.World().nearWaypoint.clear();
             l.MovieEnded("Level07_TunnelCollapse");
             l.Frame(2);
         }},
        {"item 165 from 159", [](Level07& l) {
             l.TalkTo(159);
             l.Game().EndSpeech(159);
             l.World().holding.insert({151, 165});
             l.Frame();
         }},
        {"the end in region 18", [](Level07& l) {
             // The end is offered with the player in region 18 and mode 0. Using it starts the
             // last cut-scene, and the mission ends after that scene does.
             l.World().movementMode[151] = 0;
             l.World().playerRegions = {18};
             EXPECT_EQ(l.ContextQuery(), 19);
             l.Use(19);
             l.Frame(2);
             l.MovieEnded("Level07_End_New");
             l.Frame(3);
         }},
    };
}

TEST(Level07Test, WalkthroughEndsInSuccessOnce) {
    Level07 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // Only the milestones are listed, in order; other lines may fall between them, such as the
    // player's 824 between 769 and 851.
    EXPECT_TRUE(level.InOrder({
        "MissionAddDistraction(16, \"Distraction #1\nOsric\", waypoint 17, 1) -> 0",
        "UnitSayDefault(unit 148, sound 852, bank Level07Speech.sbk, 600)",
        "UnitSayDefault(unit 157, sound 849, bank Level07Speech.sbk, 600)",
        "UnitSayDefault(unit 151, sound 800, bank Level07Speech.sbk, 600)",
        "UnitSayDefault(unit 157, sound 850, bank Level07Speech.sbk, 600)",
        "UnitSayDefault(unit 157, sound 821, bank Level07Speech.sbk, 600)",
        "MissionSetDistractionActive(0, 1)",
        "UnitSayDefault(unit 157, sound 769, bank Level07Speech.sbk, 600)",
        "UnitSayDefault(unit 157, sound 851, bank Level07Speech.sbk, 600)",
        "PlayerGiveItem(item 156)*",
        "TriggerEMovie(movie \"Level07_TunnelCollapse\", 6) -> 1",
        "LadderSetEnabled(object 194, 1)*",
        "UnitSayDefault(unit 159, sound 817, bank Level07Speech.sbk, 600)",
        "PlayerGiveItem(item 165)*",
        "TriggerEMovie(movie \"Level07_End_New\", 6) -> 1",
        "SoundPlayMusic(bank Level07Music.sbk, sound 23, 1)",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // The last step runs three more frames after the final cut-scene, so an ending that repeated
    // itself would be counted here.
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    EXPECT_EQ(level.World().distractions.size(), 1u);
    EXPECT_EQ(level.World().distractions[0], "Distraction #1\nOsric");
}

TEST(Level07Test, SaveAndLoadAnywhereGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // A point is the number of steps run before the save. Points 3 and 5 come before the papers
    // are handed over in step 5, point 8 after it, so both kinds of load are covered.
    for (const size_t point : {size_t(3), size_t(5), size_t(8)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = StraightRunFrom<Level07>(steps, point);

        Level07 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        ASSERT_TRUE(resumed.Restore(save));
        // With the papers, the load enables the cover for pushing; the rest of the block is the
        // save's.
        const HarnessSave again = resumed.Save();
        LevelState first;
        LevelState second;
        std::memcpy(&first, save.block.data(), sizeof first);
        std::memcpy(&second, again.block.data(), sizeof second);
        const bool papers = (first.progress & level07::PF_PAPERS) != 0;
        // The load sets this flag when the papers are held; without them neither save has it.
        EXPECT_EQ(second.flags2 & level07::F2_COVER_ENABLED, papers ? level07::F2_COVER_ENABLED : 0u);
        // Puts the first save's value of this one bit into the second, so that memcmp can compare
        // the whole block without tripping over the known difference.
        second.flags2 = (second.flags2 & ~level07::F2_COVER_ENABLED) | (first.flags2 & level07::F2_COVER_ENABLED);
        EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
        // Loads the second save, so the rest of the run follows two loads in a row and anything
        // that drifts with each load shows up.
        ASSERT_TRUE(resumed.Restore(again));
        // A load runs the set-up again. Nine objectives and one distraction after two loads show
        // that nothing was added twice.
        EXPECT_EQ(resumed.World().objectives.size(), 9u);
        EXPECT_EQ(resumed.World().distractions.size(), 1u);
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        std::vector<std::string> lines = resumed.Lines();
        if (papers) {
            // ... so the first frame away from region 9 disables it again, where the run that was
            // never interrupted had done so before the save.
            const auto extra = std::find(lines.begin(), lines.end(), "FeatureSetMode(object 198, 0)");
            // Must stop the test here, since erasing at end() is undefined.
            ASSERT_NE(extra, lines.end());
            // Removes the first such line only; any further one has to be matched by the straight
            // run.
            lines.erase(extra);
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

// Releases the cover at distances on both sides of the limits. Up to 10 is covered, from 136 fully
// open, and anything between is open. The ladder needs both the collapse and a fully open tunnel,
// so of the twelve combinations only 136 and 300 with the collapse enable it.
TEST(Level07Test, TunnelStateThresholdsAndTheLadderOnlyAfterTheCollapseFlag) {
    struct Case {
        float distance;
        int32_t state;
    };
    const Case cases[] = {{0.0f, level07::TS_COVERED},   {10.0f, level07::TS_COVERED},
                          {10.5f, level07::TS_OPEN},      {135.9f, level07::TS_OPEN},
                          {136.0f, level07::TS_FULLY_OPEN}, {300.0f, level07::TS_FULLY_OPEN}};
    for (const bool collapsed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.distance) + (collapsed ? " collapsed" : ""));
            Level07 level;
            level.StartWith([collapsed](LevelState& s) {
                if (collapsed) s.progress |= level07::PF_COLLAPSE;
            });
            level.CoverAt(c.distance);
            level.Event(EvBigObjectReleased::code, {198});
            EXPECT_EQ(level.State().tunnelState, c.state);
            const std::vector<std::string> lines = level.Lines();
            // The ladder may be set more than once, so the last call is the one that counts. With
            // no call at all this stays empty and the comparison fails.
            std::string last;
            for (const std::string& line : lines) {
                // rfind with position 0 looks only at the start of the line, so this is a prefix
                // test.
                if (line.rfind("LadderSetEnabled(", 0) == 0) last = line;
            }
            const bool enabled = collapsed && c.state == level07::TS_FULLY_OPEN;
            EXPECT_EQ(last, enabled ? "LadderSetEnabled(object 194, 1) -> 0" : "LadderSetEnabled(object 194, 0) -> 0")
                << level.Dump();
        }
    }
    // A distance the game cannot read changes nothing.
    Level07 level;
    level.StartWith([](LevelState&) {});
    // Moves the state away from its starting value first. If an unreadable distance were taken as
    // 0, the state would fall back to covered and the test would notice.
    level.CoverAt(50.0f);
    level.Event(EvBigObjectReleased::code, {198});
    level.World().waypointDistances.clear();
    level.ClearLog();
    level.Event(EvBigObjectReleased::code, {198});
    EXPECT_EQ(level.State().tunnelState, level07::TS_OPEN);
    EXPECT_TRUE(level.Never("LadderSetEnabled*"));
}

// The lines the forger and the adviser say for the items held and the forger's progress.
TEST(Level07Test, SelectorTablesOfTheForgerAndTheAdviser) {
    using namespace level07;
    struct Case {
        const char* name;
        int32_t unit;
        uint32_t progress;
        int line;
    };
    // The forger's introduction comes first; after it his line depends on items 5 and 20, then on
    // whether he took them, then on item 122. The adviser's line for both items changes from 773
    // to 774 once the forger has been met.
    const Case cases[] = {
        {"forger, introduction", 157, 0, 849},
        {"forger, items missing", 157, PF_FORGER_INTRO | PF_ITEM5, 825},
        {"forger, items 5 and 20", 157, PF_FORGER_INTRO | PF_ITEM5 | PF_ITEM20, 850},
        {"forger, took them, no 122", 157, PF_FORGER_INTRO | PF_ITEM5 | PF_ITEM20 | PF_FORGER_TOOK | PF_FORGER_ASKED, 822},
        {"forger, took them, 122 found", 157,
         PF_FORGER_INTRO | PF_ITEM5 | PF_ITEM20 | PF_FORGER_TOOK | PF_FORGER_ASKED | PF_ITEM122, 769},
        {"adviser, no items", 196, 0, 771},
        {"adviser, item 5", 196, PF_ITEM5, 772},
        {"adviser, both before the introduction", 196, PF_ITEM5 | PF_ITEM20, 773},
        {"adviser, both after it", 196, PF_ITEM5 | PF_ITEM20 | PF_FORGER_INTRO, 774},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level07 level;
        // Assigns rather than adds bits, so the level holds exactly the progress named in the row.
        level.StartWith([&c](LevelState& s) { s.progress = c.progress; });
        level.TalkTo(c.unit);
        const std::string line = "UnitSayDefault(unit " + std::to_string(c.unit) + ", sound " + std::to_string(c.line) +
                                 ", bank Level07Speech.sbk, 600)";
        EXPECT_EQ(level.Count(line), 1) << level.Dump();
    }
    // Item 20 alone: the adviser has nothing to say.
    Level07 level;
    level.StartWith([](LevelState& s) { s.progress = PF_ITEM20; });
    // Sets the view cone by hand because TalkTo expects the answer 17, and here there must be
    // none.
    level.World().inViewCone = {{196, 151}};
    EXPECT_EQ(level.ContextQuery(), 0);
}

TEST(Level07Test, TheForgersObjectiveShowsOnlyWhenTheThirdItemArrives) {
    struct Case {
        const char* name;
        std::vector<int32_t> items;  // picked up in order; 5 comes from prisoner 148
        bool shown;
    };
    // Having all three items is not enough: with 112 last the objective stays hidden, and it shows
    // only when 5 or 20 completes the set.
    const Case cases[] = {
        {"112 alone", {112}, false},
        {"20 and 5, then 112", {20, 5, 112}, false},
        {"112 and 5, then 20", {112, 5, 20}, true},
        {"112 and 20, then 5", {112, 20, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level07 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // The level's fifth objective key, used below as an index into the world's objectives.
        const int32_t key = level.State().objectiveKeys[4];
        for (const int32_t item : c.items) {
            if (item == 5) {
                level.World().unitInRegion.insert({151, 22});
                level.TalkTo(148);
                level.Game().EndSpeech(148);
            } else {
                level.PickUp(item);
            }
        }
        EXPECT_EQ(level.World().objectives[static_cast<size_t>(key)].shown, c.shown) << level.Dump();
    }
}

TEST(Level07Test, WithGuard164DeadTheSingerSays856AndNoBoxOpens) {
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead);
        Level07 level;
        // Sets the offer directly, which spares the test the story that leads up to it.
        level.StartWith([](LevelState& s) { s.flags2 |= level07::F2_DISTRACTION_OFFERED; });
        if (dead) level.World().dead.insert(164);
        level.TalkTo(145);
        level.Game().EndSpeech(145);
        EXPECT_EQ(level.Count("UnitSayDefault(unit 145, sound 856, bank Level07Speech.sbk, 600)"), dead ? 1 : 0);
        EXPECT_EQ(level.Count("UnitSayDefault(unit 145, sound 854, bank Level07Speech.sbk, 600)"), dead ? 0 : 1);
        EXPECT_EQ(level.Count("HudOpenBox()*"), dead ? 0 : 1) << level.Dump();
        EXPECT_EQ(level.State().distractionState, dead ? level07::DS_IDLE : level07::DS_BOX_OPEN);
    }
}

TEST(Level07Test, NoTalkWhilePushingTheCover) {
    Level07 level;
    level.StartWith([](LevelState& s) { s.progress |= level07::PF_ITEM5 | level07::PF_ITEM20; });
    level.World().inViewCone = {{157, 151}};
    // Shows that a talk is on offer before the push, so the 0 that follows can only come from
    // taking the cover.
    EXPECT_EQ(level.ContextQuery(), 17);
    level.Event(EvBigObjectTaken::code, {198});
    EXPECT_EQ(level.ContextQuery(), 0);
    // Nor the collapse, though the cover is fully open and the player near it.
    level.CoverAt(200.0f);
    level.World().nearWaypoint.insert({151, 24});
    level.Frame(2);
    EXPECT_TRUE(level.Never("TriggerEMovie*"));
    // Surrendering while pushing lets go of the cover first.
    level.Event(EvUnitSurrendered::code, {151});
    // The cover is let go before the failure music and the mission's end.
    EXPECT_TRUE(level.InOrder({"GruntReleaseCarried(unit 151, object 198)*", "SoundPlayMusic(bank Level07Music.sbk, sound 25, 1)",
                               "MissionEnd(1, 1)"}))
        << level.Dump();
    // Both levels live in the same scope, so the first is unloaded before the second starts.
    level.Unload();

    Level07 released;
    released.StartWith([](LevelState& s) { s.progress |= level07::PF_ITEM5 | level07::PF_ITEM20; });
    // The counterpart: taking and then releasing the cover brings the talk back.
    released.Event(EvBigObjectTaken::code, {198});
    released.Event(EvBigObjectReleased::code, {198});
    released.World().inViewCone = {{157, 151}};
    EXPECT_EQ(released.ContextQuery(), 17);
}

// Walks the distraction through its states: offer, box, purchase, walking, guard drawn, over and
// back to idle. Both guards, 164 and 144, must be able to end it in the same way.
TEST(Level07Test, TheDistractionRunsAndANoiseFrom164Or144EndsIt) {
    for (const int32_t noisy : {164, 144}) {
        SCOPED_TRACE(noisy);
        Level07 level;
        level.StartWith([](LevelState& s) { s.flags2 |= level07::F2_DISTRACTION_OFFERED; });
        level.TalkTo(145);
        level.Game().EndSpeech(145);
        level.Event(EvScreenOpened::code, {1});  // bought
        // Buying withdraws the offer; it comes back only when the singer has returned to waypoint
        // 70.
        EXPECT_EQ(level.Count("MissionSetDistractionActive(0, 0)"), 1);
        level.Game().EndSpeech(151);
        level.RunFor(2100);  // timer 10: the distraction starts
        EXPECT_EQ(level.State().distractionState, level07::DS_WALKING) << level.Dump();
        level.World().nearWaypoint.insert({145, 17});
        // Nearness to waypoint 17, seen on a frame, draws the guard. Timer 4 starts only with the
        // separate EvWaypointReached event below.
        level.Frame();
        EXPECT_EQ(level.State().distractionState, level07::DS_GUARD_DRAWN);
        level.Event(EvWaypointReached::code, {145, 17});
        EXPECT_EQ(level.State().timerRunning[4], 1);
        level.ClearLog();
        level.Event(EvAlarmNoise::code, {noisy, 0});
        LevelState state = level.State();
        EXPECT_EQ(state.distractionState, level07::DS_OVER);
        EXPECT_EQ(state.timerRunning[4], 0);
        EXPECT_EQ(state.timerRunning[7], 1);
        // Timer 7 is running with nothing left, so its work is put off to the next frame instead
        // of being done inside the noise event.
        EXPECT_EQ(state.timerRemaining[7], 0.0f);
        EXPECT_TRUE(level.InOrder({"UnitClearTarget(unit 145)", "UnitSetWaypoint(unit 145, waypoint 70)",
                                   "HudStartTimer(0)", "UnitSetDistractedMode3(unit 145)"}))
            << level.Dump();
        level.Frame();  // timer 7 runs out at once
        EXPECT_TRUE(level.InOrder({"UnitClearTarget(unit 164)", "UnitSetScriptValueA(unit 144, 0)"})) << level.Dump();
        // Back at waypoint 70 it is offered again, item 122 not being found.
        level.Event(EvWaypointReached::code, {145, 70});
        EXPECT_EQ(level.State().distractionState, level07::DS_IDLE);
        // The log was cleared just before the noise, so this counts only the renewed offer.
        EXPECT_EQ(level.Count("MissionSetDistractionActive(0, 1)"), 1);
    }
    // A noise from anyone else, or while no distraction runs, changes nothing.
    Level07 level;
    // Starts in the state where a noise would matter, so the unchanged result is due to unit 135
    // and not to the state.
    level.StartWith([](LevelState& s) { s.distractionState = level07::DS_GUARD_DRAWN; });
    level.Event(EvAlarmNoise::code, {135, 0});
    EXPECT_EQ(level.State().distractionState, level07::DS_GUARD_DRAWN);
    level.Unload();
    Level07 idle;
    idle.StartWith([](LevelState&) {});
    idle.Event(EvAlarmNoise::code, {164, 0});
    EXPECT_EQ(idle.State().distractionState, level07::DS_IDLE);
}

TEST(Level07Test, ALoadRunsTheSetUpCopiesTheBlockReenablesTheCoverAndRecomputesTheTunnel) {
    Level07 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // Real progress made before the save; finding it after the load shows that the block was
    // copied over the set-up's values.
    level.PickUp(112);
    HarnessSave save = level.Save();
    LevelState state;
    std::memcpy(&state, save.block.data(), sizeof state);
    state.progress |= level07::PF_PAPERS;
    // Clears the cover flag in the save, so if it is set afterwards, the load must have done it
    // because of the papers.
    state.flags2 = (state.flags2 & ~level07::F2_COVER_ENABLED) | level07::F2_FORGING;
    state.tunnelState = level07::TS_COVERED;
    std::memcpy(save.block.data(), &state, sizeof state);
    // The game restores the cover half open.
    save.world.waypointDistances[{198, 24}] = 60.0f;
    // The saved distance of 60 lies between 10 and 136, so the load must give open although the
    // block says covered.
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_TRUE(level.InOrder({"event 0", "SetDisguiseThreshold(3)", "FeatureSetSlide(object 198*",
                               "FeatureSetMode(object 198, 1)*", "event 77",
                               "UnitDistanceToWaypoint(unit 198, waypoint 24, ptr) -> 1",
                               "SoundStartEmitter(bank Level07.sbk, sound 2083, null, 400)*"}))
        << level.Dump();
    const LevelState after = level.State();
    EXPECT_EQ(after.progress & level07::PF_ITEM112, level07::PF_ITEM112);
    EXPECT_EQ(after.flags2 & level07::F2_COVER_ENABLED, level07::F2_COVER_ENABLED);
    EXPECT_EQ(after.tunnelState, level07::TS_OPEN);
    // With the papers the tunneller keeps his hands free.
    EXPECT_TRUE(level.Never("GruntGiveItem(unit 158, item 204)*"));
}

// Four causes lead to the same failure, music 25 and then MissionEnd(1, 1). The five frames after
// the cause give the watch time to find the tunnel and would expose a second ending.
TEST(Level07Test, FailuresTable) {
    struct Case {
        const char* name;
        std::function<void(Level07&)> cause;
    };
    const Case cases[] = {
        {"the forger killed", [](Level07& l) { l.Event(EvUnitKilled::code, {157, 151}); }},
        {"the player killed", [](Level07& l) { l.Event(EvUnitKilled::code, {151, 164}); }},
        {"the player surrenders", [](Level07& l) { l.Event(EvUnitSurrendered::code, {151}); }},
        {"the watch finds the open tunnel",
         [](Level07& l) {
             // 50 is in the open range; the release makes the level read it before the watch
             // arrives in region 16.
             l.CoverAt(50.0f);
             l.Event(EvBigObjectReleased::code, {198});
             l.World().unitInRegion.insert({137, 16});
             l.World().unitInRegion.insert({141, 16});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level07 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        c.cause(level);
        level.Frame(5);
        EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level07Music.sbk, sound 25, 1)", "MissionEnd(1, 1)"}))
            << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
    // A covered tunnel is not found.
    Level07 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // The cover is still at distance 0, so the watch standing in region 16 finds nothing.
    level.World().unitInRegion.insert({137, 16});
    level.Frame(3);
    EXPECT_TRUE(level.Never("MissionEnd*"));
}

// Objective keys of 255 go to rows that ignore unknown keys; nothing else reads them.
TEST(Level07Test, GarbageObjectiveKeysAreHarmless) {
    Level07 level;
    level.StartWith([](LevelState& s) {
        // The keys are single bytes, so 255 is the largest value a damaged block can hold.
        for (uint8_t& key : s.objectiveKeys) key = 255;
    });
    level.PickUp(112);
    level.PickUp(20);
    level.Frame(3);
    // Items 112 and 20 complete one objective apiece, and both calls now carry the key 255.
    EXPECT_EQ(level.Count("MissionCompleteObjective(255)"), 2) << level.Dump();
    EXPECT_TRUE(level.Never("MissionEnd*"));
}

TEST(Level07Test, QueryAnswersAndUnknownCodes) {
    using namespace level07;
    Level07 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // Word 2 carries the answer: items 165 and 200 are refused, item 20 is allowed.
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {151, 165})[2], 0);
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {151, 200})[2], 0);
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {151, 20})[2], 1);
    EXPECT_EQ(level.Event(EvSighting::code, {164, 150, 0, 0})[2], 0);
    // The player outside the compound is seen (10), inside not (0).
    level.World().unitInRegion.insert({151, 13});
    level.Frame();
    // Region 13 is inside the compound: a sighting answers 0 and the disguise query 1. Outside,
    // the answers are 10 and 0.
    EXPECT_EQ(level.Event(EvSighting::code, {151, 150, 0, 0})[2], 0);
    EXPECT_EQ(level.Event(EvDisguiseQuery::code, {151})[1], 1);
    level.World().unitInRegion.clear();
    level.Frame();
    EXPECT_EQ(level.Event(EvSighting::code, {151, 150, 0, 0})[2], 10);
    EXPECT_EQ(level.Event(EvDisguiseQuery::code, {151})[1], 0);
    // Only the change with 0 in the second word makes 148 turn to the player. The log is not
    // cleared in between, so the count of 1 covers both events.
    level.Event(EvDoorChanged::code, {199, 1, 0});
    EXPECT_TRUE(level.Never("UnitSetTarget(unit 148, unit 151)"));
    level.Event(EvDoorChanged::code, {199, 0, 0});
    EXPECT_EQ(level.Count("UnitSetTarget(unit 148, unit 151)"), 1);
    // A code the level has no use for, sent with no words, must still give the result 0.
    level.Event(EvReserved39::code, {});
    EXPECT_EQ(level.result, 0);
}

}  // namespace level07test
