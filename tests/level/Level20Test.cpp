// Level20 in the harness: the walkthrough from the fence to the plane's start, the fence links cut
// at start and joined through the cut, boarding events, the failures latched and acted on every
// frame, the context query's use cases, the kills from a vehicle, guard 76's item, the proximity
// activation, save and load along the walkthrough, and hostile blocks and events.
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

namespace level20 {
#include "levels/Level20/Level20State.h"
}

// A named namespace: the unit tests are built in unity batches beside the other levels' tests.
namespace level20_test {

using level20::LevelState;

// Unit and vehicle ids as the level's script sees them. The plane 153 is a vehicle of its own,
// apart from the two fuel vehicles 154 and 155 that the tests below send events for.
constexpr int32_t kPlayer = 95;
constexpr int32_t kCompanion = 96;
constexpr int32_t kPlane = 153;
// Registered in the fake world by the fixture and again by the random-block test. The walkthrough
// later ends each of them under the same name, so a renamed movie has to change in both places.
const char* const kMovies[] = {"Plane_Refuel", "Level20_Start_Plane", "END_LEVEL"};

// The harness with this level's world set up, plus short forms for the events the tests send most.
// Tests create it as a local object, so each turn of a loop over cases gets a fresh world and no
// state leaks between cases.
class Level20 : public CLevelHarness {
public:
    // Every id the level hands a row in these tests is in its needs list.
    ~Level20() { ExpectNeedsListed(*this); }
    Level20() : CLevelHarness("Level20", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
        // The fence's three links exist in the world until the level cuts them.
        World().routeLinks = {{91, 86}, {90, 87}, {89, 88}};
        World().grantEveryRequest = true;
    }
    // Replaces the whole set: Regions({4}) also takes the player out of the region he was in
    // before.
    void Regions(std::initializer_list<int32_t> regions) { World().playerRegions = regions; }
    // Only fills the fake inventory. The pick-up event is sent separately, after this, so that the
    // level finds the item already held when it handles the event.
    void Give(int32_t item) { World().inventory[kPlayer].insert(item); }
    int ContextQuery() { return Event(EvContextActionQuery::code, {kPlayer})[EvContextActionQuery::answer]; }
    void UseContext(int action) { Event(EvContextActionUsed::code, {kPlayer, action}); }
    // Returns a copy, so changing it does not reach the level. StartWith is the way to edit the
    // level's state.
    LevelState State() { return Block<LevelState>(); }
    // Log lines holding the text.
    int CountContaining(const std::string& text) const {
        // Counts lines, not occurrences, and looks for plain text anywhere in the line, which
        // suits endings such as ", 1600, 0)".
        int count = 0;
        for (const std::string& line : Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Runs the test from an edited state: start, one frame so that the first-frame work is done,
    // save, patch the state in the saved block, restore. The edit therefore passes through the
    // level's own restore handling. A failed ASSERT here leaves only this helper; the calling test
    // goes on.
    void StartWith(const std::function<void(LevelState&)>& edit) {
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The state sits at the front of the save block. Copying it out and back avoids alignment
        // trouble with the byte buffer and leaves the bytes behind it as they were saved.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Drops the lines of the start and the restore, so that later counts and Never checks see
        // only what the test itself causes.
        ClearLog();
    }
};

using Step = std::function<void(Level20&)>;
// One stage of the walkthrough; the name goes into the failure trace. Stages build on each other,
// since each one expects the world and the level as the earlier ones left them.
struct WalkStep {
    const char* name;
    Step run;
};

// Other tests pick stages by index: 0 and 1 to get through the fence, 2 and 4 as save points.
// Inserting or reordering a stage shifts those tests too.
std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](Level20& l) { l.Frame(3); }},
        {"fence cut", [](Level20& l) {
             l.Regions({1});
             EXPECT_EQ(l.ContextQuery(), 35);
             l.UseContext(35);
             l.RunFor(1000);
             // The second use is sent while this entry is 1, and the entry is cleared right after,
             // so that no later stage sees the timed action still set.
             l.World().timedAction[0] = 1;
             l.UseContext(35);
             l.World().timedAction.clear();
             l.Game().EndSpeech(kPlayer);
             l.Frame();
         }},
        {"items", [](Level20& l) {
             l.Regions({30});
             l.Frame();
             // Items 150 and 7 matter later on: the refuelling needs 150 and the plane's start
             // needs 7, as the context query test sets them up.
             l.Give(148);
             l.Event(EvItemPickedUp::code, {kPlayer, 148});
             l.Give(150);
             l.Event(EvItemPickedUp::code, {kPlayer, 150});
             l.Regions({7});
             l.Frame();
             l.Give(7);
             l.Event(EvItemPickedUp::code, {kPlayer, 7});
             l.Frame();
         }},
        {"fuel vehicle", [](Level20& l) {
             l.Event(EvVehicleBoarded::code, {kPlayer, 155});
             // The vehicle must stand in region 28 before the player leaves it. The entry stays in
             // the world, and the refuel query in the next stage relies on it.
             l.World().unitInRegion.insert({155, 28});
             l.Event(EvVehicleLeft::code, {kPlayer, 155});
             l.Regions({4});
             l.Frame();
         }},
        {"refuel", [](Level20& l) {
             // Refuelling and starting the plane share answer 19. What tells them apart is the
             // player's region, 4 here and 7 in the last stage, together with the level's
             // progress.
             EXPECT_EQ(l.ContextQuery(), 19);
             l.UseContext(19);
             l.Frame(2);
             // The test reports the movie's end itself. The frames before it let the level trigger
             // the movie, and the frames after it let the level act on the end.
             l.MovieEnded("Plane_Refuel");
             l.Frame(2);
         }},
        {"start", [](Level20& l) {
             l.Regions({7});
             // Unlike Regions, this adds to a set and replaces nothing: vehicle 155 is still in
             // region 28. Without the companion in region 7 the query would answer 0.
             l.World().unitInRegion.insert({kCompanion, 7});
             EXPECT_EQ(l.ContextQuery(), 19);
             l.UseContext(19);
             l.Frame();
             l.MovieEnded("Level20_Start_Plane");
             l.Frame();
             // The end is a chain: the start movie's end leads to boarding the plane and to
             // END_LEVEL, and the end of END_LEVEL leads to the music and MissionEnd. Each movie
             // must therefore be ended after a frame has had the chance to trigger it.
             l.MovieEnded("END_LEVEL");
             l.Frame(3);
         }},
    };
}

TEST(Level20Test, WalkthroughEndsInSuccessOnce) {
    Level20 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    EXPECT_TRUE(level.InOrder({
        "PlayerStartTimedAction(95, 10, bank WireCutters.sbk, sound 1349, 112, 122, 5000)*",
        "HLOActivate(object 159)*",
        "RouteRepathAfterCuts()",
        "MissionSetObjectiveValue(6, 173)",
        "TriggerEMovie(movie \"Plane_Refuel\", 6) -> 1",
        "event 20 Plane_Refuel",
        "TriggerEMovie(movie \"Level20_Start_Plane\", 6) -> 1",
        "GruntBoardVehicle(unit 95, vehicle 153)*",
        "TriggerEMovie(movie \"END_LEVEL\", 6) -> 1",
        "event 20 END_LEVEL",
        "SoundPlayMusic(bank Level20Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // Further frames after the end, so that a MissionEnd repeated on every update would show in
    // the count.
    level.Frame(10);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    // The same 2 as in MissionEnd(2, 0); a failed mission is ended with MissionEnd(1, 1) instead.
    EXPECT_EQ(level.World().endState, 2);
}

TEST(Level20Test, FenceLinksAreCutAtStartUnlessAnimationsAreKept) {
    for (const int32_t kept : {0, 1}) {
        SCOPED_TRACE(kept);
        Level20 level;
        level.World().animsKept = kept;
        ASSERT_TRUE(level.Start());
        // One call for each of the three links when animations are not kept, none when they are.
        // The links left in the world are checked as well, so a logged call that removed nothing
        // would fail.
        EXPECT_EQ(level.Count("RouteDisconnect(*"), kept ? 0 : 3) << level.Dump();
        EXPECT_EQ(level.World().routeLinks.empty(), kept == 0);
    }
}

// In the game the set-up runs before the level's routes are loaded: its cuts find no links, and
// the links the routes bring are cut on the first frame (still not with the animations kept).
TEST(Level20Test, FenceLinksLoadedAfterTheSetUpAreCutOnTheFirstFrame) {
    for (const int32_t kept : {0, 1}) {
        SCOPED_TRACE(kept);
        Level20 level;
        level.World().animsKept = kept;
        // Removes the links the fixture put in, so the set-up finds nothing to cut.
        level.World().routeLinks.clear();
        ASSERT_TRUE(level.Start());
        EXPECT_EQ(level.Count("RouteDisconnect(*"), 0) << level.Dump();
        // Here the links are present in both directions, six entries for three links. Three calls
        // must still empty the list, so one disconnect covers both directions.
        level.World().routeLinks = {{91, 86}, {86, 91}, {90, 87}, {87, 90}, {89, 88}, {88, 89}};
        // Two frames, although the first one does the cutting: the count of 3 then also shows that
        // the second frame does not cut again.
        level.Frame(2);
        EXPECT_EQ(level.Count("RouteDisconnect(*"), kept ? 0 : 3) << level.Dump();
        EXPECT_EQ(level.World().routeLinks.empty(), kept == 0);
        if (!kept) {
            // The repath has to follow the last cut, or routes would be worked out while a link
            // still stood.
            EXPECT_TRUE(level.InOrder({"RouteDisconnect(89, 88, 1)*", "RouteRepathAfterCuts()"})) << level.Dump();
        }
    }
}

// Cut through at region 1 the link gets cost 1.0; a restore joins it again with 400.0.
TEST(Level20Test, FenceCutLinkCostsOneInPlayAndFourHundredAfterALoad) {
    Level20 level;
    ASSERT_TRUE(level.Start());
    const std::vector<WalkStep> steps = Walkthrough();
    steps[0].run(level);
    steps[1].run(level);
    EXPECT_EQ(level.Count("RouteConnect(91, 86, 1, 3, 1)*"), 1) << level.Dump();
    // This flag is part of the saved block, which is how a restore can tell that the link must be
    // joined again.
    EXPECT_NE(level.State().flagsA & level20::FA_FENCE_CUT, 0u);
    const HarnessSave save = level.Save();
    // The RouteConnect with cost 1 from play is dropped here, so the checks below see only the
    // restore's calls.
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_TRUE(level.InOrder({"event 77", "RouteConnect(91, 86, 1, 3, 400)*", "RouteRepathAfterCuts()"})) << level.Dump();
    // Only the link the player cut through, 91 to 86, comes back; the neighbouring link from 90
    // stays cut after the load.
    EXPECT_TRUE(level.Never("RouteConnect(90*"));
}

// Boarding and leaving come with [0] the unit and [1] the vehicle; the reversed layout is ignored.
TEST(Level20Test, BoardingEventsReadUnitThenVehicle) {
    Level20 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.ClearLog();
    // Both kinds of vehicle are tried in the reversed order, the plane here and a fuel vehicle
    // next, since each has its own flag.
    level.Event(EvVehicleBoarded::code, {kPlane, kPlayer});
    level.Event(EvVehicleBoarded::code, {155, kPlayer});
    EXPECT_TRUE(level.Never("UnitSayFlat(*"));
    EXPECT_TRUE(level.Never("MissionSetObjectiveValue(*"));
    EXPECT_EQ(level.State().flagsB & (level20::FB_IN_PLANE | level20::FB_IN_FUEL_VEHICLE), 0u);
    level.Event(EvVehicleBoarded::code, {kPlayer, kPlane});
    EXPECT_EQ(level.Count("UnitSayFlat(unit 95, sound 824, bank Level20.sbk, null)"), 1) << level.Dump();
    EXPECT_NE(level.State().flagsB & level20::FB_IN_PLANE, 0u);
    // A reversed leaving event must not clear the flag either; only the properly ordered one two
    // lines on does.
    level.Event(EvVehicleLeft::code, {kPlane, kPlayer});
    EXPECT_NE(level.State().flagsB & level20::FB_IN_PLANE, 0u);
    level.Event(EvVehicleLeft::code, {kPlayer, kPlane});
    EXPECT_EQ(level.State().flagsB & level20::FB_IN_PLANE, 0u);
}

// Both fuel vehicles lost before the refuelling: the failure ends the mission on the next update,
// also while a cut-scene plays, and once.
TEST(Level20Test, BothFuelVehiclesLostFailOnTheNextUpdateEvenDuringACutScene) {
    for (const bool inCutScene : {false, true}) {
        SCOPED_TRACE(inCutScene);
        Level20 level;
        level.StartWith([&](LevelState& s) {
            // Puts the level into its cut-scene state through the saved block. In the other turn
            // the edit does nothing, so both turns take the same path through save and restore.
            if (inCutScene) s.sg_gameOrMovieStatus = 0;
        });
        level.Event(EvVehicleDestroyed::code, {154});
        level.Frame();
        // One lost vehicle is not a failure, even after a full frame, because the other can still
        // be used.
        EXPECT_TRUE(level.Never("MissionEnd*"));
        level.Event(EvVehicleDestroyed::code, {155});
        // Checked before the next frame: the event only records the loss, and the frame acts on
        // it.
        EXPECT_TRUE(level.Never("MissionEnd*"));
        level.Frame();
        EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level20Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)"})) << level.Dump();
        level.Frame(5);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// The player or the companion killed, surrendered or arrested: the failure is latched and ends the
// mission on the next update, once; after a surrender event 59 answers 0 for every unit.
TEST(Level20Test, FailuresEndTheMissionOnTheNextUpdateOnce) {
    const struct {
        const char* name;
        int code;
        int32_t unit;
        // Whether the case is an arrest, after which the surrender query must answer 0.
        bool surrender;
    } cases[] = {
        {"player killed", EvUnitKilled::code, kPlayer, false},
        {"companion killed", EvUnitKilled::code, kCompanion, false},
        {"player arrested", EvUnitSurrendered::code, kPlayer, true},
        {"companion arrested", EvUnitSurrendered::code, kCompanion, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level20 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // The answer before the failure, for a unit that is neither the player nor the companion.
        // It shows that a later 0 comes from the surrender and is not the usual answer.
        EXPECT_EQ(level.Event(EvSurrenderQuery::code, {200, 0, 0})[EvSurrenderQuery::answer], 1);
        // In a kill event the second word is the killer; -1 names neither the player nor the
        // companion.
        level.Event(c.code, {c.unit, -1});
        EXPECT_TRUE(level.Never("MissionEnd*"));
        // Four frames at once: the first one ends the mission, and the others would show a
        // repeated end.
        level.Frame(4);
        EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level20Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)"})) << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
        EXPECT_EQ(level.Event(EvSurrenderQuery::code, {200, 0, 0})[EvSurrenderQuery::answer], c.surrender ? 0 : 1);
    }
}

TEST(Level20Test, ContextQueryOffersUseForNoticeRefuelAndStart) {
    const struct {
        const char* name;
        std::function<void(LevelState&)> edit;
        // Each case has two halves: edit changes the level's saved state, world changes the fake
        // world around it after the restore.
        std::function<void(Level20&)> world;
        int answer;
    } cases[] = {
        {"notice", [](LevelState& s) { s.flagsA |= level20::FA_FENCE_CUT; },
         [](Level20& l) { l.Regions({26}); }, 19},
        {"notice while timer 9 runs", [](LevelState& s) {
             s.flagsA |= level20::FA_FENCE_CUT;
             // A running timer needs both the flag and the remaining time. No frame runs between
             // the restore and the query, so the 5.0 has not been used up and the notice is
             // withheld.
             s.timerRunning[9] = 1;
             s.timerRemaining[9] = 5.0f;
         }, [](Level20& l) { l.Regions({26}); }, 0},
        {"refuel", [](LevelState& s) { s.flagsA |= level20::FA_FENCE_CUT; },
         [](Level20& l) {
             l.Regions({4});
             l.Give(150);
             l.World().unitInRegion.insert({154, 28});
         }, 19},
        {"refuel, the vehicle there destroyed", [](LevelState& s) {
             s.flagsA |= level20::FA_FENCE_CUT;
             // The vehicle is still listed in region 28 below, so this flag alone turns the answer
             // from 19 to 0.
             s.flagsB |= level20::FB_154_DESTROYED;
         },
         [](Level20& l) {
             l.Regions({4});
             l.Give(150);
             l.World().unitInRegion.insert({154, 28});
         }, 0},
        {"start", [](LevelState& s) { s.flagsA |= level20::FA_FENCE_CUT | level20::FA_REFUELLED; },
         [](Level20& l) {
             l.Regions({7});
             l.Give(7);
             l.World().unitInRegion.insert({kCompanion, 7});
         }, 19},
        {"start without the companion", [](LevelState& s) { s.flagsA |= level20::FA_FENCE_CUT | level20::FA_REFUELLED; },
         [](Level20& l) {
             l.Regions({7});
             // The same as the case before, with only the companion missing.
             l.Give(7);
         }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level20 level;
        level.StartWith(c.edit);
        c.world(level);
        EXPECT_EQ(level.ContextQuery(), c.answer);
    }
}

TEST(Level20Test, SecondKillFromAVehicleRaisesTheAlarmOnce) {
    Level20 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // The kills count because the killer is the player and he is in a vehicle at that moment.
    level.World().inVehicle = {kPlayer};
    level.Event(EvUnitKilled::code, {200, kPlayer});
    EXPECT_TRUE(level.Never("DetectionMonitorEnable(1)"));
    level.Event(EvUnitKilled::code, {201, 300});  // another killer: not counted
    EXPECT_TRUE(level.Never("DetectionMonitorEnable(1)"));
    // The third kill event but the second that counts: 200 makes one, 201 was killed by 300 and is
    // skipped, 202 makes two and raises the alarm.
    level.Event(EvUnitKilled::code, {202, kPlayer});
    EXPECT_TRUE(level.InOrder({"DetectionMonitorEnable(1)", "SetAlarmLevel(1, 1)"})) << level.Dump();
    level.Event(EvUnitKilled::code, {203, kPlayer});
    EXPECT_EQ(level.Count("DetectionMonitorEnable(1)"), 1);
    // With the alarm raised, the second sighting event answers 12 in word [2].
    EXPECT_EQ(level.Event(EvSightingSecond::code, {kPlayer, 5, 0, 0})[2], 12);
}

// The player seen: guard 104 warns him once in his region 2 and leaves him a grace time; after it
// a sighting there is answered with the arrest rule (10). Outside region 2 a sighting is harmless,
// and a player seen undisguised is arrested anywhere.
TEST(Level20Test, Region2GuardWarnsOnceThenASightingThereIsAnArrest) {
    constexpr int32_t kGuard104 = 104, kOther = 76;
    constexpr int kArrest = 10;
    Level20 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // A disguise value of 1 stands for a player seen undisguised, as the third row of the table
    // below shows. Most calls leave it at 0.
    const auto sighting = [&](int32_t seer, int disguise = 0) {
        return level.Event(EvSighting::code, {kPlayer, seer, 0, disguise})[EvSighting::answer];
    };
    const char* const warning = "UnitSayDefault(unit 104, sound 849, *";
    // These rows run on one harness before the warning is given, so none of them may trigger it.
    // The row with guard 76 in region 2 answers 0 now but becomes an arrest once the grace time is
    // over.
    const struct {
        const char* name;
        std::initializer_list<int32_t> regions;
        int32_t seer;
        int disguise;
        int answer;
    } before[] = {
        {"outside region 2", {5}, kGuard104, 0, 0},
        {"another spotter in region 2", {2}, kOther, 0, 0},
        {"seen undisguised outside region 2", {5}, kOther, 1, kArrest},
    };
    for (const auto& c : before) {
        SCOPED_TRACE(c.name);
        level.Regions(c.regions);
        EXPECT_EQ(sighting(c.seer, c.disguise), c.answer);
        EXPECT_TRUE(level.Never(warning)) << level.Dump();
    }
    level.Regions({2});
    EXPECT_EQ(sighting(kGuard104), 0);
    EXPECT_EQ(level.Count(warning), 1) << level.Dump();
    level.RunFor(3000);
    EXPECT_EQ(sighting(kGuard104), 0) << "still within the grace time";
    EXPECT_EQ(sighting(kOther), 0);
    // Together with the 3000 above, 7000 have passed since the warning, so the grace time must end
    // somewhere between the two.
    level.RunFor(4000);
    // The grace time belongs to the player's stay and not to guard 104: another seer arrests him
    // too once it has run out.
    EXPECT_EQ(sighting(kOther), kArrest);
    EXPECT_EQ(sighting(kGuard104), kArrest);
    EXPECT_EQ(level.Count(warning), 1) << "the warning is given once";
    // Leaving region 2 makes a sighting harmless again, even though the warning was used up.
    level.Regions({5});
    EXPECT_EQ(sighting(kGuard104), 0);
}

TEST(Level20Test, Guard76KilledDropsItem113CapturedGivesIt) {
    for (const bool captured : {false, true}) {
        SCOPED_TRACE(captured);
        Level20 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // Must be set before the kill event, because the level chooses between the two ways of
        // handing over the item while handling it.
        if (captured) level.World().captured = {76};
        level.ClearLog();
        level.Event(EvUnitKilled::code, {76, kPlayer});
        if (captured) {
            EXPECT_TRUE(level.InOrder({"GruntRemoveItemById(unit 76, item 113)*", "PlayerGiveItem(item 113)*",
                                       "MissionCompleteObjective(5)"}))
                << level.Dump();
        } else {
            EXPECT_TRUE(level.InOrder({"GruntRemoveItemByIdFlag(unit 76, item 113)*", "MissionSetObjectiveUnit(5, *"}))
                << level.Dump();
            EXPECT_TRUE(level.Never("PlayerGiveItem(*"));
        }
        // Once only; and a restore does not hand the item back to him.
        level.Event(EvUnitKilled::code, {76, kPlayer});
        // The log was not cleared between the two kills, so the sum covers both. Adding the two
        // call names makes one check fit either branch: the branch taken gives 1, the other 0.
        EXPECT_EQ(level.Count("GruntRemoveItemById(unit 76, item 113)*") + level.Count("GruntRemoveItemByIdFlag(unit 76, item 113)*"), 1);
        const HarnessSave save = level.Save();
        level.ClearLog();
        ASSERT_TRUE(level.Restore(save));
        EXPECT_TRUE(level.Never("GruntGiveItem(unit 76, item 113)*")) << level.Dump();
    }
}

// One of 105, 129, 120 every second frame, in turn: within 1600 activated, beyond it deactivated.
TEST(Level20Test, ProximityActivationExaminesOneUnitEverySecondFrame) {
    Level20 level;
    ASSERT_TRUE(level.Start());
    // One unit just inside the range of 1600, one just outside, one close by, so both outcomes
    // appear in the first frame.
    level.World().distances = {{{kPlayer, 105}, 1500.0f}, {{kPlayer, 129}, 1700.0f}, {{kPlayer, 120}, 100.0f}};
    level.Frame();
    // The first frame examines all three at once.
    EXPECT_EQ(level.CountContaining(", 1600, 0)"), 3) << level.Dump();
    EXPECT_EQ(level.World().active.count(105), 1u);
    EXPECT_EQ(level.World().active.count(129), 0u);
    // Each unit now lies on the other side of the range, so its activation changes only when its
    // turn comes.
    level.World().distances = {{{kPlayer, 105}, 5000.0f}, {{kPlayer, 129}, 100.0f}, {{kPlayer, 120}, 5000.0f}};
    // Four turns for three units: the last one shows that the list wraps round to 105.
    const char* const order[] = {"unit 105", "unit 129", "unit 120", "unit 105"};
    for (const char* unit : order) {
        // A turn lasts two frames. The log grows over both, so the second frame's count is the
        // total less the first's: a total of 1 after a 0 means the query came in the second frame.
        level.ClearLog();
        level.Frame();
        const int first = level.CountContaining(", 1600, 0)");
        level.Frame();
        const int second = level.CountContaining(", 1600, 0)") - first;
        EXPECT_EQ(first + second, 1) << unit;  // one of the two frames
        EXPECT_NE(first, second) << unit;
        EXPECT_EQ(level.Count(std::string("UnitsWithinRange(unit 95, ") + unit + ", 1600, 0)*"), 1) << unit << level.Dump();
    }
    EXPECT_EQ(level.World().active.count(105), 0u);
    EXPECT_EQ(level.World().active.count(129), 1u);
    EXPECT_EQ(level.World().active.count(120), 0u);
}

// The log without the proximity activation's lines: a load restarts its list at the first unit, so
// after a load it examines the units in another turn than the run that was never interrupted.
std::vector<std::string> WithoutProximity(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // Two kinds of line go: the range queries, known by their ending, and calls on the three
        // units as objects. The closing bracket in the text keeps lines such as HLOActivate(object
        // 159) in the log.
        bool proximity = line.find(", 1600, 0)") != std::string::npos;
        for (const char* unit : {"(object 105)", "(object 129)", "(object 120)"}) {
            proximity = proximity || line.find(unit) != std::string::npos;
        }
        if (!proximity) out.push_back(line);
    }
    return out;
}

TEST(Level20Test, SaveAndLoadAlongTheWalkthroughGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // Save points just before the items stage, with the fence cut, and just before the refuel
    // stage, with the items held and the fuel vehicle in place.
    for (const size_t point : {size_t(2), size_t(4)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = WithoutProximity(StraightRunFrom<Level20>(steps, point));

        Level20 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        // A copy taken before the restore, because the restore works on this same world and could
        // change the list.
        const std::vector<FakeObjective> objectivesBefore = resumed.World().objectives;
        ASSERT_TRUE(resumed.Restore(save));
        ASSERT_EQ(resumed.World().objectives.size(), objectivesBefore.size());
        for (size_t key = 0; key < objectivesBefore.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, objectivesBefore[key].completed);
        }
        // The restore's own lines have no counterpart in the uninterrupted run, so they must go
        // before the logs are compared.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(WithoutProximity(resumed.Lines()), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

// No word of the block selects a table row: random blocks load and the level carries on.
TEST(Level20Test, RandomBlocksAndEventsNeverCrash) {
    // A fixed seed, so a failing round comes back with the same bytes and events on the next run.
    std::mt19937 random(20);
    for (int round = 0; round < 30; ++round) {
        // The plain harness and not the Level20 class, whose destructor checks ids against the
        // needs list; random events can bring up ids that are not in it. The movies are therefore
        // registered by hand.
        CLevelHarness level("Level20", CLevelHarness::LevelFolder());
        for (const char* movie : kMovies) level.World().movies.insert(movie);
        ASSERT_TRUE(level.Start());
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        const char* end = level.LoadBlock(bytes.data());
        // Loading takes 132 bytes, whatever they hold, out of the larger buffer. A change in the
        // size of the saved state shows up here.
        ASSERT_EQ(end, bytes.data() + 132);
        for (int code = 0; code < kLevelEventCount; ++code) {
            // These events are sent without a payload, and the movie event below needs a name, so
            // random words go only to the remaining codes.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded("END_LEVEL");
            } else {
                // The first word stays in the range of unit ids; the second and fourth can be any
                // value, negative ones included. A braced list is evaluated from left to right, so
                // the draws keep their order and the run stays repeatable.
                level.Event(code, {static_cast<int>(random() % 500), static_cast<int>(random()),
                                   static_cast<int>(random() % 40), static_cast<int>(random())});
            }
            // A frame after every tenth code lets the level act on what the events have latched,
            // before more of them arrive.
            if (code % 10 == 0) level.Frame();
        }
        // Gives timers with random contents time to run on. There is nothing to compare
        // afterwards; getting through all rounds is the result.
        level.RunFor(5000);
    }
}

}  // namespace level20_test
