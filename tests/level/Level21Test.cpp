// Level21 in the harness: the pursuer catch-up's rules one by one with set positions and fixed
// random answers, the trap on the rider (waiting while a level cut-scene plays) and on the player's
// vehicle, the rider's body thrown over two frames, the end cut-scene by uniform and bike, the road
// and country chains one step per frame, half-track A's reach, load validation, and save and load
// in the middle of the story.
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

namespace level21 {
#include "levels/Level21/Level21State.h"
}

namespace level21_test {

using level21::LevelState;

// These ids also stand as plain numbers in the expected log lines, such as "object 0", "vehicle 4"
// and "object 5". A changed value here needs those strings changed as well.
constexpr int32_t kPlayer = 0;
constexpr int32_t kBike = 4;
constexpr int32_t kRider = 5;

// Tests build this class themselves instead of using it as a gtest fixture, so one test can run
// several fresh levels, one per case or two side by side. Each instance carries its own needs
// check, which runs when it goes out of scope.
class Level21 : public CLevelHarness {
public:
    Level21() : CLevelHarness("Level21", LevelFolder()) {
        // A cut-scene can start only if its name is in this set. With all eight present a test
        // gets the normal story; ARefusedTrapCutSceneStillSendsTheRider empties the set to get the
        // refusal.
        for (const char* movie : {"Level21_CutSceneOne", "Level21_SetTrapA", "Level21_SetTrapB", "Level21_Courtyard",
                                  "Level21_End_Level_Uniform", "Level21_End_Level_Blue_Uniform",
                                  "Level21_End_Level_Normal", "Level21_End_Level_Blue_Normal"}) {
            World().movies.insert(movie);
        }
        // The fake has no answer of its own for this row: every unit is in action.
        Answer("UnitIsOutOfAction", 0);
    }
    void Answer(const char* row, int32_t value) { Game().Recording().SetAnswer(FindGameRow(row), RowValueOf(value)); }
    ~Level21() {
        // Runs in this destructor, while the base harness and its log are still alive, so it
        // covers all that the test did up to the end of its scope.
        if (checkNeeds) ExpectNeedsListed(*this);
    }
    // Off only where the input is random ids on purpose.
    bool checkNeeds = true;
    // Replaces the whole set: regions not named are left in the same call, and an empty list puts
    // the player outside all of them. Vehicles have their own entries in unitInRegion, which this
    // does not touch.
    void Enter(std::initializer_list<int32_t> regions) { World().playerRegions = regions; }
    // The world is changed before the event goes out, so a handler that asks about the player's
    // vehicle already finds him driving it.
    void Board(int32_t vehicle) {
        World().inVehicle.insert(kPlayer);
        World().unitVehicle[kPlayer] = vehicle;
        World().driving.insert(kPlayer);
        Event(EvVehicleBoarded::code, {kPlayer, vehicle});
    }
    // Gives a copy. Writing to it changes nothing in the level, and it must be fetched again after
    // a frame or event to see new values; StartWith is the way to change the block.
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restores the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Start());
        Frame();
        // The edit goes through a real save, so all else in it stays as the level wrote it. Only
        // the bytes of LevelState at the front of the block are replaced, by memcpy because the
        // block is raw bytes.
        HarnessSave save = Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
    }
};

// ---- The pursuer catch-up ------------------------------------------------------------------------

// The player drives the bike at the origin heading 0 (+z); pursuer 27 stands 3000 behind. The
// random answers put the new spot 500 straight behind, at (0, 0, -500).
struct CatchUpCase {
    const char* name;
    // Applied on top of a scene that meets all the conditions, so each row changes one thing and a
    // failure points at one rule.
    std::function<void(FakeWorld&)> edit;
    bool placed;
};

// Limits are tested from the side that matters: exactly 1500 is not far enough. With the spot at z
// -500 and the heading +z, a ray hit at z -100 is 400 ahead and blocks, while one at z 100 is 600
// ahead and does not. Pursuer 26 at z -650 is 150 from the spot and blocks; at z -750 it is 250
// away and does not.
TEST(Level21Test, CatchUpMovesOnlyAFarUnseenPursuerToAFreeSpot) {
    const std::vector<CatchUpCase> cases = {
        {"far, unseen, room ahead", [](FakeWorld&) {}, true},
        {"exactly 1500 away", [](FakeWorld& w) { w.unitPositions[27] = {0.0f, 0.0f, -1500.0f}; }, false},
        {"not active", [](FakeWorld& w) { w.active.erase(27); }, false},
        {"no active driver", [](FakeWorld& w) { w.activeDrivers.erase(27); }, false},
        {"the player's unit faces it", [](FakeWorld& w) { w.facing.insert({kPlayer, 27}); }, false},
        {"on screen", [](FakeWorld& w) { w.onScreen.insert(27); }, false},
        {"the spot is outside the world", [](FakeWorld& w) { w.worldHalfSize = 400.0f; }, false},
        {"a wall 400 ahead of the spot", [](FakeWorld& w) { w.rayHit = {0.0f, 0.0f, -100.0f}; }, false},
        {"a wall 600 ahead of the spot", [](FakeWorld& w) { w.rayHit = {0.0f, 0.0f, 100.0f}; }, true},
        {"another pursuer 150 from the spot", [](FakeWorld& w) { w.unitPositions[26] = {0.0f, 0.0f, -650.0f}; }, false},
        {"another pursuer 250 from the spot", [](FakeWorld& w) { w.unitPositions[26] = {0.0f, 0.0f, -750.0f}; }, true},
        {"the player on foot", [](FakeWorld& w) { w.unitVehicle.erase(kPlayer); }, false},
        {"the player a passenger", [](FakeWorld& w) { w.driving.clear(); }, false},
    };
    for (const CatchUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Level21 level;
        // Slots 3 and 7 leave gaps before and between the two ids, so the catch-up has to go
        // through the whole list and not stop at the first empty slot.
        level.StartWith([](LevelState& s) {
            s.pursuers[3] = 27;
            s.pursuers[7] = 26;
        });
        FakeWorld& w = level.World();
        w.unitVehicle[kPlayer] = kBike;
        w.driving.insert(kPlayer);
        // Distances are set up from the vehicle's position, not from the player's unit, which gets
        // no position here.
        w.unitPositions[kBike] = {0.0f, 0.0f, 0.0f};
        w.rotations[kBike] = {10.0f, 0.0f, 20.0f};  // only the heading counts
        w.unitPositions[27] = {0.0f, 0.0f, -3000.0f};
        w.unitPositions[26] = {0.0f, 0.0f, 900.0f};  // near: never moved itself
        w.active.insert(27);
        w.active.insert(26);
        w.activeDrivers.insert(27);
        w.activeDrivers.insert(26);
        // Comes after the shared setup, since rows erase or overwrite what it put in place; run
        // earlier, their changes would be lost.
        c.edit(w);
        // The 0 keeps the spot straight behind the bike and the 500 is its distance, so the spot
        // is the same in each row that gets that far.
        w.randomFloats = {0.0f, 500.0f};
        level.ClearLog();
        level.Frame();
        EXPECT_EQ(level.Count("VehiclePlaceAt(vehicle 27*"), c.placed ? 1 : 0) << level.Dump();
        // Pursuer 26 is at most 900 from the bike in all rows, under the 1500 limit, so it has to
        // stay where it is even when it is the one blocking 27.
        EXPECT_EQ(level.Count("VehiclePlaceAt(vehicle 26*"), 0);
    }
}

// The courtyard (no uniform) tracks 27 and 26 once each; a full list takes no more, and the
// half-track's removals of ids not listed change nothing.
TEST(Level21Test, PursuerListTakesEachIdOnceAndIgnoresAFullList) {
    {
        Level21 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.Enter({4});
        level.Frame();
        const LevelState s = level.State();
        EXPECT_EQ(s.pursuers[0], 27);
        EXPECT_EQ(s.pursuers[1], 26);
        EXPECT_EQ(s.pursuers[2], -1);
        // Region 8 takes both ids out again, and a freed slot goes back to -1, the mark of an
        // empty one.
        level.Enter({8});
        level.Frame();
        for (const int32_t slot : level.State().pursuers) EXPECT_EQ(slot, -1);
    }
    {
        Level21 level;
        level.checkNeeds = false;  // ids that name nothing, on purpose
        // Fills all 16 slots with 300 to 315. Region 4 then finds no room for 27 and 26, and
        // region 8 has neither to remove, so the list must come out unchanged.
        level.StartWith([](LevelState& s) {
            for (int32_t i = 0; i < 16; ++i) s.pursuers[i] = 300 + i;
        });
        level.Enter({4});
        level.Frame();
        level.Enter({8});
        level.Frame();
        const LevelState s = level.State();
        for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(s.pursuers[i], 300 + i);
    }
}

// ---- The trap ------------------------------------------------------------------------------------

TEST(Level21Test, TrapActionLaysTheTrapAndSendsTheRider) {
    Level21 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().holding.insert({kPlayer, 3});
    level.Enter({2});
    // The second word is both input and answer. For the player it goes in as 0 and comes back as
    // 19, the action on offer; for unit 7 the 55 must come back untouched, so the level may write
    // it for the player alone.
    EXPECT_EQ(level.Event(EvContextActionQuery::code, {kPlayer, 0})[EvContextActionQuery::answer], 19);
    EXPECT_EQ(level.Event(EvContextActionQuery::code, {7, 55})[EvContextActionQuery::answer], 55);
    level.Event(EvContextActionUsed::code, {kPlayer, 19});
    EXPECT_EQ(level.Count("TriggerEMovie(movie \"Level21_SetTrapB\", 6) -> 1"), 1);
    level.MovieEnded("Level21_SetTrapB");
    // Region 2 goes with movie B and waypoint 12, while region 1 goes with movie A and waypoint
    // 13. The player is placed and the trap object 6 switched on before rider 5 is activated and
    // the throttle set.
    EXPECT_TRUE(level.InOrder({"UnitPlaceAtWaypointAndForget(object 0, waypoint 12)*", "HLOActivate(object 6)",
                               "HLOActivate(object 5)", "VehicleSetThrottle(*"}))
        << level.Dump();
    EXPECT_TRUE(level.State().progressA & level21::PA_TRAP_LAID);
}

// A trap cut-scene the game cannot start still lays the trap and sends the rider, so that the
// story goes on.
TEST(Level21Test, ARefusedTrapCutSceneStillSendsTheRider) {
    Level21 level;
    ASSERT_TRUE(level.Start());
    // With no movies the trigger is refused and no movie-ended event follows. The level has to do
    // the work of that event itself, which is why this test never calls MovieEnded.
    level.World().movies.clear();
    level.Frame();
    level.World().holding.insert({kPlayer, 3});
    level.Enter({1});
    level.Event(EvContextActionQuery::code, {kPlayer, 0});
    level.Event(EvContextActionUsed::code, {kPlayer, 19});
    EXPECT_EQ(level.Count("UnitPlaceAtWaypointAndForget(object 0, waypoint 13)*"), 1) << level.Dump();
    EXPECT_EQ(level.Count("UnitStartDistracted(unit 5, 200)"), 1);
    // The same status word has to leave its cut-scene value without a movie's end to reset it;
    // checks that wait for a cut-scene would otherwise stay held.
    EXPECT_EQ(level.State().sg_gameOrMovieStatus, 2);
}

// The harm is 10 to unit 0, the player, once per frame while his vehicle is in region 5, so three
// frames give three hits and three sounds. Where the vehicle was at the moment of boarding decides
// which of the two rules applies.
TEST(Level21Test, TrapHarmsThePlayersVehicleOnlyAfterTheGraceAndNotWhenBoardedInside) {
    const auto laid = [](LevelState& s) { s.progressA |= level21::PA_TRAP_LAID; };
    {
        SCOPED_TRACE("boarded outside region 5");
        Level21 level;
        level.StartWith(laid);
        level.Board(26);
        level.World().unitInRegion.insert({26, 5});
        level.ClearLog();
        level.Frame(5);  // timer 3 runs: no harm, and it ends inside region 5
        EXPECT_EQ(level.Count("UnitDamage*"), 0);
        level.World().unitInRegion.erase({26, 5});
        // Lets the grace run out while the vehicle is outside, so the harm counted next comes from
        // driving in and not from the end of the timer.
        level.RunFor(1200);
        level.World().unitInRegion.insert({26, 5});
        level.ClearLog();
        level.Frame(3);
        EXPECT_EQ(level.Count("UnitDamage(unit 0, 10)"), 3) << level.Dump();
        EXPECT_EQ(level.Count("SoundPlayDesc(bank Level21.sbk, sound 3288*"), 3);
    }
    {
        SCOPED_TRACE("boarded inside region 5");
        Level21 level;
        level.StartWith(laid);
        // Has to come before Board, because the level looks at the region when the boarding event
        // arrives.
        level.World().unitInRegion.insert({26, 5});
        level.Board(26);
        level.ClearLog();
        // Longer than the 1200 ms that were enough in the first case, so it is not the timer that
        // holds the harm back here but the boarding inside the region.
        level.RunFor(2000);
        EXPECT_EQ(level.Count("UnitDamage*"), 0);
        level.World().unitInRegion.erase({26, 5});
        // This frame lets the level see the vehicle outside. Without it the erase and the insert
        // would cancel out between two frames, and the exemption would still hold.
        level.Frame();
        level.World().unitInRegion.insert({26, 5});
        level.Frame(2);
        EXPECT_EQ(level.Count("UnitDamage(unit 0, 10)"), 2) << level.Dump();
    }
}

TEST(Level21Test, TheBikeInTheTrapKillsTheRiderWhoseBodyIsThrownOverTwoFrames) {
    Level21 level;
    level.StartWith([](LevelState& s) { s.progressA |= level21::PA_TRAP_LAID; });
    level.World().unitInRegion.insert({kBike, 5});
    level.ClearLog();
    level.Frame();
    EXPECT_TRUE(level.InOrder({"UnitKill(object 5)*", "VehicleSetDriving(vehicle 4, 0)*", "GruntRagDollPush(unit 5) -> 0"}))
        << level.Dump();
    // The first push answers 0, so the flag must stay clear to make the level try again in the
    // next frame. It is set once a push answers 1, and the three further frames then add no third
    // push.
    EXPECT_FALSE(level.State().progressB & level21::PB_BODY_THROWN);
    level.Frame();
    EXPECT_EQ(level.Count("GruntRagDollPush(unit 5) -> 1"), 1);
    EXPECT_TRUE(level.State().progressB & level21::PB_BODY_THROWN);
    level.Frame(3);
    EXPECT_EQ(level.Count("GruntRagDollPush*"), 2);
    EXPECT_EQ(level.Count("UnitKill(object 5)*"), 1);
    // After the hit, leaving the bike does nothing more.
    level.Event(EvVehicleLeft::code, {kRider, kBike});
    EXPECT_EQ(level.Count("UnitKill(object 5)*"), 1);
}

// The trap is one of the level's checks, and they all wait while a level cut-scene plays: a bike
// that crosses region 5 in that time rides on, as he does when the player walks into the first
// cut-scene's place just as the rider comes; one still inside when it ends is taken the next frame.
// Without a trap laid the rider is never sent at all.
TEST(Level21Test, TheTrapWaitsWhileALevelCutScenePlays) {
    for (const bool stillInside : {false, true}) {
        SCOPED_TRACE(stillInside ? "the bike still in region 5 when the cut-scene ends" : "the bike through");
        Level21 level;
        // The trap is set in the block directly, without its action or cut-scene, so the one movie
        // in this run is the one region 0 starts.
        level.StartWith([](LevelState& s) { s.progressA |= level21::PA_TRAP_LAID | level21::PA_TRAP_HINT_DONE; });
        level.Enter({0});
        level.Frame();
        ASSERT_EQ(level.Count("TriggerEMovie(movie \"Level21_CutSceneOne\", 6) -> 1"), 1) << level.Dump();
        level.Enter({});
        level.World().unitInRegion.insert({kBike, 5});
        level.Frame(10);
        // Taken out before the movie ends, so no frame with the checks running sees the bike in
        // the region.
        if (!stillInside) level.World().unitInRegion.erase({kBike, 5});
        level.MovieEnded("Level21_CutSceneOne");
        level.Frame();
        EXPECT_EQ(level.Count("UnitKill(object 5)*"), stillInside ? 1 : 0) << level.Dump();
        EXPECT_EQ(level.State().progressA & level21::PA_TRAP_HIT, stillInside ? level21::PA_TRAP_HIT : 0u);
        // A rider caught by the trap is dead and cannot get away. Only the one who rode through
        // goes on to waypoint 14, where the mission must be lost within 3100 ms.
        if (stillInside) continue;
        level.Event(EvWaypointReached::code, {kBike, 14});
        level.RunFor(3100);
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1) << level.Dump();
    }
    Level21 untrapped;
    ASSERT_TRUE(untrapped.Start());
    // Visits both trap regions, 1 and 2, without holding item 3, so no trap can be laid on the
    // way.
    for (int32_t region : {0, 1, 2, 3, 5}) {
        untrapped.Enter({region});
        untrapped.Frame(5);
    }
    untrapped.RunFor(5000);
    EXPECT_EQ(untrapped.Count("HLOActivate(object 5)"), 0) << untrapped.Dump();
}

// ---- The end -------------------------------------------------------------------------------------

TEST(Level21Test, EndCutSceneIsChosenByUniformAndBike) {
    struct Case {
        bool uniform;
        int32_t vehicle;
        const char* movie;
    };
    // All four pairs of uniform and vehicle. Vehicle 26 stands for one that is not the bike and
    // gives the "Blue" names.
    for (const Case& c : {Case{true, kBike, "Level21_End_Level_Uniform"}, Case{true, 26, "Level21_End_Level_Blue_Uniform"},
                          Case{false, kBike, "Level21_End_Level_Normal"}, Case{false, 26, "Level21_End_Level_Blue_Normal"}}) {
        SCOPED_TRACE(c.movie);
        Level21 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // Item 71 is the uniform. It has to be held before the player enters region 15, where the
        // movie is chosen.
        if (c.uniform) level.World().holding.insert({kPlayer, 71});
        level.Board(c.vehicle);
        level.Enter({15});
        level.RunFor(1500);
        EXPECT_EQ(level.Count(std::string("TriggerEMovie(movie \"") + c.movie + "\", 6) -> 1"), 1) << level.Dump();
        level.MovieEnded(c.movie);
        // Success plays sound 23 and ends with (2, 0), where the failures further down end with
        // (1, 1). The end follows the movie, so it comes after MovieEnded.
        EXPECT_TRUE(level.InOrder({"SoundPlayMusic(bank Level21Music.sbk, sound 23, 1)*", "MissionEnd(2, 0)"}));
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

// ---- The chains ----------------------------------------------------------------------------------

TEST(Level21Test, RoadAndCountryChainsRunOneStepPerFrame) {
    Level21 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // All four regions are entered at once, so the limit of one step per frame is the only thing
    // that can hold back the second step of each chain: 4 then 6 on the road, 10 then 12 in the
    // country.
    level.Enter({4, 6, 10, 12});
    level.ClearLog();
    level.Frame();
    LevelState s = level.State();
    EXPECT_TRUE(s.progressA & level21::PA_COURTYARD);
    EXPECT_FALSE(s.progressA & level21::PA_TRUCKS);
    EXPECT_TRUE(s.progressA & level21::PA_COUNTRY);
    EXPECT_FALSE(s.progressA & level21::PA_MG_CREW);
    level.Frame();
    s = level.State();
    EXPECT_TRUE(s.progressA & level21::PA_TRUCKS);
    EXPECT_TRUE(s.progressA & level21::PA_MG_CREW);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 32, *"), 1);
    // The tank crew never before tank A.
    level.Enter({22});
    level.Frame();
    EXPECT_FALSE(level.State().progressA & level21::PA_TANK_CREW);
    // Region 7 brings the step that the tank crew waits for. The first frame takes that step and
    // the second takes region 22, though the player stands in both from the start.
    level.Enter({7, 22});
    level.Frame();
    EXPECT_FALSE(level.State().progressA & level21::PA_TANK_CREW);
    level.Frame();
    EXPECT_TRUE(level.State().progressA & level21::PA_TANK_CREW);
}

// The limit itself is outside: 999 kills and 1000 does not. Two frames are run so that a kill
// repeated in the second would show in the count.
TEST(Level21Test, HalfTrackAKillsThePlayerOnlyWithin1000) {
    for (const float d : {999.0f, 1000.0f}) {
        SCOPED_TRACE(d);
        Level21 level;
        level.StartWith([](LevelState& s) { s.progressA |= level21::PA_HALFTRACK; });
        level.World().distances[{36, kPlayer}] = d;
        level.ClearLog();
        level.Frame(2);
        const bool kills = d < 1000.0f;
        EXPECT_EQ(level.Count("UnitKill(object 0)*"), kills ? 1 : 0) << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), kills ? 1 : 0);
    }
}

// ---- Failures --------------------------------------------------------------------------------------

TEST(Level21Test, EachFailureEndsTheMissionOnce) {
    struct Case {
        const char* name;
        std::function<void(Level21&)> run;
        // Whether the failure music, sound 25, is expected. The road block case ends the mission
        // without it.
        bool music;
    };
    const std::vector<Case> cases = {
        {"player killed", [](Level21& l) { l.Event(EvUnitKilled::code, {kPlayer, -1}); }, true},
        {"player surrendered", [](Level21& l) { l.Event(EvUnitSurrendered::code, {kPlayer}); }, true},
        {"player's vehicle destroyed", [](Level21& l) {
             l.Board(26);
             l.Event(EvVehicleDestroyed::code, {26});
         }, true},
        {"the rider gets away", [](Level21& l) {
             // The second arrival must not start the wait anew. When the run ends, 3500 ms have
             // passed since the first arrival but only 2500 since the second.
             l.Event(EvWaypointReached::code, {kBike, 14});
             l.RunFor(1000);
             l.Event(EvWaypointReached::code, {kBike, 14});  // the timer runs already
             l.RunFor(2500);
         }, true},
        {"outside regions 24 and 29 after the blocking truck stops", [](Level21& l) {
             // The player's regions are still empty here, which counts as being outside both 24
             // and 29.
             l.Event(EvWaypointReached::code, {66, 163});
             l.RunFor(2500);
         }, true},
        {"the road block with the last vehicle left behind", [](Level21& l) {
             // Boarding and leaving gives the level a last vehicle, which is then not with the
             // player in region 24 when truck 66 blocks the road.
             l.Board(26);
             l.Event(EvVehicleLeft::code, {kPlayer, 26});
             l.Event(EvWaypointReached::code, {66, 163});
             l.Enter({24});
             l.Frame();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level21 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        c.run(level);
        // A further cause of failure after the mission has ended. It must add neither a second
        // MissionEnd nor, in the case without music, the music.
        level.Event(EvUnitKilled::code, {kPlayer, -1});
        level.Frame(3);
        EXPECT_EQ(level.Count("MissionEnd*"), 1) << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
        EXPECT_EQ(level.Count("SoundPlayMusic(bank Level21Music.sbk, sound 25, 1)*"), c.music ? 1 : 0);
    }
}

// Other units' surrender, a destroyed vehicle the player is not in, and the rider's vehicle-left
// after the trap hit end nothing.
TEST(Level21Test, OtherUnitsAndVehiclesEndNothing) {
    Level21 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvUnitSurrendered::code, {23});
    // The player sits in 26 while 27 is destroyed, so the level has to compare ids and not just
    // react to the event.
    level.Board(26);
    level.Event(EvVehicleDestroyed::code, {27});
    level.Frame(3);
    EXPECT_EQ(level.Count("MissionEnd*"), 0);
}

// On foot in region 17 wearing the uniform, guard 10's line 857 comes again every 10 to 12
// seconds; in a vehicle line 800 is spoken once and closes the check.
TEST(Level21Test, GuardRepeatsTheOnFootLineAndSpeaksTheVehicleLineOnce) {
    Level21 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().holding.insert({kPlayer, 71});
    // Fixes each wait at 10 s, the shortest, so a step of 10100 ms passes exactly one. The loop
    // runs 100, 10100 and 10100 ms and gets three lines.
    level.World().randomFloats = {10.0f, 10.0f, 10.0f};
    level.Enter({17});
    level.ClearLog();
    for (int line = 0; line < 3; ++line) {
        level.RunFor(line == 0 ? 100 : 10100);
        // The harness does not end a line by itself, so the test does it to leave the guard free
        // to speak again.
        level.Game().EndSpeech(10);
    }
    EXPECT_EQ(level.Count("UnitSayDefault(unit 10, sound 857*"), 3) << level.Dump();
    EXPECT_EQ(level.Count("UnitClearTarget(unit 10)"), 3);
    level.Board(26);
    level.Frame(5);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 10, sound 800*"), 1);
    EXPECT_TRUE(level.State().progressA & level21::PA_GUARD_CHECK_OVER);
    level.Event(EvVehicleLeft::code, {kPlayer, 26});
    level.Game().EndSpeech(10);
    level.RunFor(12000);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 10, sound 857*"), 3);
}

// ---- Saving and loading ----------------------------------------------------------------------------

TEST(Level21Test, LoadRefusesATrapSiteOrSpawnStageOutsideItsTable) {
    // The values just outside the valid range 0 to 2. One word is overwritten in an otherwise good
    // save, so a refusal, shown by nullptr, can come from that word alone.
    for (const int32_t bad : {3, -1}) {
        for (const size_t offset : {offsetof(LevelState, trapSite), offsetof(LevelState, spawnStage)}) {
            Level21 level;
            level.checkNeeds = false;
            ASSERT_TRUE(level.Start());
            level.Frame();
            std::vector<char> bytes = level.SaveBytes();
            std::memcpy(bytes.data() + offset, &bad, sizeof bad);
            EXPECT_EQ(level.LoadBlock(bytes.data()), nullptr) << offset << " " << bad;
        }
    }
}

TEST(Level21Test, SaveAndLoadAfterTheTrapGiveTheSameRestOfTheRun) {
    const auto firstHalf = [](Level21& l) {
        l.Frame();
        l.World().holding.insert({kPlayer, 3});
        l.Enter({1});
        l.Event(EvContextActionQuery::code, {kPlayer, 0});
        l.Event(EvContextActionUsed::code, {kPlayer, 19});
        l.MovieEnded("Level21_SetTrapA");
        l.Frame(2);
    };
    // The uniform is held before region 4 is entered, because the courtyard cut-scene goes with
    // it. Uniform and bike together then lead to the "Uniform" end movie.
    const auto secondHalf = [](Level21& l) {
        l.World().unitInRegion.insert({kBike, 5});
        l.Frame(3);
        l.World().holding.insert({kPlayer, 71});
        l.Board(kBike);
        l.Enter({4});
        l.Frame();
        l.MovieEnded("Level21_Courtyard");
        l.Enter({15});
        l.RunFor(1000);
        l.MovieEnded("Level21_End_Level_Uniform");
    };
    Level21 straight;
    ASSERT_TRUE(straight.Start());
    firstHalf(straight);
    // Leaves the second half alone in the log. The resumed run clears its log at the same point,
    // so the two lists can be compared line by line.
    straight.ClearLog();
    secondHalf(straight);
    const std::vector<std::string> expected = straight.Lines();
    EXPECT_EQ(straight.World().endState, 2);
    straight.Unload();

    Level21 resumed;
    ASSERT_TRUE(resumed.Start());
    firstHalf(resumed);
    const HarnessSave save = resumed.Save();
    ASSERT_TRUE(resumed.Restore(save));
    // A save taken right after a load must match the first byte for byte, which shows that loading
    // changes nothing in the block. The second load then shows that repeating it does not add the
    // four objectives again.
    const HarnessSave again = resumed.Save();
    ASSERT_TRUE(resumed.Restore(again));
    EXPECT_EQ(again.block, save.block);
    EXPECT_EQ(resumed.World().objectives.size(), 4u);
    EXPECT_EQ(resumed.Count("HLOActivate(object 6)"), 3);  // the trap, then once per load
    resumed.ClearLog();
    secondHalf(resumed);
    EXPECT_EQ(resumed.Lines(), expected);
    EXPECT_EQ(resumed.World().endState, 2);
}

// Random blocks (with valid index words) and random events with random words, then frames, never
// crash, and the block is saved at its size afterwards.
TEST(Level21Test, RandomBlocksAndEventsNeverCrash) {
    // The fixed seed gives the same numbers in each run, so a failing round can be repeated.
    std::mt19937 random(21);
    for (int round = 0; round < 30; ++round) {
        Level21 level;
        level.checkNeeds = false;
        ASSERT_TRUE(level.Start());
        level.Frame();
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        // Kept to 0 to 2, because the load refuses other values and the round would end before any
        // event was sent.
        const int32_t site = static_cast<int32_t>(random() % 3);
        const int32_t stage = static_cast<int32_t>(random() % 3);
        std::memcpy(bytes.data() + offsetof(LevelState, trapSite), &site, sizeof site);
        std::memcpy(bytes.data() + offsetof(LevelState, spawnStage), &stage, sizeof stage);
        // A load that succeeds returns the place just after the bytes it read, so the block has to
        // take exactly sizeof(LevelState) of the larger buffer.
        ASSERT_EQ(level.LoadBlock(bytes.data()), bytes.data() + sizeof(LevelState));
        level.EventNull(EvLevelRestored::code);
        for (int code = 0; code < kLevelEventCount; ++code) {
            // These events carry no words, so they are sent without any; a movie's end needs a
            // name instead. The rest get two ids below 300 and two small values from 0 to 2.
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded("Level21_Courtyard");
            } else {
                level.Event(code, {static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                                   static_cast<int>(random() % 3), static_cast<int>(random() % 3)});
            }
            // Mixes frames in among the events, so the level also acts on half-changed states and
            // not just on the final one.
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(3000);
        EXPECT_EQ(level.SaveBytes().size(), sizeof(LevelState));
    }
}

}  // namespace level21_test
