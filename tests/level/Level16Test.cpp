// Level16 in the harness: the walkthrough from the goods yard to the exit, the concourse's zone
// streaming, the trains by phase, alert spawning by phase, the steam taps, the clerk's lines, the
// gate's identity check in its three stages and the identification, the siren's release, the line
// replayed from its own bank after a load, save and load along the walkthrough, and hostile blocks
// and events.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "player/script/GameFuncRows.h"
#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

namespace level16 {
#include "levels/Level16/Level16State.h"
}

// A named namespace: the unit tests are built in unity batches beside the other levels' tests.
namespace level16_test {

using level16::LevelState;

// Unit ids as the level's script knows them. The expected log lines in the tests spell the same
// numbers out as text ("unit 87"), so a change here must be made in those strings too.
constexpr int32_t kPlayer = 87;
constexpr int32_t kClerk = 75;
constexpr int32_t kGateGuard = 83;
const char* const kIdentified = "Level16_Identified";
const char* const kComplete = "Level16_Complete";

class Level16 : public CLevelHarness {
public:
    // Every id the level hands a row in these tests is in its needs list.
    ~Level16() { ExpectNeedsListed(*this); }
    // Both movies are made known to the fake world before the level starts. The test that erases
    // kIdentified shows the other path, in which the level goes on without the cut-scene.
    Level16() : CLevelHarness("Level16", LevelFolder()) {
        World().movies.insert(kIdentified);
        World().movies.insert(kComplete);
    }
    // The player's side and the player's own unit stand in these regions.
    void Regions(std::initializer_list<int32_t> regions) {
        // The new list replaces the old one, so a step that must keep a region has to name it
        // again, as the ticket step does with 33 and 34.
        World().playerRegions = regions;
        // Entries are pairs of unit and region, and only the player's are dropped, so other units
        // placed by a test stay where they are. The iterator is taken from erase because stepping
        // on from an erased entry would be invalid.
        for (auto it = World().unitInRegion.begin(); it != World().unitInRegion.end();) {
            it = it->first == kPlayer ? World().unitInRegion.erase(it) : std::next(it);
        }
        for (const int32_t region : regions) World().unitInRegion.insert({kPlayer, region});
    }
    // Returns the action the level offers the player in the present fake world, or 0 when it
    // offers nothing. Set the regions, held item and view cone before asking.
    int ContextQuery() { return Event(EvContextActionQuery::code, {kPlayer})[EvContextActionQuery::answer]; }
    void UseContext(int action) { Event(EvContextActionUsed::code, {kPlayer, action}); }
    // The event carries just the unit and a 0, so the finished state must already be in the fake
    // world when the level handles the event.
    void AnimationDone(int32_t state) {
        World().movementState[kPlayer] = state;
        Event(EvAnimationFinished::code, {kPlayer, 0});
    }
    // This is a copy of the level's block. Writing to it changes nothing in the level; StartWith
    // is the way to edit the state.
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The saved block is raw bytes, so the state is copied out and back instead of being
        // reached through a cast pointer, which could break alignment and aliasing rules. Bytes
        // beyond the state stay as saved.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Calls made by the start, the first frame and the restore are dropped, so the counts in
        // the tests begin with what the test itself does.
        ClearLog();
    }
    // The identity-check records the gate guard was last given for a region (bank name, lines).
    std::vector<std::string> CheckRecords(int32_t region) {
        // The records are passed by address, so they are read from the recorded calls and not from
        // the log's text. The result keeps the order of the calls, and a repeated call gives a
        // repeated entry.
        std::vector<std::string> out;
        for (const RecordedRowCall& call : Game().Recording().Calls()) {
            if (call.row != FindGameRow("UnitCheckIdInRegion") || call.arguments[0].integer != kGateGuard ||
                call.arguments[1].integer != region) {
                continue;
            }
            const auto* lines = reinterpret_cast<const IdCheckLines*>(call.arguments[2].address);
            if (!lines) {
                // A call without a record still takes a place in the list, so a test that compares
                // the whole list notices it.
                out.push_back("null");
                continue;
            }
            std::string text = Game().BankName(lines->bank);
            for (const uint16_t line : lines->lines) text += " " + std::to_string(line);
            out.push_back(text);
        }
        return out;
    }
};

// The record's text: the bank, then the four lines.
std::string Record(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    // Must stay in step with the text that CheckRecords builds: Record(850, 0, 775, 776) gives
    // "Level16.sbk 850 0 775 776".
    return "Level16.sbk " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
           std::to_string(d);
}

// Gives an edited block the entry flags that go with its phase. Phase 3 sets both flags, phase 2
// only the first and phase 1 neither. Flags already set are kept, because the bits are added and
// never cleared here.
void EnterPhase(LevelState& s, int32_t phase) {
    s.phase = phase;
    if (phase >= 2) s.flagsA |= level16::FA_PHASE2_ENTERED;
    if (phase >= 3) s.flagsA |= level16::FA_PHASE3_ENTERED;
}

using Step = std::function<void(Level16&)>;
// A step gets the level as an argument and captures nothing, so the same list can be run on
// several levels, whole or from a given index.
struct WalkStep {
    const char* name;
    Step run;
};

// The level's walkthrough: the goods yard's trains, the military yard, the concourse, the clerk
// and the ticket, the gate's two checks, the identification, the refuge and the exit.
std::vector<WalkStep> Walkthrough() {
    // Each step builds on the state left by those before it, so the order matters. The save and
    // load test picks its points by index (2 is "yard 2", 5 is "ticket", 7 is "second check"), so
    // a step added or removed before them shifts those points.
    return {
        {"arrival", [](Level16& l) {
             l.Regions({1});
             l.Frame(3);
         }},
        {"train A", [](Level16& l) {
             l.Regions({5});
             l.Frame(2);
             // Vehicle 95 reports waypoint 33, the end of its run. The fake world does not drive
             // the train here, so the test has to send the arrival itself.
             l.Event(EvWaypointReached::code, {95, 33});
             l.Frame();
         }},
        {"yard 2", [](Level16& l) {
             l.Regions({7});
             l.Frame(2);
         }},
        {"concourse", [](Level16& l) {
             l.Regions({9});
             l.Frame(2);
             l.Regions({33});
             l.Frame(2);
         }},
        {"clerk", [](Level16& l) {
             // The view cone, the held item and the ability to act are set before the query, since
             // the offer of action 28 is worked out from the world at that moment.
             l.World().inViewCone = {{kPlayer, kClerk}};
             l.World().holding = {{kPlayer, 128}};
             l.World().canTakeAction = {kPlayer};
             EXPECT_EQ(l.ContextQuery(), 28);
             l.UseContext(28);
             l.Frame();
             // Speech does not end by itself in this step. Ending the player's line lets the clerk
             // answer, and ending the clerk's line lets the exchange go on, so the two calls
             // cannot change places.
             l.Game().EndSpeech(kPlayer);
             l.Frame();
             l.Game().EndSpeech(kClerk);
             l.Frame();
         }},
        {"ticket", [](Level16& l) {
             l.AnimationDone(274);
             l.Regions({33, 34});
             l.Frame();
             l.Game().EndSpeech(kClerk);
             l.Regions({33});
             // Times are in milliseconds, here 1.2 seconds.
             l.RunFor(1200);
         }},
        {"first check", [](Level16& l) {
             l.Regions({4});
             l.Frame();
             l.Event(EvIdCheckJudged::code, {kPlayer, kGateGuard, 1});
             l.Frame();
         }},
        {"second check", [](Level16& l) {
             l.Event(EvIdCheckStartQuery::code, {kPlayer, kGateGuard, 0});
             l.RunFor(2000);
             // Item 45 must be in hand before the papers event. Without it the event leaves timer
             // 11 running, and that timer blows the cover.
             l.World().holding = {{kPlayer, 45}};
             l.EventNull(EvPapersShown::code);
             // Twelve seconds is longer than timer 11 needs, so had the papers not stopped it, the
             // cover would be blown before the guard's judgement.
             l.RunFor(12000);
             l.Event(EvIdCheckJudged::code, {kPlayer, kGateGuard, 1});
             l.Frame(3);
             // The identification goes on from the movie's end, which the test has to report. The
             // 7000 ms after it cover the six seconds until the cover is blown.
             l.MovieEnded(kIdentified);
             l.RunFor(7000);
         }},
        {"refuge", [](Level16& l) {
             l.Regions({58});
             l.Frame(2);
         }},
        {"exit", [](Level16& l) {
             l.Regions({3});
             l.Frame(2);
             // The mission's end waits for this movie to be reported as ended; the frames after it
             // let the level finish.
             l.MovieEnded(kComplete);
             l.Frame(5);
         }},
    };
}

TEST(Level16Test, WalkthroughEndsInSuccessOnce) {
    Level16 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // The list holds milestones, not the full log. A star at the end of a pattern leaves the rest
    // of the line open, such as a result the test does not care about.
    EXPECT_TRUE(level.InOrder({
        "VehiclePlaceAtWaypoint(vehicle 95, waypoint 32, 0)",
        "HudShowHint(text 2569471173)",
        "SeatSitDown(seat 175, unit 68, 1)*",
        "VehiclePlaceAtWaypoint(vehicle 98, waypoint 36, 0)",
        "UnitSay(unit 87, sound 852, bank Level16.sbk, 600, null)",
        "UnitSay(unit 75, sound 854, bank Level16.sbk, 600, null)",
        "GruntRemoveItemById(unit 87, item 128)*",
        "PlayerGiveItem(item 127)*",
        "UnitSetCheckIdItem(unit 83, item 45)",
        "TriggerEMovie(movie \"Level16_Identified\", 6) -> 1",
        "event 20 Level16_Identified",
        "TriggerEMovie(movie \"Level16_Complete\", 6) -> 1",
        "event 20 Level16_Complete",
        "SoundPlayMusic(bank Level16Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    })) << level.Dump();
    // Twenty more frames with the player still in the exit region would show an ending that runs
    // again.
    level.Frame(20);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    // The successful route passes through the identification, so a blown cover belongs to this
    // ending and does not prevent success.
    EXPECT_NE(level.State().flagsA & level16::FA_COVER_BLOWN, 0u);
}

TEST(Level16Test, InitLoadsTheTrainBankAndTheFirstFrameArmsTheTicketCheck) {
    Level16 level;
    ASSERT_TRUE(level.Start());
    EXPECT_TRUE(level.InOrder({"SoundLoadMusicBank(file \"Level16Music.sbk\")*", "SoundLoadBank(file \"Level16.sbk\")*",
                               "SoundLoadBank(file \"Level16Speech.sbk\")*", "SoundLoadBank(file \"Train.sbk\")*",
                               "SetTimeLimitFlag(bank Level16Speech.sbk)", "AnimLoadTable(*", "AnimLoadToSlot(*",
                               "LoadEnvironment(file \"OW_Level16.env\")*", "FaceTalkSetTable(*",
                               "MissionLoadMapImages(file \"MAPS_16.img\")*"}))
        << level.Dump();
    EXPECT_EQ(level.Count("AnimLoadToSlot(*"), 13);
    // Counted before the first frame, so these two are seated by the mission start itself.
    EXPECT_EQ(level.Count("SeatSitDown(*"), 2);
    level.Frame();
    // The first frame hands the guard the same record for regions 4 and 12, once each. The last
    // number, 776, changes to 777 later, in the three-stage test.
    EXPECT_EQ(level.CheckRecords(4), std::vector<std::string>{Record(850, 0, 775, 776)});
    EXPECT_EQ(level.CheckRecords(12), std::vector<std::string>{Record(850, 0, 775, 776)});
    EXPECT_EQ(level.Count("GruntGiveItem(unit 87, item 128)*"), 1);
    EXPECT_EQ(level.World().objectives.size(), 5u);

    // A restore gives no items again and seats nobody at the mission start.
    const HarnessSave save = level.Save();
    // The log still holds the start's item and seating calls, which would make the checks after
    // the restore fail.
    level.ClearLog();
    ASSERT_TRUE(level.Restore(save));
    level.Frame(2);
    EXPECT_TRUE(level.Never("GruntGiveItem(unit 87*")) << level.Dump();
    EXPECT_TRUE(level.Never("SeatSitDown(*"));
    // The seats themselves are added again by a restore, although nobody is sat down on them by
    // it.
    EXPECT_EQ(level.Count("SeatAdd(*"), 14);

    // Save, load, save, load: the objectives keep their count, keys and states.
    level.World().objectives[0].completed = true;
    const std::vector<FakeObjective> before = level.World().objectives;
    for (int round = 0; round < 2; ++round) {
        const HarnessSave again = level.Save();
        ASSERT_TRUE(level.Restore(again));
        // ASSERT and not EXPECT, because the loop below indexes the restored list by the old size
        // and would run past the end of a shorter one. A restore that appended would give 10
        // objectives instead of 5.
        ASSERT_EQ(level.World().objectives.size(), before.size());
        for (size_t key = 0; key < before.size(); ++key) {
            EXPECT_EQ(level.World().objectives[key].textId, before[key].textId);
            EXPECT_EQ(level.World().objectives[key].completed, before[key].completed);
        }
    }
}

// The concourse's zone steps, 0 to 4 and back, each with the region pair that moves it.
TEST(Level16Test, ZoneStreamingStepsWithTheirRegionPairs) {
    Level16 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // The rows form one path: each starts from the step that the row before it left. Forward moves
    // come from regions 33, 36, 45 and 41, backward moves from 40, 20 and 52. A row put in or
    // taken out changes what the later rows should give.
    const struct {
        std::initializer_list<int32_t> regions;
        int32_t step;
        const char* activation;  // a line the move makes, or ""
    } moves[] = {
        {{36}, 0, ""},                       // zone B's region before zone A: nothing
        {{33}, 1, "SeatSitDown(seat 91, unit 142, 1)*"},
        {{36, 40}, 1, ""},                   // both of the pair: no move
        {{36}, 2, "SeatSitDown(seat 124, unit 187, 1)*"},
        {{40}, 1, "HLOActivate(object 145)*"},
        {{36}, 2, ""},
        {{45, 20}, 2, ""},
        {{45}, 3, "HLOActivate(object 151)*"},
        {{20}, 2, ""},
        {{45}, 3, ""},
        {{41, 52}, 3, ""},
        {{41}, 4, "SeatSitDown(seat 136, unit 153, 1)*"},
        {{52}, 3, "HLODeactivate(object 188)*"},
    };
    for (const auto& move : moves) {
        // Cleared for every row, so the count of 1 below belongs to this move and not to an
        // earlier one.
        level.ClearLog();
        level.Regions(move.regions);
        level.Frame();
        // The first region is printed to tell the rows apart, so a row must not have an empty
        // region list.
        EXPECT_EQ(level.State().zoneStep, move.step) << *move.regions.begin();
        if (*move.activation) {
            EXPECT_EQ(level.Count(move.activation), 1) << move.activation << level.Dump();
        }
    }
    // Zone B's civilians came in once only, though zone B was entered twice.
    EXPECT_NE(level.State().flagsC & level16::FC_ZONE_B_ONCE, 0u);
}

TEST(Level16Test, TrainsRunOnlyInTheirPhase) {
    Level16 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // What the start and the first frame logged is dropped, so the counts below belong to the
    // trains.
    level.ClearLog();
    // Region 5 starts train A and shows its hint; region 6 is not tested in that frame.
    level.Regions({5, 6});
    level.Frame();
    EXPECT_EQ(level.Count("VehiclePlaceAtWaypoint(vehicle 95, waypoint 32, 0)"), 1);
    EXPECT_EQ(level.Count("HudShowHint(text 2569471173)"), 1);
    EXPECT_TRUE(level.Never("VehiclePlaceAtWaypoint(vehicle 97*"));
    EXPECT_FALSE(level.Game().Log().empty());
    // Region 6 gets its turn now that train A has already been started, though the player has not
    // moved. The second train brings no second hint.
    level.Frame();
    EXPECT_EQ(level.Count("VehiclePlaceAtWaypoint(vehicle 97, waypoint 34, 0)"), 1);
    EXPECT_EQ(level.Count("HudShowHint(*"), 1);

    // Train A at its end: deactivated, emitters stopped, started again 60 s later in phase 1.
    level.Regions({1});
    level.ClearLog();
    level.Event(EvWaypointReached::code, {95, 33});
    EXPECT_TRUE(level.InOrder({"HLODeactivate(object 95)*", "EmitterStop(emitter 0, 0)", "EmitterStop(emitter 8, 0)"})) << level.Dump();
    // 59000 ms is still short of the minute; the 1100 ms that follow bring it to 60100 and past
    // it. The log was cleared above, so the count of 1 is the restart alone.
    level.RunFor(59000);
    EXPECT_TRUE(level.Never("VehiclePlaceAtWaypoint(vehicle 95*"));
    level.RunFor(1100);
    EXPECT_EQ(level.Count("VehiclePlaceAtWaypoint(vehicle 95, waypoint 32, 0)"), 1);

    // Train C arriving in phase 1: deactivated, its timer runs out, it is not started again.
    level.ClearLog();
    level.Event(EvWaypointReached::code, {98, 37});
    EXPECT_EQ(level.Count("HLODeactivate(object 98)*"), 1);
    // The timer is started even in the wrong phase. The phase decides when it runs out: the level
    // is still in phase 1, so the expiry places no train.
    EXPECT_EQ(level.State().timerRunning[3], 1);
    level.RunFor(51000);
    EXPECT_EQ(level.State().timerRunning[3], 0);
    EXPECT_TRUE(level.Never("VehiclePlaceAtWaypoint(vehicle 98*"));
}

TEST(Level16Test, AlertSpawningIsArmedAndDisarmedByPhase) {
    // Each phase has its own spawn point: 23, 20 and 24. In these rows the last setup argument is
    // the phase less one, and the reset names the same point as the setup.
    const struct {
        int32_t phase;
        const char* armed;
        const char* disarmed;
    } cases[] = {
        {1, "SpawnPointSetup(spawn point 23, 2, 3, 0)*", "SpawnPointReset(spawn point 23, 1)*"},
        {2, "SpawnPointSetup(spawn point 20, 2, 3, 1)*", "SpawnPointReset(spawn point 20, 1)*"},
        {3, "SpawnPointSetup(spawn point 24, 2, 3, 2)*", "SpawnPointReset(spawn point 24, 1)*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        Level16 level;
        level.StartWith([&](LevelState& s) { EnterPhase(s, c.phase); });
        // The monitor's value drives the spawning: 1 arms the points of the current phase, and
        // going back to 0 disarms them. Several frames run after each change, and the counts of 1
        // show that the arming is not repeated in them.
        level.World().detectionMonitor = 1;
        level.Frame(3);
        EXPECT_EQ(level.Count(c.armed), 1) << level.Dump();
        EXPECT_EQ(level.State().alertSpawnMode, c.phase);
        level.World().detectionMonitor = 0;
        level.Frame(3);
        EXPECT_EQ(level.Count(c.disarmed), 1) << level.Dump();
    }
}

TEST(Level16Test, SteamTapsAreTimedActionsWithCameraAndSwap) {
    Level16 level;
    level.StartWith([](LevelState& s) { EnterPhase(s, 2); });
    // The scene for the first tap: phase 2, item 123 in hand, request 111 accepted and the player
    // in region 24.
    level.World().holding = {{kPlayer, 123}};
    level.World().acceptedRequests = {{kPlayer, 111}};
    level.Regions({24});
    EXPECT_EQ(level.ContextQuery(), 35);
    level.UseContext(35);
    EXPECT_TRUE(level.InOrder({"GruntStepToWaypoint(unit 87, waypoint 147)",
                               "PlayerStartTimedAction(87, 10, bank Level16.sbk, sound 2935, 112, 122, 5000)*"}))
        << level.Dump();
    // Held on: later events only test for the action's end.
    level.UseContext(35);
    EXPECT_EQ(level.Count("PlayerStartTimedAction(*"), 1);
    EXPECT_TRUE(level.Never("CameraSetActive(*"));
    // The fake world now reports the timed action as finished. The level learns of it at the next
    // use event, which is why action 35 is sent a third time.
    level.World().timedAction[0] = 1;
    level.UseContext(35);
    EXPECT_TRUE(level.InOrder({"CameraSetActive(camera 4)", "PlayerSetControl(0)*", "HLODeactivate(object 133)*",
                               "HLOActivate(object 134)*"}))
        << level.Dump();
    EXPECT_NE(level.State().flagsA & level16::FA_TAP1_DONE, 0u);
    // Done and running are separate bits. Running has to go when done is set, or a later cancel
    // would still find this tap under way.
    EXPECT_EQ(level.State().flagsA & level16::FA_TAP1_RUNNING, 0u);
    level.ClearLog();
    // The camera and the player's control come back on a timer, within these 1100 ms.
    level.RunFor(1100);
    EXPECT_TRUE(level.InOrder({"PlayerSetControl(1)*", "CameraSetActive(camera 0)"})) << level.Dump();
    // The done tap is offered no more.
    level.Regions({24});
    EXPECT_EQ(level.ContextQuery(), 0);
}

TEST(Level16Test, CancellingClearsOnlyTheLowestRunningTap) {
    Level16 level;
    level.StartWith([](LevelState& s) {
        EnterPhase(s, 2);
        // Two taps are marked as running at once to show the choice: one cancel event clears tap 2
        // and leaves tap 3 set.
        s.flagsA |= level16::FA_TAP2_RUNNING | level16::FA_TAP3_RUNNING;
    });
    level.Event(EvTimedActionCancelled::code, {kPlayer});
    // The mask keeps just the two bits in question, so other flags in the word cannot disturb the
    // comparison.
    EXPECT_EQ(level.State().flagsA & (level16::FA_TAP2_RUNNING | level16::FA_TAP3_RUNNING), level16::FA_TAP3_RUNNING);
    EXPECT_EQ(level.Count("UnitRequestAction(unit 87, 113)*"), 1);
}

// The clerk's counter: the player's question, the clerk's answer without the money, his reminder
// twice five seconds apart, stopped by handing over the money.
class ClerkCounter : public Level16 {
public:
    void Ask() {
        StartWith([](LevelState& s) { EnterPhase(s, 3); });
        World().inViewCone = {{kPlayer, kClerk}};
        World().canTakeAction = {kPlayer};
        ASSERT_EQ(ContextQuery(), 28);
        UseContext(28);
        Game().EndSpeech(kPlayer);
    }
};

TEST(Level16Test, ClerkWithoutMoneyRepeats855TwiceFiveSecondsApart) {
    ClerkCounter level;
    level.Ask();
    EXPECT_EQ(level.Count("UnitSay(unit 75, sound 854, bank Level16.sbk, 600, null)"), 1) << level.Dump();
    level.Game().EndSpeech(kClerk);
    // The five seconds count from the end of the clerk's line: nothing is heard at 4900 ms, and
    // the reminder is there by 5100.
    level.RunFor(4900);
    EXPECT_TRUE(level.Never("UnitSay(unit 75, sound 855*"));
    level.RunFor(200);
    EXPECT_EQ(level.Count("UnitSay(unit 75, sound 855, bank Level16.sbk, 600, null)"), 1);
    level.Game().EndSpeech(kClerk);
    level.RunFor(5000);
    EXPECT_EQ(level.Count("UnitSay(unit 75, sound 855*"), 2);
    level.Game().EndSpeech(kClerk);
    // Four more intervals pass without a third reminder, so the count stays at 2.
    level.RunFor(20000);
    EXPECT_EQ(level.Count("UnitSay(unit 75, sound 855*"), 2);
}

TEST(Level16Test, HandingOverTheMoneyStopsTheReminder) {
    ClerkCounter level;
    level.Ask();
    level.Game().EndSpeech(kClerk);
    level.RunFor(5100);
    level.Game().EndSpeech(kClerk);
    level.World().holding = {{kPlayer, 128}};
    // With item 128 in hand the same counter offers action 19, the handing over, in place of the
    // question, 28.
    EXPECT_EQ(level.ContextQuery(), 19);
    level.UseContext(19);
    EXPECT_EQ(level.Count("GruntRemoveItemById(unit 87, item 128)*"), 1);
    level.RunFor(15000);
    // The one reminder is the one said before the money changed hands, during the 5100 ms above;
    // the following 15 seconds add none.
    EXPECT_EQ(level.Count("UnitSay(unit 75, sound 855*"), 1);
    EXPECT_EQ(level.State().timerRunning[8] + level.State().timerRunning[9], 0);
}

TEST(Level16Test, IdCheckRecordsInThreeStagesAndThePapersStopTimer11) {
    for (const bool papersHeld : {true, false}) {
        SCOPED_TRACE(papersHeld);
        Level16 level;
        level.StartWith([](LevelState& s) { EnterPhase(s, 3); });
        level.Regions({4});
        // The end of animation 274 gives the guard the record ending in 777. The 776 record from
        // the first frame is not in the list, because StartWith cleared the log.
        level.AnimationDone(274);
        EXPECT_EQ(level.CheckRecords(4), std::vector<std::string>{Record(850, 0, 775, 777)});
        // A judgement of 1 at the first check moves the guard on to the second: item 127 is taken
        // off his check, item 45 is put in its place, and a new record is added for the same
        // region.
        level.Event(EvIdCheckJudged::code, {kPlayer, kGateGuard, 1});
        EXPECT_EQ(level.CheckRecords(4), (std::vector<std::string>{Record(850, 0, 775, 777), Record(0, 0, 0, 775)}));
        EXPECT_TRUE(level.InOrder({"UnitClearCheckIdItem(unit 83, item 127)", "UnitSetCheckIdMode(unit 83, 0)",
                                   "UnitSetCheckIdItem(unit 83, item 45)"}))
            << level.Dump();
        level.Event(EvIdCheckStartQuery::code, {kPlayer, kGateGuard, 0});
        EXPECT_EQ(level.State().timerRunning[10], 1);
        EXPECT_EQ(level.State().timerRunning[11], 1);
        if (papersHeld) level.World().holding = {{kPlayer, 45}};
        // Showing papers stops timer 10 in both cases, but timer 11 only when item 45 is really
        // held.
        level.EventNull(EvPapersShown::code);
        EXPECT_EQ(level.State().timerRunning[10], 0);
        EXPECT_EQ(level.State().timerRunning[11], papersHeld ? 0 : 1);
        // 10.1 seconds are enough for a timer 11 left running to expire, so the cover is blown
        // exactly in the case without the papers.
        level.RunFor(10100);
        EXPECT_EQ((level.State().flagsA & level16::FA_COVER_BLOWN) != 0, !papersHeld);
    }
}

TEST(Level16Test, IdentificationBlowsTheCoverSixSecondsAfterTheCutScene) {
    Level16 level;
    level.StartWith([](LevelState& s) {
        EnterPhase(s, 3);
        s.flagsA |= level16::FA_TICKET_BOUGHT;
        // These flags put the level straight at the second check, so the judgement below leads to
        // the identification and not to another request for papers.
        s.flagsB |= level16::FB_SECOND_CHECK_ARMED | level16::FB_SECOND_CHECK_STARTED;
    });
    level.Regions({4});
    level.Event(EvIdCheckJudged::code, {kPlayer, kGateGuard, 1});
    // The status is 0 while the cut-scene plays. In the next test, where the movie is missing, it
    // is 2.
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 0);
    EXPECT_EQ(level.State().movieKind, 2);
    // The cut-scene's own time does not count on the timers.
    level.RunFor(30000);
    level.MovieEnded(kIdentified);
    EXPECT_TRUE(level.InOrder({"event 20 Level16_Identified", "TimeSince(*", "HudShowHint(text 2055848568)"}))
        << level.Dump();
    EXPECT_EQ(level.State().timerRunning[14], 1);
    // 5900 ms after the movie's end the cover still holds; 200 more make 6100 and pass the six
    // seconds.
    level.RunFor(5900);
    EXPECT_EQ(level.State().flagsA & level16::FA_COVER_BLOWN, 0u);
    level.RunFor(200);
    EXPECT_NE(level.State().flagsA & level16::FA_COVER_BLOWN, 0u);
}

TEST(Level16Test, IdentificationWithoutItsCutSceneStillMarksThePlayer) {
    Level16 level;
    // Must come before StartWith and after the constructor, which registers the movie.
    level.World().movies.erase(kIdentified);
    level.StartWith([](LevelState& s) {
        EnterPhase(s, 3);
        s.flagsB |= level16::FB_SECOND_CHECK_ARMED;
    });
    level.Event(EvIdCheckJudged::code, {kPlayer, kGateGuard, 1});
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 2);
    // The mark has to be set on this path too, although no movie end will ever be reported to the
    // level.
    EXPECT_NE(level.State().flagsA & level16::FA_IDENTIFIED, 0u);
}

// The concourse's own check (it runs before the common checks) blows the cover first, so guard
// 84's line of the common check is not said.
TEST(Level16Test, LeavingRegion4AfterTheCutSceneBlowsTheCoverAtOnce) {
    Level16 level;
    level.StartWith([](LevelState& s) {
        EnterPhase(s, 3);
        // Sets the moment after the cut-scene without playing it. Being anywhere but region 4 is
        // then enough, without waiting for the six seconds.
        s.flagsB |= level16::FB_ID_CUTSCENE_ENDED;
    });
    level.Regions({1});
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitEndDistracted(unit 83)", "UnitSetTarget(unit 84, unit 87)"})) << level.Dump();
    // The flag is cleared once it has been acted on, so later frames do not blow the cover a
    // second time through this check.
    EXPECT_EQ(level.State().flagsB & level16::FB_ID_CUTSCENE_ENDED, 0u);
    EXPECT_NE(level.State().flagsA & level16::FA_COVER_BLOWN, 0u);
}

// The alarm's siren: the concourse's entry releases it, then the alarm's end releases it again; the
// second release does nothing.
TEST(Level16Test, DoubleSirenReleaseDoesNothing) {
    Level16 level;
    level.StartWith([](LevelState& s) { EnterPhase(s, 2); });
    // In phase 2 the end of animation 4 is what switches the alarm on.
    level.AnimationDone(4);
    EXPECT_EQ(level.Count("SoundStartEmitter(bank Level16.sbk, sound 2845, null, 400)*"), 1) << level.Dump();
    EXPECT_EQ(level.World().emitters.size(), 1u);
    level.Regions({9});
    level.Frame();
    // Both the concourse's entry and the alarm's end ask for the release, yet a single call
    // reaches the game, so the handle is not released twice.
    EXPECT_EQ(level.Count("SoundReleaseEmitter(*"), 1) << level.Dump();
    EXPECT_TRUE(level.World().emitters.empty());
    EXPECT_EQ(level.State().flagsB & level16::FB_ALARM_ON, 0u);
}

// The alarm switched on twice: the first siren is released before the second starts, so no siren
// is left running that nothing can stop.
TEST(Level16Test, SecondAlarmReplacesTheSiren) {
    Level16 level;
    level.StartWith([](LevelState& s) { EnterPhase(s, 2); });
    level.AnimationDone(4);
    level.AnimationDone(4);
    EXPECT_EQ(level.Count("SoundStartEmitter(bank Level16.sbk, sound 2845, null, 400)*"), 2);
    // Two starts but one live emitter, which shows that the first was released in between.
    EXPECT_EQ(level.World().emitters.size(), 1u);
    level.RunFor(61000);  // timer 0 switches it off
    EXPECT_TRUE(level.World().emitters.empty());
}

// A line under way at saving comes back after loading from the bank it was said from; a save with
// the word 0 (older saves) keeps the speech bank. The looping emitters come back from the flags.
TEST(Level16Test, RestoreReplaysTheLineFromItsBankAndRestartsEmitters) {
    const struct {
        int32_t speaker;
        uint16_t line;
        uint16_t bank;
        const char* replay;
    } cases[] = {
        {kClerk, 855, level16::kLineBankLevel, "UnitSay(unit 75, sound 855, bank Level16.sbk, 600, null)"},
        {78, 857, level16::kLineBankSpeech, "UnitSayDefault(unit 78, sound 857, bank Level16Speech.sbk, 600)"},
        {kClerk, 855, 0, "UnitSayDefault(unit 75, sound 855, bank Level16Speech.sbk, 600)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replay);
        Level16 level;
        // StartWith already restores once and then clears the log, so the replay is checked on a
        // second save and load below.
        level.StartWith([&](LevelState& s) {
            EnterPhase(s, 3);
            s.lastSpeaker = c.speaker;
            s.lastLine = c.line;
            s.lastLineBank = c.bank;
            s.flagsB |= level16::FB_STEAM_RUNNING;
            s.flagsD |= level16::FD_RUMBLE;
        });
        EXPECT_EQ(level.Count(c.replay), 0);  // the log was cleared after the restore
        const HarnessSave save = level.Save();
        ASSERT_TRUE(level.Restore(save));
        EXPECT_TRUE(level.InOrder({"event 77", c.replay})) << level.Dump();
        EXPECT_EQ(level.Count("SoundStartEmitter(bank Level16.sbk, sound 784, null, 400)*"), 1);
        EXPECT_EQ(level.Count("SoundStartEmitter(bank Train.sbk, sound 3790, null, 400)*"), 1);
        // The edit sets no alarm flag, so the siren must stay silent while the two looping
        // emitters come back.
        EXPECT_TRUE(level.Never("SoundStartEmitter(bank Level16.sbk, sound 2845*"));
    }
}

TEST(Level16Test, EndingsRunOnce) {
    const struct {
        int code;
        int32_t unit;
        const char* ending;
    } cases[] = {{EvUnitKilled::code, kPlayer, "MissionEnd(1, 1)"},
                 {EvUnitSurrendered::code, kPlayer, "MissionEnd(1, 1)"}};
    for (const auto& c : cases) {
        Level16 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // The event is sent twice before a frame runs; the second must find the mission already
        // ending.
        level.Event(c.code, {c.unit, -1});
        level.Event(c.code, {c.unit, -1});
        level.Frame(3);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
        EXPECT_EQ(level.Count(c.ending), 1);
        EXPECT_EQ(level.Count("SoundPlayMusic(bank Level16Music.sbk, sound 25, 1)*"), 1);
    }
    Level16 level;
    ASSERT_TRUE(level.Start());
    // This event ends the mission directly, without the closing movie and even before a first
    // frame.
    level.EventNull(EvCompleteLevel::code);
    EXPECT_EQ(level.Count("MissionEnd(2, 0)"), 1);
}

// Saves at points of the walkthrough; the restored module, fed the rest of the walkthrough, asks
// the same of the game as the run that was never interrupted, with the same objectives.
TEST(Level16Test, SaveAndLoadAlongTheWalkthroughGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    for (const size_t point : {size_t(2), size_t(5), size_t(7)}) {
        SCOPED_TRACE(steps[point].name);
        // Gives the log of an uninterrupted run on a level of its own, from the same step onward.
        const std::vector<std::string> expected = StraightRunFrom<Level16>(steps, point);

        Level16 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const HarnessSave save = resumed.Save();
        const std::vector<FakeObjective> objectivesBefore = resumed.World().objectives;
        ASSERT_TRUE(resumed.Restore(save));
        ASSERT_EQ(resumed.World().objectives.size(), objectivesBefore.size());
        for (size_t key = 0; key < objectivesBefore.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].completed, objectivesBefore[key].completed);
        }
        // The restore makes calls that the uninterrupted run never made, so they are dropped
        // before the two logs are compared line by line.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(resumed.Lines(), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

TEST(Level16Test, BlocksWithIndicesOutsideTheirTablesAreRefused) {
    // The refused values lie outside the ranges 1 to 3 for the phase, 0 to 4 for the zone step, 0
    // to 3 for the spawn mode and 0 to 1 for the line bank. The last two rows guard against
    // refusing too much.
    const struct {
        const char* name;
        std::function<void(LevelState&)> edit;
        bool loads;
    } cases[] = {
        {"phase 7", [](LevelState& s) { s.phase = 7; }, false},
        {"phase 0", [](LevelState& s) { s.phase = 0; }, false},
        {"zone step 9", [](LevelState& s) { s.zoneStep = 9; }, false},
        {"zone step -1", [](LevelState& s) { s.zoneStep = -1; }, false},
        {"alert spawn mode 4", [](LevelState& s) { s.alertSpawnMode = 4; }, false},
        {"line bank 2", [](LevelState& s) { s.lastLineBank = 2; }, false},
        {"phase 3, step 4", [](LevelState& s) { s.phase = 3; s.zoneStep = 4; }, true},
        {"conversation 9 (only compared)", [](LevelState& s) { s.conversation = 9; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level16 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // The block comes from a real save and has one row's edit applied, so a refusal can be put
        // down to that edit.
        HarnessSave changed = level.Save();
        LevelState state;
        std::memcpy(&state, changed.block.data(), sizeof state);
        c.edit(state);
        std::memcpy(changed.block.data(), &state, sizeof state);
        level.Unload();
        Level16 restored;
        EXPECT_EQ(restored.Restore(changed), c.loads);
        // An accepted block is also run for a few frames, since an odd value could do its harm
        // after loading.
        if (c.loads) restored.Frame(5);
    }
}

TEST(Level16Test, RandomBlocksAndEventsNeverCrash) {
    // The seed is fixed and the generator's sequence is set by the standard, so a failing round
    // comes back on the next run.
    std::mt19937 random(16);
    int refused = 0;
    for (int round = 0; round < 40; ++round) {
        // The plain harness is used and not Level16, whose destructor would hold the random ids
        // sent below against the needs list.
        CLevelHarness level("Level16", CLevelHarness::LevelFolder());
        level.World().movies.insert(kIdentified);
        ASSERT_TRUE(level.Start());
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        if (round % 2) {
            // Half the rounds keep the indices in range, so that the events run on the odd block.
            const int32_t phase = static_cast<int32_t>(random() % 3) + 1;
            const int32_t step = static_cast<int32_t>(random() % 5);
            const int32_t mode = static_cast<int32_t>(random() % 4);
            const uint16_t bank = static_cast<uint16_t>(random() % 2);
            // The value is copied in by its offset because the buffer is a plain char array with
            // no LevelState object in it.
            std::memcpy(bytes.data() + offsetof(LevelState, phase), &phase, 4);
            std::memcpy(bytes.data() + offsetof(LevelState, zoneStep), &step, 4);
            std::memcpy(bytes.data() + offsetof(LevelState, alertSpawnMode), &mode, 4);
            std::memcpy(bytes.data() + offsetof(LevelState, lastLineBank), &bank, 2);
        }
        // Null means that the level refused the block; otherwise the pointer is one past the last
        // byte it read, which is checked against 188 below.
        const char* end = level.LoadBlock(bytes.data());
        if (!end) {
            ++refused;
            continue;
        }
        EXPECT_EQ(end, bytes.data() + 188);
        for (int code = 0; code < kLevelEventCount; ++code) {
            // These events are sent without a payload, and the movie event needs a name, so
            // neither gets the random numbers used for the rest.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded(kIdentified);
            } else {
                // Values in a braced list are evaluated from left to right, so the random numbers
                // fall in the same places on every run. The casts also let negative numbers
                // through.
                level.Event(code, {static_cast<int>(random() % 500), static_cast<int>(random()),
                                   static_cast<int>(random() % 40), static_cast<int>(random())});
            }
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(5000);
    }
    // Both outcomes must occur. A random 32-bit phase is in range about 3 times in 4 billion, so
    // the 20 even rounds are as good as sure to be refused, and at least one of the 20 odd rounds
    // has to load.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 40);
}

}  // namespace level16_test
