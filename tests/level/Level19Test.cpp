// Level19 in the harness: the areas disabled one per frame and the area objective at wave count 0,
// spawn-point lives, the convoy's halt paths (once) to the officers, the dossier and the exit,
// building 235's blast chain by attacker, the dossier lost with truck 59 or building 236, the
// context query for other units, load validation, save and load with the routes re-cut and the
// charge not given twice, and hostile events.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"
#include "tools/owlevel/LeastWorld.h"
#include "tools/owlevel/LevelNeeds.h"

namespace level19 {
#include "levels/Level19/Level19State.h"
}

namespace level19_test {

using level19::LevelState;

constexpr int32_t kPlayer = 127;
// Objective keys are handed out in order from 0: O1 is key 0.
constexpr int kO5 = 4;
constexpr int kO8 = 7;

class Level19 : public CLevelHarness {
public:
    Level19() : CLevelHarness("Level19", LevelFolder()) {
        for (const char* movie : {"Level19_Talk_to_Resistance_Rescue", "ArliseOnBridge", "Level19_End_Level"}) {
            World().movies.insert(movie);
        }
    }
    ~Level19() {
        if (checkNeeds) ExpectNeedsListed(*this);
    }
    // Off only where the input is random ids on purpose.
    bool checkNeeds = true;
    void Enter(int32_t region) { World().playerRegions = {region}; }
    void Leave() { World().playerRegions.clear(); }
    void Kill(int32_t unit) {
        World().dead.insert(unit);
        Event(EvUnitKilled::code, {unit, kPlayer});
    }
    void Spawned(int32_t unit) { Event(EvUnitSpawned::code, {unit, 0}); }
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restores the block as edited (the game's restore).
    bool StartWith(const std::function<void(LevelState&)>& edit) {
        if (!Start()) return false;
        Frame();
        HarnessSave save = Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        return Restore(save);
    }
    // The guard dead and the inner areas armed.
    void OpenAreas() {
        Kill(129);
        Enter(18);
        Frame();
        Leave();
    }
};

TEST(Level19Test, AreasDisableOnePerFrameAndClearOnlyAtWaveCountZero) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // Region 18 before the guard's death: the warning once, nothing armed.
    level.Enter(18);
    level.Frame(3);
    EXPECT_EQ(level.Count("HudShowMessage(text 2176391617)"), 1) << level.Dump();
    EXPECT_TRUE(level.Never("SpawnPointSetup*"));
    level.Leave();
    level.Spawned(135);
    level.OpenAreas();
    EXPECT_TRUE(level.State().flagsA & level19::A_INNER_AREAS);
    EXPECT_EQ(level.Count("SpawnPointSetup*"), 8);
    EXPECT_EQ(level.State().waveCount, 1);

    const uint32_t order[] = {level19::A_AREA_7_12, level19::A_AREA_SP0, level19::A_AREA_SP1,
                              level19::A_AREA_SP4, level19::A_AREA_SP3, level19::A_AREA_SP2};
    level.Enter(16);
    uint32_t expected = 0;
    for (const uint32_t bit : order) {
        level.Frame();
        expected |= bit;
        EXPECT_EQ(level.State().flagsA & level19::A_AREA_BITS, expected);
    }
    // Every area off but one wave soldier still out: not cleared.
    level.Frame(2);
    EXPECT_FALSE(level.State().flagsA & level19::A_AREAS_CLEARED);
    EXPECT_TRUE(level.Never("MissionShowObjective(4, 1)"));
    level.Kill(135);
    EXPECT_EQ(level.State().waveCount, 0);
    EXPECT_TRUE(level.State().flagsA & level19::A_AREAS_CLEARED);
    EXPECT_EQ(level.Count("MissionShowObjective(" + std::to_string(kO5) + ", 1)"), 1);
}

TEST(Level19Test, WaveCountZeroWithoutEveryAreaDoesNotClear) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.OpenAreas();
    level.Enter(19);  // point 1's area only
    level.Frame(3);
    level.Spawned(192);
    level.Kill(192);
    EXPECT_EQ(level.State().flagsA & level19::A_AREA_BITS, level19::A_AREA_SP0);
    EXPECT_FALSE(level.State().flagsA & level19::A_AREAS_CLEARED);
}

TEST(Level19Test, SpawnDeathsSpendLivesAndStopThePointAtZero) {
    struct Case {
        int32_t soldier;
        int32_t point;
        int deaths;
        int32_t livesLeft;
        int resets;
    };
    const Case cases[] = {
        {135, 1, 1, 1, 0}, {135, 1, 2, 0, 1}, {293, 8, 1, 0, 1}, {226, 28, 3, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soldier);
        Level19 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        for (int i = 0; i < c.deaths; ++i) level.Event(EvUnitKilled::code, {c.soldier, kPlayer});
        EXPECT_EQ(level.State().spawnLives[c.point], c.livesLeft);
        EXPECT_EQ(level.Count("SpawnPointReset*"), c.resets);
    }
}

TEST(Level19Test, DisablingAPointWithAUnitOutStopsItAtTheNextDeath) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.OpenAreas();
    // Point 7 (key 115) has its soldier out; point 8 (key 124) has none.
    level.World().spawnLiveCounts[115] = 1;
    level.Enter(16);
    level.Frame();
    EXPECT_EQ(level.State().spawnLives[7], 0);
    EXPECT_EQ(level.Count("SpawnPointReset*"), 5);  // 8 to 12 at once
    level.Event(EvUnitKilled::code, {213, kPlayer});
    EXPECT_EQ(level.Count("SpawnPointReset*"), 6);
}

// Each halt path stops the convoy once, however many follow.
TEST(Level19Test, ConvoyHaltsOnceByEachPath) {
    struct Case {
        const char* name;
        std::function<void(Level19&)> halt;
    };
    const Case cases[] = {
        {"truck 55 at waypoint 15 after the plunger",
         [](Level19& l) {
             l.Event(EvWaypointReached::code, {55, 15});
             EXPECT_TRUE(l.Never("MissionShowObjective(7, 1)"));  // not before the plunger
             l.World().unitInRegion.insert({kPlayer, 25});
             l.Event(EvContextActionUsed::code, {kPlayer, 5});
             l.Event(EvWaypointReached::code, {55, 15});
         }},
        {"soldier 155 killed", [](Level19& l) { l.Kill(155); }},
        {"soldier 156 killed", [](Level19& l) { l.Kill(156); }},
        {"building 236 falls", [](Level19& l) { l.Event(EvBuildingDestroyed::code, {236, kPlayer}); }},
        {"truck 55 destroyed", [](Level19& l) { l.Event(EvVehicleDestroyed::code, {55}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level19 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.Enter(29);
        level.Frame();
        level.Leave();
        EXPECT_TRUE(level.State().flagsA & level19::A_CONVOY_STARTED);
        c.halt(level);
        level.Kill(155);
        level.Event(EvVehicleDestroyed::code, {55});
        EXPECT_EQ(level.Count("MissionShowObjective(" + std::to_string(kO8) + ", 1)"), 1);
        EXPECT_TRUE(level.State().flagsA & level19::A_CONVOY_HALTED);
        // Three seconds on the officers leave truck 59 and the dossier appears.
        level.RunFor(3200);
        EXPECT_EQ(level.Count("HLOActivate(object 227)"), 1) << level.Dump();
        EXPECT_EQ(level.World().endState, 0);
    }
}

TEST(Level19Test, DossierThenExitSucceedsOnce) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Kill(129);
    level.Enter(29);
    level.Frame();
    level.Kill(156);
    level.Enter(38);
    level.Frame();
    EXPECT_TRUE(level.State().flagsC & level19::C_OFFICERS_PLACED);
    EXPECT_TRUE(level.InOrder({"VehicleDestroy(vehicle 59)", "VehicleDestroy(vehicle 55)"})) << level.Dump();
    level.Event(EvVehicleDestroyed::code, {59});  // after officer 157 left: no failure
    EXPECT_EQ(level.World().endState, 0);
    level.World().inventory[kPlayer].insert(227);
    level.Event(EvItemPickedUp::code, {kPlayer, 227});
    level.Leave();
    level.World().unitInRegion.insert({kPlayer, 0});
    level.Frame(2);
    level.MovieEnded("Level19_End_Level");
    level.Frame(2);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_TRUE(level.InOrder({"TriggerEMovie(movie \"Level19_End_Level\", 6)*", "MissionEnd(2, 0)"}));
}

TEST(Level19Test, Truck59DestroyedBeforeTheOfficerLeftFails) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvVehicleDestroyed::code, {59});
    EXPECT_TRUE(level.InOrder({"HudShowMessage(text 2416762988)", "MissionEnd(1, 1)"})) << level.Dump();
    level.Event(EvUnitKilled::code, {157, kPlayer});
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
}

TEST(Level19Test, Building236FallingOnOfficer157FailsWhetherOrNotHeLeftTheTruck) {
    for (const bool out : {false, true}) {
        SCOPED_TRACE(out);
        Level19 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        if (out) level.Event(EvVehicleLeft::code, {157, 59});
        level.World().unitInRegion.insert({157, 48});
        level.Event(EvBuildingDestroyed::code, {236, kPlayer});
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1) << level.Dump();
        EXPECT_TRUE(level.State().flagsC & level19::C_ROUTES_CUT);
    }
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvBuildingDestroyed::code, {236, kPlayer});
    EXPECT_TRUE(level.Never("MissionEnd*"));
}

TEST(Level19Test, Building235ChainStartsOnlyForArliseAfterWaypoint106OrThePlayerHoldingTheCharges) {
    struct Case {
        int32_t attacker;
        bool arliseAt106;
        int32_t held;
        bool starts;
    };
    const Case cases[] = {
        {220, false, 0, false}, {220, true, 0, true},   {kPlayer, false, 0, false},
        {kPlayer, false, 183, true}, {kPlayer, false, 184, true}, {200, true, 184, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attacker << " " << c.arliseAt106 << " " << c.held);
        Level19 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        if (c.arliseAt106) level.Event(EvWaypointReached::code, {220, 106});
        if (c.held != 0) level.World().holding.insert({c.attacker, c.held});
        level.Event(EvBuildingDamaged::code, {235, c.attacker});
        const LevelState s = level.State();
        for (int i = 6; i <= 11; ++i) EXPECT_EQ(s.timerOn[i], c.starts ? 1 : 0) << i;
    }
}

TEST(Level19Test, PlungerChainFellsBuilding236AndASecondPlungerRestartsIt) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().movementState[kPlayer] = 115;
    level.Event(EvAnimationFinished::code, {kPlayer, 0});
    level.RunFor(1500);
    level.Event(EvAnimationFinished::code, {kPlayer, 0});
    EXPECT_EQ(level.State().timerLeft[21], 2.8f);
    level.RunFor(3500);
    EXPECT_EQ(level.Count("UnitKill(object 236)"), 1) << level.Dump();
    EXPECT_EQ(level.Count("BlastAtWaypointByUnit*"), 11 + 4);  // four (0.6 to 1.3 s) before the restart
    // Another unit's animation, or another movement state, does nothing.
    level.World().movementState[kPlayer] = 3;
    level.Event(EvAnimationFinished::code, {kPlayer, 0});
    EXPECT_EQ(level.State().timerOn[12], 0);
}

TEST(Level19Test, ContextQueryAnswersZeroForOtherUnitsAndOffersTheTalkOnce) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    EXPECT_EQ(level.Event(EvContextActionQuery::code, {131, 0})[EvContextActionQuery::answer], 0);
    level.Kill(129);
    level.World().inViewCone.insert({kPlayer, 130});
    EXPECT_EQ(level.Event(EvContextActionQuery::code, {kPlayer, 0})[EvContextActionQuery::answer], 17);
    EXPECT_EQ(level.Event(EvContextActionQuery::code, {130, 0})[EvContextActionQuery::answer], 0);
    level.Event(EvContextActionUsed::code, {kPlayer, 17});
    level.MovieEnded("Level19_Talk_to_Resistance_Rescue");
    level.Event(EvContextActionUsed::code, {kPlayer, 17});
    EXPECT_EQ(level.Count("TriggerEMovie*"), 1);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 130, sound 852*"), 1) << level.Dump();
}

TEST(Level19Test, LoadRefusesASubRegionOutsideItsTable) {
    for (const int32_t sub : {-1, 7, 9}) {
        Level19 level;
        EXPECT_FALSE(level.StartWith([&](LevelState& s) { s.playerSubRegion = sub; })) << sub;
    }
    Level19 level;
    EXPECT_TRUE(level.StartWith([](LevelState& s) { s.playerSubRegion = 6; }));
}

// Saved after the plunger's blasts felled building 236: the load re-cuts the routes, keeps this
// start's chicken group and gives the charge, already planted, no second time.
TEST(Level19Test, SaveAndLoadAfterTheBlastsReCutsRoutesAndKeepsTheChargeOnce) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    ASSERT_EQ(level.World().inventory[kPlayer].count(165), 1u);
    level.World().inventory[kPlayer].erase(165);  // the charge planted
    level.Event(EvExplosivePlanted::code, {kPlayer, 165, 0, 0, 0});
    level.Event(EvBuildingDestroyed::code, {236, kPlayer});
    const LevelState before = level.State();
    HarnessSave save = level.Save();
    level.World().nextCritterGroup = 40;
    ASSERT_TRUE(level.Restore(save));
    level.Frame(2);
    EXPECT_EQ(level.World().inventory[kPlayer].count(165), 0u);
    const LevelState after = level.State();
    EXPECT_EQ(after.flagsA, before.flagsA);
    EXPECT_EQ(after.flagsC, before.flagsC);
    EXPECT_EQ(after.chickenGroup, 40);
    EXPECT_EQ(level.Count("RouteDisconnect*"), 20);  // ten pairs, cut again after the load
    EXPECT_EQ(level.Count("GruntGiveItem(unit 127, item 165)"), 2) << level.Dump();
}

TEST(Level19Test, SaveLoadTwiceKeepsTheBlockAndTheObjectives) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.OpenAreas();
    level.Enter(29);
    level.Frame();
    level.Kill(156);
    level.Leave();
    // The chicken group is each start's own and the timer clock the game's time: the rest stands.
    const auto comparable = [&level] {
        LevelState s = level.State();
        s.chickenGroup = 0;
        s.timerClock = 0;
        std::vector<char> bytes(sizeof s);
        std::memcpy(bytes.data(), &s, sizeof s);
        return bytes;
    };
    const std::vector<char> first = comparable();
    const std::vector<FakeObjective> objectives = level.World().objectives;
    for (int round = 0; round < 2; ++round) {
        HarnessSave save = level.Save();
        ASSERT_TRUE(level.Restore(save));
        EXPECT_TRUE(comparable() == first) << round;
        ASSERT_EQ(level.World().objectives.size(), objectives.size());
        for (size_t k = 0; k < objectives.size(); ++k) {
            EXPECT_EQ(level.World().objectives[k].shown, objectives[k].shown) << k;
            EXPECT_EQ(level.World().objectives[k].completed, objectives[k].completed) << k;
        }
    }
    EXPECT_EQ(level.World().inventory[kPlayer].count(165), 1u);
}

// The guard's line ended normally: he strikes prisoner 130 and the first objective gives way to
// the second once; a line cut short only clears the blocking line.
TEST(Level19Test, GuardsLineEndedStrikesAndSwapsTheObjectivesOnce) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().unitInRegion.insert({kPlayer, 2});
    level.Frame();
    EXPECT_EQ(level.State().lastLine, 849);
    EXPECT_TRUE(level.State().timerOn[5]);
    level.Event(EvSpeechEnded::code, {129, 1});
    EXPECT_EQ(level.State().lastLine, 0);
    EXPECT_TRUE(level.Never("UnitAttack*"));
    for (int i = 0; i < 2; ++i) {
        level.Event(EvUnitHurt::code, {1, 1, 0});  // nothing for another unit
        level.World().randomFloats = {0.1f};
        level.RunFor(21000);  // the line comes again with timer 5
        level.Event(EvSpeechEnded::code, {129, 0});
    }
    EXPECT_EQ(level.Count("UnitAttack(unit 129, unit 130)"), 2) << level.Dump();
    EXPECT_EQ(level.Count("MissionHideObjective(0)"), 1);
    EXPECT_EQ(level.State().guardStruck, 1);
}

// Once the player reached sub-region 6 the squad follow is over: points 15 and 16 re-keyed once.
TEST(Level19Test, SquadFollowEndsForGoodAtSubRegionSix) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvBuildingDestroyed::code, {236, kPlayer});
    level.Enter(33);
    level.Frame();
    EXPECT_EQ(level.State().playerSubRegion, 2);
    EXPECT_EQ(level.Count("UnitSetAssaultPoint*"), 4);
    level.Enter(37);
    level.Frame();
    level.Enter(32);
    level.Frame(3);
    const LevelState s = level.State();
    EXPECT_EQ(s.spawnKeys[15], 250);
    EXPECT_EQ(s.spawnKeys[16], 251);
    EXPECT_EQ(level.Count("UnitSetAssaultPoint*"), 4);
    EXPECT_EQ(level.Count("SpawnPointAdd(spawn point 250, 15)"), 1) << level.Dump();
}

// The answer slots of the sighting, pick-up and surrender queries.
TEST(Level19Test, QueryAnswers) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    EXPECT_EQ(level.Event(EvSighting::code, {kPlayer, 200, 0, 1})[EvSighting::answer], 10);
    EXPECT_EQ(level.Event(EvSighting::code, {kPlayer, 200, 0, 0})[EvSighting::answer], 0);
    EXPECT_EQ(level.Event(EvSighting::code, {130, 200, 0, 0})[EvSighting::answer], 0);  // guard alive
    EXPECT_EQ(level.Event(EvSightingSecond::code, {kPlayer, 200, 0, 0})[EvSightingSecond::answer], 0);
    EXPECT_EQ(level.Event(EvSurrenderQuery::code, {kPlayer, 124, 1})[EvSurrenderQuery::answer], 1);
    EXPECT_EQ(level.Event(EvSurrenderQuery::code, {200, 124, 1})[EvSurrenderQuery::answer], 0);
    level.Kill(129);
    EXPECT_EQ(level.Event(EvSighting::code, {131, 200, 0, 0})[EvSighting::answer], 1);
    EXPECT_EQ(level.Event(EvSighting::code, {135, 200, 0, 0})[EvSighting::answer], 0);
    struct Pick {
        int32_t item;
        int answer;
    };
    for (const Pick& p : {Pick{165, 1}, Pick{221, 1}, Pick{209, 0}, Pick{210, 0}, Pick{227, 1}}) {
        EXPECT_EQ(level.Event(EvPickUpQuery::code, {kPlayer, p.item, 0})[EvPickUpQuery::answer], p.answer) << p.item;
    }
    level.Event(EvExplosivePlanted::code, {kPlayer, 165, 0, 0, 0});
    EXPECT_EQ(level.Event(EvPickUpQuery::code, {kPlayer, 165, 1})[EvPickUpQuery::answer], 0);
    level.World().alarmLevel = 1;
    EXPECT_EQ(level.Event(EvSurrenderQuery::code, {kPlayer, 124, 1})[EvSurrenderQuery::answer], 0);
}

// The player's arrest ends the mission once; prisoner 131's death does not look at the end state,
// as the level was written (the game ignores a second ending).
TEST(Level19Test, ArrestEndsOnceAndPrisoner131sDeathDoesNotLookAtTheEndState) {
    Level19 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvUnitSurrendered::code, {kPlayer});
    level.Event(EvUnitSurrendered::code, {kPlayer});
    EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
    level.Kill(131);
    EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 2);
}

// Random blocks (with the sub-region made valid, so that they are taken) and random events.
TEST(Level19Test, HostileEventsAndBlocksNeverCrash) {
    std::mt19937 random(19);
    const char* const movies[] = {"Level19_Talk_to_Resistance_Rescue", "ArliseOnBridge", "Level19_End_Level"};
    for (int round = 0; round < 30; ++round) {
        Level19 level;
        level.checkNeeds = false;
        ASSERT_TRUE(level.Start());
        level.Frame();
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(random());
        const int32_t sub = static_cast<int32_t>(random() % 7);
        std::memcpy(bytes.data() + offsetof(LevelState, playerSubRegion), &sub, sizeof sub);
        ASSERT_EQ(level.LoadBlock(bytes.data()), bytes.data() + sizeof(LevelState));
        level.EventNull(EvLevelRestored::code);
        for (int code = 0; code < kLevelEventCount; ++code) {
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                code == EvPapersShown::code) {
                level.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                level.MovieEnded(movies[random() % 3]);
            } else {
                level.Event(code, {static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                                   static_cast<int>(random() % 3), static_cast<int>(random() % 3)});
            }
            if (code % 10 == 0) level.Frame();
        }
        level.RunFor(3000);
        EXPECT_EQ(level.SaveBytes().size(), sizeof(LevelState));
    }
}

// Arlise's cut-scene only moves her to waypoint 223 (`UnitPlaceAtWaypointAndForget`): the place a
// unit is made at stays its home, so made anywhere else she walks off there as soon as she is on.
// And every waypoint the script puts or sends a unit to on the recordings' way stands in the
// layout: one left out is parked in the store, 170 m off, and the unit walks away toward it.
TEST(Level19Layout, ArliseIsMadeWhereHerSceneLeavesHerAndTheScriptsWaypointsArePlaced) {
    const leastworld::Layout layout = ShippedLayout("Level19");
    auto find = [&](bool waypoint, int64_t id) { return FindPlaced(layout, waypoint, id); };
    const leastworld::Placed* arlise = find(false, 220);
    const leastworld::Placed* bridge = find(true, 223);
    ASSERT_NE(arlise, nullptr);
    ASSERT_NE(bridge, nullptr) << "waypoint 223 is parked in the store";
    EXPECT_FLOAT_EQ(arlise->at[0], bridge->at[0]);
    EXPECT_FLOAT_EQ(arlise->at[2], bridge->at[2]);
    // 130 after the bridge scene (144) and at the convoy's start (270); the officers once unloaded
    // (169, 160); the inner wave's walkers (104, 20, 58, 67).
    for (const int64_t waypoint : {144, 270, 169, 160, 104, 20, 58, 67}) {
        EXPECT_NE(find(true, waypoint), nullptr) << "waypoint " << waypoint << " is parked in the store";
    }
}

}  // namespace level19_test
