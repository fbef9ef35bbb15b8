// Level02 in the harness: the walkthrough to success and save and load at its midpoint, the
// generator's light calls off and on and after a load, the timer tick's flags, the reaction,
// distraction and action queries, the distraction's answer, the clocks on save, and refused or
// damaged blocks.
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

namespace level02 {
#include "levels/Level02/Level02State.h"
}

namespace level02_test {

using level02::LevelState;

const char* const kMovies[] = {"TalkToPOW", "PA_System", "EndLevel"};
const int32_t kLightIds[20] = {6, 27, 35, 36, 37, 38, 39, 40, 41, 42, 54, 55, 56, 61, 62, 63, 81, 80, 79, 85};
const int32_t kRecordIds[29] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                22, 23, 24, 25, 26, 27, 29, 30, 33, 59, 60, 3, 73, 34};

class Level02 : public CLevelHarness {
public:
    Level02() : CLevelHarness("Level02", LevelFolder()) {
        for (const char* movie : kMovies) World().movies.insert(movie);
    }
    ~Level02() {
        if (checkNeeds) ExpectNeedsListed(*this);
    }
    bool checkNeeds = true;  // off for runs that hand the level random ids
    void Enter(int32_t region) { World().playerRegions = {region}; }
    void Leave() { World().playerRegions.clear(); }
    int ContextQuery() { return Event(EvContextActionQuery::code, {116})[EvContextActionQuery::answer]; }
    void Action(int32_t kind) { Event(EvContextActionUsed::code, {116, kind}); }
    void PickUp(int32_t item) { Event(EvItemPickedUp::code, {116, item}); }
    int Reaction(int32_t seen, int32_t disguise = 0) {
        return Event(EvSighting::code, {seen, 74, 0, disguise})[EvSighting::answer];
    }
    LevelState State() { return Block<LevelState>(); }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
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
    // The lever pulled (state 208) or pushed back (209).
    void Lever(int32_t state) {
        World().movementState[116] = state;
        Event(EvAnimationFinished::code, {116, 0});
        World().movementState.erase(116);
    }
};

using Step = std::function<void(Level02&)>;
struct WalkStep {
    const char* name;
    Step run;
};

// The level's walkthrough, step by step, as a player would go through it.
std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](Level02& l) { l.Frame(3); }},
        {"prisoner", [](Level02& l) {
             l.Enter(24);
             l.Frame();
             l.Leave();
             l.MovieEnded("TalkToPOW");
             l.World().holding.insert({116, 121});
             l.Frame(2);
         }},
        {"gate", [](Level02& l) {
             l.Enter(8);
             EXPECT_EQ(l.ContextQuery(), 35);
             l.World().acceptedRequests.insert({116, 111});
             l.Action(35);
             l.World().timedAction[0] = 1;
             l.Action(35);
             l.Game().EndSpeech(116);  // 1659, then 823
             l.Game().EndSpeech(116);
             l.World().holding.erase({116, 121});
             l.Leave();
             l.Frame(2);
         }},
        {"distraction accepted", [](Level02& l) {
             l.World().inViewCone.insert({116, 103});
             EXPECT_EQ(l.ContextQuery(), 17);
             l.Action(17);
             l.Event(EvScreenOpened::code, {1});
             l.Game().EndSpeech(116);  // 824, then the prisoner's 821
             l.Game().EndSpeech(103);
             l.Event(EvWaypointReached::code, {103, 99});
             l.Game().EndSpeech(103);  // 857
             l.Event(EvWaypointReached::code, {152, 85});
             l.Frame();
             l.Game().EndSpeech(152);  // 809, then the 20.5 s
             l.RunFor(21000);
             l.Game().EndSpeech(152);  // 816
             l.World().inViewCone.clear();
             l.Frame(2);
         }},
        {"item 58", [](Level02& l) {
             l.PickUp(58);
             l.Frame(2);
         }},
        {"lever pulled", [](Level02& l) {
             l.Enter(2);
             l.World().canTakeAction.insert(116);
             EXPECT_EQ(l.ContextQuery(), 5);
             l.World().acceptedRequests.insert({116, 194});
             l.Action(5);
             l.Lever(208);
             l.Leave();
             l.Frame(2);
         }},
        {"items 27 and 129", [](Level02& l) {
             l.PickUp(27);
             l.World().inventory[116].insert(27);
             l.PickUp(129);
             l.Frame(2);
         }},
        {"exit", [](Level02& l) {
             l.Enter(0);
             EXPECT_EQ(l.ContextQuery(), 19);
             l.Action(19);
             l.Leave();
             l.MovieEnded("EndLevel");
             l.Frame(2);
         }},
    };
}

TEST(Level02Test, WalkthroughEndsInSuccessOnce) {
    Level02 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    EXPECT_TRUE(level.InOrder({"TriggerEMovie(movie \"TalkToPOW\", 6)*", "PlayerGiveItem(item 121)*",
                               "PlayerStartTimedAction(116, 10, bank Level02.sbk, sound 2935, 112, 122, 5000)*",
                               "HLOActivate(object 98)", "MissionSetDistractionActive(0, 1)", "HudOpenBox()*",
                               "UnitSetWaypoint(unit 103, waypoint 99)", "UnitSetWaypoint(unit 152, waypoint 85)",
                               "HudStartTimer(20500)", "UnitSetWaypoint(unit 152, waypoint 84)", "UnitSetWaypoint(unit 152, waypoint 79)",
                               "HLOActivate(object 65)", "TriggerEMovie(movie \"EndLevel\", 6)*",
                               "SoundPlayMusic(bank Level02Music.sbk, sound 23, 1)*", "MissionEnd(2, 0)"}))
        << level.Dump();
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    const bool completed[6] = {true, true, true, true, true, true};
    ASSERT_EQ(level.World().objectives.size(), 6u);
    for (size_t key = 0; key < 6; ++key) EXPECT_EQ(level.World().objectives[key].completed, completed[key]) << key;
}

// Saving and loading at the midpoint (after the distraction) plays on to the same end as without.
TEST(Level02Test, SaveAndLoadAtTheMidpointPlaysOnAlike) {
    const std::vector<WalkStep> steps = Walkthrough();
    Level02 straight;
    ASSERT_TRUE(straight.Start());
    for (const WalkStep& step : steps) step.run(straight);
    const uint32_t straightProgress = straight.State().progressA;
    std::vector<bool> straightCompleted;
    for (const FakeObjective& objective : straight.World().objectives) straightCompleted.push_back(objective.completed);
    straight.Unload();

    Level02 resumed;
    ASSERT_TRUE(resumed.Start());
    for (size_t i = 0; i < 4; ++i) steps[i].run(resumed);
    const HarnessSave save = resumed.Save();
    ASSERT_TRUE(resumed.Restore(save));
    for (size_t i = 4; i < steps.size(); ++i) steps[i].run(resumed);
    EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    EXPECT_EQ(resumed.State().progressA, straightProgress);
    ASSERT_EQ(resumed.World().objectives.size(), straightCompleted.size());
    for (size_t key = 0; key < straightCompleted.size(); ++key) {
        EXPECT_EQ(resumed.World().objectives[key].completed, straightCompleted[key]) << key;
    }
}

// Save, load, save, load: the same block, the six objectives with their states, one distraction.
TEST(Level02Test, SaveLoadSaveLoadKeepsObjectivesAndOneDistraction) {
    const std::vector<WalkStep> steps = Walkthrough();
    Level02 level;
    ASSERT_TRUE(level.Start());
    for (size_t i = 0; i < 6; ++i) steps[i].run(level);
    ASSERT_TRUE(level.Restore(level.Save()));
    const HarnessSave second = level.Save();
    ASSERT_TRUE(level.Restore(second));
    EXPECT_EQ(level.Save().block, second.block);
    ASSERT_EQ(level.World().objectives.size(), 6u);
    const bool completed[6] = {true, true, false, false, true, false};  // 1, 2 and the generator's 5
    for (size_t key = 0; key < 6; ++key) EXPECT_EQ(level.World().objectives[key].completed, completed[key]) << key;
    EXPECT_EQ(level.World().distractions.size(), 1u);
    EXPECT_EQ(level.World().distractions[0], "Distraction #1\n");
}

std::vector<std::string> GeneratorOffLights() {
    std::vector<std::string> lines;
    for (const int32_t id : kLightIds) lines.push_back("LightSwitchOff(light " + std::to_string(id) + ")");
    for (const int32_t id : kRecordIds) {
        lines.push_back("LightSetDiffuse(light " + std::to_string(id) + ", 20, 27, 41, 0)");
        lines.push_back("LightSetColour(light " + std::to_string(id) + ", 0, 0, 0, 0)");
        lines.push_back("LightSwapSecondSwitch(light " + std::to_string(id) + ", 0)*");
    }
    return lines;
}

std::vector<std::string> GeneratorOnLights() {
    std::vector<std::string> lines;
    for (const int32_t id : kLightIds) lines.push_back("LightSwitchOn(light " + std::to_string(id) + ")");
    for (const int32_t id : kRecordIds) {
        lines.push_back("LightRestoreColours(light " + std::to_string(id) + ")*");
        lines.push_back("LightSwapSecondSwitch(light " + std::to_string(id) + ", " + std::to_string(id * 10) + ")*");
    }
    return lines;
}

std::vector<std::string> LightLines(const Level02& level) {
    std::vector<std::string> lines;
    for (const std::string& line : level.Lines()) {
        if (line.rfind("Light", 0) == 0) lines.push_back(line);
    }
    return lines;
}

void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(CLevelHarness::Matches(want[i], got[i])) << got[i];
}

// The lever off then back on: the exact light calls, the saved effect states put back, and a
// load re-applying the lights from the generator bit and the clocks from the block.
TEST(Level02Test, GeneratorLightsOffOnAndAfterALoad) {
    Level02 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    for (const int32_t id : kRecordIds) level.World().lightFlags[id] = id * 10;
    level.ClearLog();
    level.Lever(208);
    ExpectLines(LightLines(level), GeneratorOffLights());
    EXPECT_NE(level.State().progressA & level02::PA_GENERATOR_OFF, 0u);
    EXPECT_EQ(level.Count("MissionCompleteObjective(*"), 1);

    // Saved while off: the load puts the lights out again and the clocks at the saved time.
    level.World().clockHands[149] = {3, 41};
    const HarnessSave save = level.Save();
    EXPECT_EQ(level.State().clockHours, 3);
    EXPECT_EQ(level.State().clockMinutes, 41);
    ASSERT_TRUE(level.Restore(save));
    EXPECT_TRUE(level.InOrder({"LightSwitchOff(light 6)", "LightSetDiffuse(light 34, 20, 27, 41, 0)", "ClockSetHands(object 149, 3, 41)",
                               "ClockSetHands(object 148, 3, 41)", "ClockSetHands(object 144, 3, 41)", "ClockSetHands(object 147, 3, 41)"}))
        << level.Dump();

    level.ClearLog();
    level.Lever(209);
    ExpectLines(LightLines(level), GeneratorOnLights());
    EXPECT_EQ(level.State().progressA & level02::PA_GENERATOR_OFF, 0u);
    EXPECT_EQ(level.Count("MissionUncompleteObjective(*"), 1);

    // Saved while on: the load switches the lights on.
    const HarnessSave onSave = level.Save();
    level.ClearLog();
    ASSERT_TRUE(level.Restore(onSave));
    EXPECT_EQ(level.Count("LightSwitchOn(light 85)"), 1);
    EXPECT_TRUE(level.Never("LightSwitchOff(*"));
}

// A fresh start shows 12:09 on the four clocks in their order.
TEST(Level02Test, FreshStartSetsTheClocks) {
    Level02 level;
    ASSERT_TRUE(level.Start());
    EXPECT_TRUE(level.InOrder({"ClockSetHands(object 149, 12, 9)", "ClockSetHands(object 148, 12, 9)", "ClockSetHands(object 144, 12, 9)",
                               "ClockSetHands(object 147, 12, 9)"}))
        << level.Dump();
}

// Timer 2 (started by event 54) raises flag 16 in the tick; its hint shows in the next frame.
TEST(Level02Test, TimerFlagIsActedOnTheNextFrame) {
    Level02 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvIdCheckJudged::code, {116, 74, 1});
    level.RunFor(3400);
    EXPECT_EQ(level.State().flags[16], 0);
    for (int frame = 0; frame < 10 && level.State().flags[16] == 0; ++frame) level.Frame();
    EXPECT_EQ(level.State().flags[16], 1);
    EXPECT_EQ(level.Count("HudShowHint(text 235147716)"), 0);
    level.Frame();
    EXPECT_EQ(level.Count("HudShowHint(text 235147716)"), 1);
    EXPECT_EQ(level.State().flags[16], 0);
}

// Event 37: the first rule that holds, for the player and for another unit.
TEST(Level02Test, ReactionQueryRules) {
    struct Case {
        const char* name;
        std::function<void(LevelState&)> edit;
        int32_t region;
        int32_t seen;
        int32_t disguise;
        int32_t answer;
        int32_t flag40;
    };
    const std::vector<Case> cases = {
        {"timer 0", [](LevelState& s) { s.timerOn[0] = 1; s.timerLeft[0] = 5; s.flags[40] = 7; }, -1, 116, 0, 8, 7},
        {"gate cutting", [](LevelState& s) { s.flags[42] = 1; s.flags[41] = 1; }, -1, 116, 0, 8, 1},
        {"missing", [](LevelState& s) { s.flags[41] = 1; s.flags[40] = 7; }, 13, 116, 0, 1, 7},
        {"dungeon", [](LevelState&) {}, 13, 116, 0, 10, 0},
        {"roof illegal", [](LevelState& s) { s.flags[36] = 1; }, 5, 116, 0, 10, 0},
        {"roof legal", [](LevelState&) {}, 5, 116, 0, 0, 1},
        {"disguise outside 7", [](LevelState&) {}, -1, 116, 1, 10, 0},
        {"disguise in 7 before the gate", [](LevelState&) {}, 7, 116, 1, 0, 1},
        {"disguise in 7 after the gate", [](LevelState& s) { s.progressA |= level02::PA_GATE_CUT; }, 7, 116, 1, 10, 0},
        {"another unit", [](LevelState& s) { s.flags[41] = 1; }, 13, 74, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level02 level;
        level.StartWith(c.edit);
        if (c.region >= 0) level.Enter(c.region);
        EXPECT_EQ(level.Reaction(c.seen, c.disguise), c.answer);
        EXPECT_EQ(level.State().flags[40], c.flag40);
    }
}

// Event 83 answers 1 (and ends the distraction) only within 300 of guard 152 outside region 7.
TEST(Level02Test, DistractionQueryNeedsRangeAndOutsideRegion7) {
    const struct {
        bool near;
        int32_t region;
        int answer;
    } cases[] = {{true, -1, 1}, {true, 7, 0}, {false, -1, 0}};
    for (const auto& c : cases) {
        Level02 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        if (c.near) level.World().withinRange.insert({152, 116});
        if (c.region >= 0) level.Enter(c.region);
        EXPECT_EQ(level.Event(EvDistractionQuery::code, {0})[EvDistractionQuery::answer], c.answer);
        EXPECT_EQ(level.Count("UnitSetWaypoint(unit 152, waypoint 79)"), c.answer);
    }
}

// Action 19 in region 9 with the generator off shows the hint, starts no announcement and still
// blocks the offer for 5 s; with the generator on it starts the announcement.
TEST(Level02Test, LoudspeakerWithTheGeneratorOff) {
    Level02 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Lever(208);
    level.Enter(9);
    EXPECT_EQ(level.ContextQuery(), 19);
    level.Action(19);
    EXPECT_EQ(level.Count("HudShowHint(text 75795732)"), 1);
    EXPECT_TRUE(level.Never("TriggerEMovie(movie \"PA_System\"*"));
    EXPECT_EQ(level.ContextQuery(), 0);
    level.RunFor(5100);
    EXPECT_EQ(level.ContextQuery(), 19);
    level.Lever(209);
    level.Action(19);
    EXPECT_EQ(level.Count("TriggerEMovie(movie \"PA_System\", 6)*"), 1);
    EXPECT_EQ(level.State().movie, 3);
}

// The distraction offer after the gate: accepted and refused through event 69.
TEST(Level02Test, DistractionAcceptedOrRefused) {
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        Level02 level;
        level.StartWith([](LevelState& s) { s.progressA |= level02::PA_POW_TALKED | level02::PA_GATE_CUT; });
        level.World().inViewCone.insert({116, 103});
        EXPECT_EQ(level.ContextQuery(), 17);
        level.Action(17);
        EXPECT_EQ(level.State().flags[17], 1);
        EXPECT_EQ(level.State().lastLine, 820);
        level.Event(EvScreenOpened::code, {answer});
        EXPECT_EQ(level.State().flags[17], 0);
        EXPECT_EQ(level.State().lastLine, answer ? 824 : 825);
        EXPECT_EQ((level.State().progressA & level02::PA_DISTRACTION_ACCEPTED) != 0, answer == 1);
        EXPECT_TRUE(level.InOrder({"PlayerSetControl(0)*", "PlayerSetControl(1)*"})) << level.Dump();
        level.Game().EndSpeech(116);
        EXPECT_EQ(level.State().lastLine, answer ? 821 : 0);
    }
}

// Blocks whose copies of the module's tables differ are refused; the rat group stays this start's.
TEST(Level02Test, LoadRefusesChangedTables) {
    const std::vector<std::function<void(LevelState&)>> edits = {
        [](LevelState& s) { s.timerFlag[0] = 1000; },
        [](LevelState& s) { s.timerFlag[14] = 20; },
        [](LevelState& s) { s.lightIds[3] = 99; },
        [](LevelState& s) { s.lightRecords[29].id = 7; },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        Level02 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        edits[i](state);
        std::memcpy(save.block.data(), &state, sizeof state);
        EXPECT_FALSE(level.Restore(save)) << i;
    }
    Level02 level;
    level.StartWith([](LevelState& s) { s.ratGroup = 12345; });
    EXPECT_NE(level.State().ratGroup, 12345);
}

// Random blocks (refused or loaded) and every event code with random words stay in bounds.
TEST(Level02Test, RandomBlocksAndEventsStayInBounds) {
    std::mt19937 random(2);
    for (int round = 0; round < 20; ++round) {
        Level02 fuzz;
        fuzz.checkNeeds = false;
        ASSERT_TRUE(fuzz.Start());
        fuzz.Frame();
        HarnessSave save = fuzz.Save();
        for (size_t b = 0; b < save.block.size(); ++b) {
            if (random() % 4 == 0) save.block[b] = static_cast<char>(random() & 0xFF);
        }
        if (round % 2) {
            // Keep the tables so that the block loads, with every other word random.
            LevelState state;
            std::memcpy(&state, save.block.data(), sizeof state);
            const LevelState fresh = fuzz.State();
            std::memcpy(state.timerFlag, fresh.timerFlag, sizeof state.timerFlag);
            std::memcpy(state.lightIds, fresh.lightIds, sizeof state.lightIds);
            for (int i = 0; i < level02::kLightRecordCount; ++i) state.lightRecords[i].id = fresh.lightRecords[i].id;
            std::memcpy(save.block.data(), &state, sizeof state);
            ASSERT_TRUE(fuzz.Restore(save));
        } else if (!fuzz.Restore(save)) {
            continue;
        }
        for (int code = 0; code < kLevelEventCount; ++code) {
            std::vector<int> words;
            for (int w = 0; w < 5; ++w) words.push_back(static_cast<int>(random() % 200) - 20);
            if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code) {
                fuzz.EventNull(code);
            } else if (code == EvMovieEnded::code) {
                fuzz.MovieEnded("x");
            } else {
                fuzz.Event(code, words);
            }
            fuzz.Frame();
        }
    }
}

}  // namespace level02_test

namespace level02_test {

// Every waypoint the script walks a unit to stands in the level's layout. One left out would be
// parked in the store area, far off behind its walls: the unit would walk off toward it, and since
// the store's places follow the count of entries parked before them, adding any other line to the
// layout (a lamp) would move it, and with it the unit's way and what meets him on it.
TEST(Level02Layout, EveryWaypointTheScriptSendsAUnitToIsPlacedInTheLevel) {
    const leastworld::Layout layout = ShippedLayout("Level02");
    // The prisoner's post (99) and guard 152's ways (79, 84, 85, 93); the officer's round (45, 50,
    // 128); the generator guard's (16, 109, 124), the laundry guard's (75, 78, 134); the rats (140);
    // the prisoner's and the player's starts (86, 107).
    for (const int64_t waypoint : {99, 79, 84, 85, 93, 45, 50, 128, 16, 109, 124, 75, 78, 134, 140, 86, 107}) {
        const bool placed = FindPlaced(layout, true, waypoint) != nullptr;
        EXPECT_TRUE(placed) << "waypoint " << waypoint << " is parked in the store";
    }
}

}  // namespace level02_test
