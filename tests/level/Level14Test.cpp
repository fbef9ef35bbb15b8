// Level14 in the harness: the walkthrough to success with save and load at its midpoints, the
// carriages and their passengers, the endings, the queries' answers, the scrolling landscape and
// what it does to the riders, the two inspections, and refused or random saved blocks and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tests/level/NeedsCheck.h"

// The module's own block, read from its header; the tests live beside it, so that the unity
// build's other level tests do not see their names.
namespace level14 {
#include "levels/Level14/Level14State.h"

namespace {

// Drives the Level14 module inside a fake game world and checks the calls it logs, the answers it
// writes into event blocks and the state block it saves. A test shapes the world (distances,
// regions, sight, held items), then sends events or runs frames, and looks for log lines by
// pattern, often in a given order. StartWith drops a test into the middle of the level by editing
// a saved block and restoring it, while Walkthrough plays from the start in steps that build on
// one another. World changes have to come before the frame or event that should notice them, and
// ClearLog sets the point from which lines are counted.
const char* const kMovies[] = {"CutSceneGestapoArrive", "CutSceneGestapoOnlyArrive", "CutSceneJump"};
// The units the constructor puts at height 120. The height matters: the fall tests drop unit 164
// to 50 and unit 85 to 100, and both then die, so a rider left lower than the floor would add
// deaths to unrelated tests.
const int32_t kRiders[] = {85,  86,  166, 165, 164, 238, 236, 141, 140, 139, 134, 133, 132, 228,
                           130, 128, 48,  39,  46,  72,  50,  175, 173, 172, 170, 239, 174};
// W in the comments below: the landscape window runs from -W to W along the track. It equals three
// long sections, 3 * 13568.8 = 40706.4.
constexpr float kHalfWindow = 40706.4f;
// Indexed by landscape number. Landscapes 3, 4, 5 and 10 are 4000.0 long, the others 13568.8. A
// slot's position is the centre of its section, so the tests add half of this length to get the
// far end.
const float kLengths[kLandscapeCount] = {13568.8f, 13568.8f, 13568.8f, 4000.0f,  4000.0f,  4000.0f,  13568.8f, 13568.8f,
                                         13568.8f, 13568.8f, 4000.0f,  13568.8f, 13568.8f, 13568.8f, 13568.8f};
// The inspectors' waypoint of each stop, and the stops' passengers.
const int32_t kStopWaypoints[kStopCount] = {12, 13, 15, 16, 9, 8, 7, 6, 5, 17, 18, 19, 20, 11, 10, 21};
// Runs parallel to kStopWaypoints, both indexed by stop: stop 8 is waypoint 5 with unit 184. A
// unit may appear at several stops (183 at 3, 4 and 11), because passengers are seated again when
// the player changes carriage. Stop 7 belongs to the player, unit 85.
const int32_t kStopPassengers[kStopCount] = {188, 104, 105, 183, 183, 185, 186, 85, 184, 187, 188, 183, 184, 184, 187, 188};

// The fixture: a harness whose world is filled with neutral defaults, so that a fresh level runs
// without the inspectors noticing the player. Tests create it as a local object, often one for
// each table row, which keeps one case's world and log out of the next.
class Level14 : public CLevelHarness {
public:
    // Hostile-input tests hand rows random ids and turn the needs check off.
    bool checkNeeds = true;
    // Runs as each object goes out of scope, so a test that builds several levels checks each of
    // them. checkNeeds is read at that moment, which means a test may clear it at any time before
    // then. The harness base is still whole while this body runs.
    ~Level14() { if (checkNeeds) ExpectNeedsListed(*this); }
    Level14() : CLevelHarness("Level14", LevelFolder()) {
        // A movie name in this set makes TriggerEMovie log an answer of 1.
        // TheEndJumpIsRetriedWhileItsCutSceneIsRefused erases a name to get 0 instead.
        for (const char* movie : kMovies) World().movies.insert(movie);
        // Everyone riding the train stands on its floor; waypoints lie at (number, 0, 0) so that
        // a move order names its waypoint.
        for (const int32_t rider : kRiders) World().unitPositions[rider] = {0.0f, 120.0f, 0.0f};
        // Covers waypoints 0 to 199, and Move depends on it: the patterns it builds expect the
        // waypoint number as the x coordinate. A test that needs a higher waypoint has to extend
        // this range.
        for (int32_t w = 0; w < 200; ++w) World().waypointPositions[w] = {static_cast<float>(w), 0.0f, 0.0f};
        // The player's own checks stay out of the way unless a test arms them; the passengers
        // stand some way from the collector.
        World().distances[{85, 139}] = 1000.0f;
        // Distances are keyed by a pair of units in a given order. Tests that bring two units
        // together therefore set both orders where the level may ask either way round, as
        // CollectorAsksPlayer does.
        World().distances[{85, 46}] = 1000.0f;
        // 500 from the collector to each passenger. The collector's tests change only the
        // distances that involve the player, so these values hold throughout a walk.
        for (const int32_t passenger : {183, 184, 185, 186, 187, 188, 229, 103, 104, 105}) {
            World().distances[{139, passenger}] = 500.0f;
        }
    }
    // The world keeps the player's regions apart from the unit-and-region pairs, so both are
    // changed together; otherwise two ways of asking for the same fact would disagree. No event is
    // sent, and the level notices the region at its next frame.
    void Enter(int32_t region) {
        World().playerRegions.insert(region);
        World().unitInRegion.insert({85, region});
    }
    // Undoes both halves of Enter. The walkthrough calls it as soon as a region has done its work,
    // so that later steps do not run with the player still inside.
    void Leave(int32_t region) {
        World().playerRegions.erase(region);
        World().unitInRegion.erase({85, region});
    }
    // Returns a copy, so changing it has no effect on the level. To alter the state, go through
    // StartWith or edit a saved block and restore it.
    LevelState State() { return Block<LevelState>(); }
    // Sends the query for unit 85 and reads the answer word from the block that comes back. In the
    // ticket tests 0 means that nothing is offered and 21 is showing the ticket.
    int ContextQuery() { return Event(EvContextActionQuery::code, {85})[EvContextActionQuery::answer]; }
    // Starts, runs the first frame, then restarts from the block as edited (the game's restore).
    void StartWith(const std::function<void(LevelState&)>& edit) {
        // A failed ASSERT leaves just this helper, not the calling test, which then carries on
        // with a level that is not in the state it asked for. Read the first failure in the output
        // before the ones after it.
        ASSERT_TRUE(Start());
        Frame();
        HarnessSave save = Save();
        LevelState state;
        // The block is raw bytes, so the state is copied out and back with memcpy instead of being
        // read through a cast pointer. Bytes of the block beyond sizeof state keep the values they
        // were saved with.
        std::memcpy(&state, save.block.data(), sizeof state);
        edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        ASSERT_TRUE(Restore(save));
        // Drops the lines of the start, the first frame and the restore, so that counts made by
        // the test cover only what happens after the edit.
        ClearLog();
    }
    // An inspector reaches a stop's waypoint (event 12).
    void Arrive(int32_t unit, int32_t waypoint) {
        // The unit counts as near the waypoint only while the event is handled. Left in the set,
        // the pair would make the unit seem to stand there still when a later frame or arrival
        // asks. No frame is run here, so a reaction that needs an update comes with the caller's
        // next Frame.
        World().nearWaypoint.insert({unit, waypoint});
        Event(EvUnitArrived::code, {unit});
        World().nearWaypoint.erase({unit, waypoint});
    }
};

// The first of the patterns that does not match a log line after the previous one's (empty when
// all match in order), with the lines near where the search stopped.
std::string FirstMissing(const Level14& level, std::initializer_list<std::string> patterns) {
    const std::vector<std::string> lines = level.Lines();
    size_t at = 0;
    for (const std::string& pattern : patterns) {
        // Takes the earliest line that matches and skips the ones in between, so a pattern list
        // need not name each call. The last argument of a logged call can be left open with a
        // star.
        size_t i = at;
        while (i < lines.size() && !CLevelHarness::Matches(pattern, lines[i])) ++i;
        if (i == lines.size()) {
            std::string near = "missing after line " + std::to_string(at) + ": " + pattern + "\n";
            // Shows at most 40 lines from the point where the search for the missing pattern
            // began, which is usually enough to see what the level did instead.
            for (size_t k = at; k < lines.size() && k < at + 40; ++k) near += "  " + lines[k] + "\n";
            return near;
        }
        // The next search starts after the matched line, so one line cannot serve two patterns.
        // The walkthrough uses this: Move(139, 7) stands twice in a row in part of its list and
        // needs two separate orders.
        at = i + 1;
    }
    return "";
}

// Log lines that hold the text anywhere.
int CountContaining(const Level14& level, const std::string& text) {
    int count = 0;
    // A plain substring test, with no wildcards. A short text can cover several sounds at once:
    // \"sound 77\" finds 771 as well as 772.
    for (const std::string& line : level.Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::string Move(int32_t unit, int32_t waypoint) {
    // Builds, for unit 139 and waypoint 5, the pattern "UnitMoveTo(unit 139, 5, 0, 0)*". The comma
    // after the number keeps waypoint 1 from matching 12 or 13. It works only with the waypoint
    // positions set in the constructor.
    return "UnitMoveTo(unit " + std::to_string(unit) + ", " + std::to_string(waypoint) + ", 0, 0)*";
}

// A stop where a passenger answers: the inspector's line ends, the passenger's line ends.
void AnswerAtStop(Level14& l, int32_t inspector, int32_t stop) {
    // The order follows the dialogue: the arrival makes the inspector speak, the end of his line
    // lets the passenger answer, and the end of the answer frees the inspector. The two frames at
    // the end give the level time to order him to the next stop.
    l.Arrive(inspector, kStopWaypoints[stop]);
    l.Game().EndSpeech(inspector);
    l.Game().EndSpeech(kStopPassengers[stop]);
    l.Frame(2);
}

// The stops the ticket collector walks, seated (carriage 3) or empty (carriage 4).
void CollectorWalks(Level14& l, std::initializer_list<int32_t> stops) {
    for (const int32_t stop : stops) {
        // Occupancy is read afresh for each stop, since it depends on the carriage the player is
        // in. From carriage 3 the round 6, 5, 4 meets seated passengers and 3, 2, 1, 0 empty
        // seats. An empty stop takes two seconds, so 2100 ms is just long enough for the collector
        // to move on.
        if (l.State().stopOccupied[stop]) {
            AnswerAtStop(l, 139, stop);
        } else {
            l.Arrive(139, kStopWaypoints[stop]);
            l.RunFor(2100);
        }
    }
}

using Step = std::function<void(Level14&)>;
// One named part of the walkthrough. The name goes into SCOPED_TRACE, so a failure tells which
// step was running.
struct WalkStep {
    const char* name;
    Step run;
};

// Returns ten steps that must run in this order, because each relies on the state left by those
// before it. The lambdas capture nothing and act only on the level they are given, so the same
// list can be played on several levels. SaveAndLoadAtMidpointsGiveTheSameRestOfTheRun picks its
// save points by index, so inserting a step shifts them.
std::vector<WalkStep> Walkthrough() {
    return {
        {"arrival", [](Level14& l) { l.Frame(3); }},
        {"collector at stop 8", [](Level14& l) { CollectorWalks(l, {8}); }},
        {"ticket shown", [](Level14& l) {
             // The player comes within 150 and in sight of the collector, and one frame makes the
             // collector turn from his round to the player. Without that frame there would be no
             // ticket check for the query below to answer.
             l.World().distances[{139, 85}] = 150.0f;
             l.World().distances[{85, 139}] = 150.0f;
             l.World().canSee.insert({139, 85});
             l.Frame();
             // The ticket is offered with item 90 in hand, the player facing the collector and an
             // action possible. ShowingTheTicketPutsTheCollectorBackOnCourse checks that the
             // answer is 0 while the item is missing.
             l.World().holding.insert({85, 90});
             l.World().facing.insert({85, 139});
             l.World().canTakeAction.insert(85);
             EXPECT_EQ(l.ContextQuery(), 21);
             l.Event(EvContextActionUsed::code, {85, 21});
             // The movement state reads 222 just while the end of the animation is reported, and
             // is erased straight after, so that later frames do not see the player still in it.
             l.World().movementState[85] = 222;
             l.Event(EvAnimationFinished::code, {85, 0});
             l.World().movementState.erase(85);
             // Moves the two apart and removes the sight line before the next frames, so that the
             // collector returns to his round and does not stop at the player again.
             l.World().distances[{139, 85}] = 1000.0f;
             l.World().distances[{85, 139}] = 1000.0f;
             l.World().canSee.clear();
             l.Frame(2);
         }},
        {"collector's round", [](Level14& l) { CollectorWalks(l, {6, 5, 4, 3, 2, 1, 0}); }},
        {"Gestapo arrival", [](Level14& l) {
             // These frames let the level start the movie that the end of the collector's round
             // made due. Its end can be reported only once it has been triggered.
             l.Frame(2);
             l.MovieEnded("CutSceneGestapoArrive");
             l.Frame(2);
         }},
        {"Gestapo's round", [](Level14& l) {
             // The Gestapo inspector goes upwards from stop 0 to 15, the opposite way to the
             // collector.
             for (int32_t stop = 0; stop < kStopCount; ++stop) {
                 // Stop 7 is checked only with unit 86 near waypoint 60, which the walkthrough
                 // never arranges. The inspector goes from 6 straight to 8, and an arrival at 7
                 // would be out of step with his orders.
                 if (stop == 7) continue;
                 if (l.State().stopOccupied[stop]) {
                     AnswerAtStop(l, 46, stop);
                 } else {
                     l.Arrive(46, kStopWaypoints[stop]);
                     l.RunFor(2100);
                 }
             }
             // After the last stop, unit 46 reaches waypoint 2 while unit 48 is near waypoint 4.
             // Unlike the pair Arrive adds, this one stays in the set, so unit 48 still counts as
             // near during the two frames that follow.
             l.World().nearWaypoint.insert({48, 4});
             l.Arrive(46, 2);
             l.Frame(2);
         }},
        {"objective B", [](Level14& l) {
             // One frame inside region 19 is enough. The ordered list in
             // WalkthroughEndsInSuccessOnce expects objective 0 to be completed and objective 1
             // shown before item 69 is picked up.
             l.Enter(19);
             l.Frame();
             l.Leave(19);
         }},
        {"item 69", [](Level14& l) {
             l.Event(EvItemPickedUp::code, {85, 69});
             l.Frame(2);
         }},
        {"alarm", [](Level14& l) {
             // Region 0 is entered after item 69 has been taken.
             // AmbientChatPicksTheNearestOtherPassengerAndAnyLineEndClearsIt repeats the same pair
             // of actions on its way to frightened passengers.
             l.Enter(0);
             l.Frame();
             l.Leave(0);
             l.Frame(2);
         }},
        {"end jump", [](Level14& l) {
             // Behaviour 6 is the value these tests give unit 86 when he follows the player.
             // Region 1 then starts the jump, and the mission ends only after the movie's end has
             // been reported.
             l.World().currentBehaviour[86] = 6;
             l.Enter(1);
             l.Frame();
             l.MovieEnded("CutSceneJump");
             l.Frame(3);
         }},
    };
}

// Plays all ten steps and checks the run in three ways: the key calls appear in order, certain
// orders never appear, and the ending is given exactly once.
TEST(Level14Test, WalkthroughEndsInSuccessOnce) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    for (const WalkStep& step : Walkthrough()) {
        SCOPED_TRACE(step.name);
        step.run(level);
    }
    // The list names milestones, not the whole log, so new calls between them do not break the
    // test, but a change in their order does.
    EXPECT_EQ(FirstMissing(level, {
        "AnimLoad(file \"OW_NL14_Pistons.prs\")*",
        "AnimLoad(file \"OW_NL14_Wheel.prs\")*",
        "SoundLoadMusicBank(file \"Level14Music.sbk\")*",
        "SoundLoadBank(file \"Level14.sbk\")*",
        "SoundLoadBank(file \"GermanGuard.sbk\")*",
        "SoundLoadBank(file \"Level14Speech.sbk\")*",
        Move(139, 5),
        "UnitSayDefault(unit 139, sound 822, bank Level14Speech.sbk, 600)",
        "UnitSayDefault(unit 184, sound 823, bank Level14Speech.sbk, 600)",
        "UnitSay(unit 139, sound 769, bank Level14.sbk, 600, null)",
        Move(139, 7),
        "UnitSay(unit 139, sound 849, bank Level14.sbk, 600, null)",
        "event 21 (85, 21)",
        "UnitRequestAction(unit 85, 209)*",
        Move(139, 7),
        Move(139, 12),
        "TriggerEMovie(movie \"CutSceneGestapoArrive\", 6) -> 1",
        "event 20 CutSceneGestapoArrive",
        "MissionShowObjective(4, 1)",
        Move(46, 12),
        "UnitSayDefault(unit 46, sound 852, bank Level14Speech.sbk, 600)",
        Move(46, 21),
        "MissionCompleteObjective(4)",
        "HLODeactivate(object 46)",
        "MissionCompleteObjective(0)",
        "MissionShowObjective(1, 1)",
        "event 5 (85, 69)",
        "MissionShowObjective(2, 1)",
        "MissionCompleteObjective(2)",
        "MissionShowObjective(3, 1)",
        "TriggerEMovie(movie \"CutSceneJump\", 6) -> 1",
        "event 20 CutSceneJump",
        "SoundPlayMusic(bank Level14Music.sbk, sound 23, 1)*",
        "MissionEnd(2, 0)",
    }), "");
    // The collector never checks stop 7 (waypoint 6) and the inspector passed it with nobody there.
    EXPECT_TRUE(level.Never(Move(139, 6)));
    EXPECT_TRUE(level.Never(Move(46, 6)));
    // Twenty more frames after the ending show that the level does not end the mission again while
    // it keeps being updated.
    level.Frame(20);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.World().endState, 2);
    // Objectives 0 to 4 have each been shown by now, which makes five entries.
    EXPECT_EQ(level.World().objectives.size(), 5u);
}

// The lines a save and load must not change: the mission, the cut-scenes, the music and every
// inspector's order and line. Idle actions restart on a load (the carriage is re-seated) and the
// camera shake starts again, so those lines are left out of the comparison.
std::vector<std::string> Milestones(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        for (const char* prefix : {"Mission", "TriggerEMovie", "SoundPlayMusic", "UnitMoveTo(unit 139", "UnitMoveTo(unit 46",
                                   "UnitSay(unit 139", "UnitSayDefault(unit 139", "UnitSayDefault(unit 46", "event 20"}) {
            // rfind with position 0 tests whether the line begins with the prefix. No prefix in
            // the list is the start of another, so a line is kept at most once; a new prefix that
            // overlapped one of these would add lines twice.
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
    }
    return out;
}

// Compares a run that is saved and loaded partway with a reference run of the same steps. Only the
// milestones of the steps after the save point are compared, so a difference points to state that
// did not survive the load.
TEST(Level14Test, SaveAndLoadAtMidpointsGiveTheSameRestOfTheRun) {
    const std::vector<WalkStep> steps = Walkthrough();
    // Indexes into the step list, where a point names the first step still to be played: 2 saves
    // before the ticket is shown, 4 before the Gestapo arrival, 6 before objective B and 8 before
    // the alarm.
    for (const size_t point : {size_t(2), size_t(4), size_t(6), size_t(8)}) {
        SCOPED_TRACE(steps[point].name);
        const std::vector<std::string> expected = Milestones(StraightRunFrom<Level14>(steps, point));

        Level14 resumed;
        ASSERT_TRUE(resumed.Start());
        for (size_t i = 0; i < point; ++i) steps[i].run(resumed);
        const LevelState before = resumed.State();
        // Save, load, save, load: the objectives keep their count, keys and states.
        const std::vector<FakeObjective> objectives = resumed.World().objectives;
        // Two rounds of save and load catch errors that a single one can hide, such as objectives
        // added once more with each load, or a value that survives the first load but is not
        // written back by the second save.
        ASSERT_TRUE(resumed.Restore(resumed.Save()));
        ASSERT_TRUE(resumed.Restore(resumed.Save()));
        ASSERT_EQ(resumed.World().objectives.size(), objectives.size());
        for (size_t key = 0; key < objectives.size(); ++key) {
            EXPECT_EQ(resumed.World().objectives[key].textId, objectives[key].textId);
            EXPECT_EQ(resumed.World().objectives[key].shown, objectives[key].shown);
            EXPECT_EQ(resumed.World().objectives[key].completed, objectives[key].completed);
        }
        const LevelState after = resumed.State();
        EXPECT_EQ(after.progressFlags, before.progressFlags);
        EXPECT_EQ(after.collectorStop, before.collectorStop);
        EXPECT_EQ(after.gestapoStop, before.gestapoStop);
        // Compared byte for byte, so the section positions have to come back exactly and not
        // merely close to their old values.
        EXPECT_EQ(std::memcmp(after.sectionSlots, before.sectionSlots, sizeof before.sectionSlots), 0);
        // Clears the lines of the first steps and both loads, so that what is compared starts at
        // the same step as the reference.
        resumed.ClearLog();
        for (size_t i = point; i < steps.size(); ++i) steps[i].run(resumed);
        EXPECT_EQ(Milestones(resumed.Lines()), expected);
        EXPECT_EQ(resumed.Count("MissionEnd(2, 0)"), 1);
    }
}

// ---- The carriages ----------------------------------------------------------------------------------

TEST(Level14Test, CarriageTableMovesThePlayerAndClosesTheDoorsBehindHim) {
    // A row puts the player in all of its regions at once. Where to equals from, a second region
    // holds the player back and no door may move.
    struct Case {
        int32_t from;
        std::vector<int32_t> regions;
        int32_t to;
        std::vector<int32_t> doors;
        uint32_t bits;
    };
    // Region 39 alone takes the player from carriage 1 to 2 and closes doors 94 and 95. With
    // region 40 occupied as well he stays in 1, and both doors are left alone.
    const Case cases[] = {
        {1, {39}, 2, {94, 95}, TF_DOOR94_CLOSED | TF_DOOR95_CLOSED},
        {1, {39, 40}, 1, {}, 0},
        {2, {40}, 1, {94, 95}, TF_DOOR94_CLOSED | TF_DOOR95_CLOSED},
        {2, {42}, 3, {96, 97}, TF_DOOR96_CLOSED | TF_DOOR97_CLOSED},
        {2, {42, 39}, 2, {}, 0},
        {3, {41}, 2, {96, 97}, TF_DOOR96_CLOSED | TF_DOOR97_CLOSED},
        {3, {43}, 4, {91, 92}, TF_DOOR91_CLOSED | TF_DOOR92_CLOSED},
        {3, {43, 44}, 3, {}, 0},
        {4, {28}, 5, {98}, TF_DOOR98_CLOSED},
        {4, {44}, 3, {91, 92}, TF_DOOR91_CLOSED | TF_DOOR92_CLOSED},
        {5, {45}, 4, {98}, TF_DOOR98_CLOSED},
        {5, {46}, 6, {}, 0},
        {6, {48}, 7, {}, 0},
        {6, {48, 47}, 6, {}, 0},
        {6, {10}, 5, {}, 0},
        {7, {47}, 6, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Level14 level;
        level.StartWith([&](LevelState& s) { s.carriage = c.from; });
        for (const int32_t region : c.regions) level.Enter(region);
        level.Frame();
        const LevelState s = level.State();
        EXPECT_EQ(s.carriage, c.to);
        // The mask covers bits 10 to 16, seven bits for the seven doors in the table (91, 92 and
        // 94 to 98). The comparison therefore also fails if a door that the row does not list is
        // marked closed.
        EXPECT_EQ(s.trainFlags & 0x1FC00u, c.bits);
        // The total rules out extra closings, and the loop below then requires each listed door
        // exactly once. Together they also exclude one door being closed twice in place of
        // another.
        EXPECT_EQ(level.Count("DoorClose(*"), static_cast<int>(c.doors.size()));
        for (const int32_t door : c.doors) EXPECT_EQ(level.Count("DoorClose(door " + std::to_string(door) + ", 0)*"), 1);
        // Only the timer of unit 134's line starts on the way from 5 to 6, while 134 lives.
        EXPECT_EQ(s.timerOn[21], c.from == 5 && c.to == 6 ? 1 : 0);
    }
    // An open door behind the player closes once; his opening it again re-arms it.
    Level14 level;
    level.StartWith([](LevelState& s) { s.carriage = 1; });
    // Three frames with the door open give one closing, since TF_DOOR94_CLOSED stops the level
    // from repeating the call.
    level.World().openDoors.insert(94);
    level.Enter(57);
    level.Frame(3);
    EXPECT_EQ(level.Count("DoorClose(door 94, 0)*"), 1);
    EXPECT_NE(level.State().trainFlags & TF_DOOR94_CLOSED, 0u);
    // The door is open again in the world, but no event has said so. The flag is still set, so the
    // count stays at 1.
    level.World().openDoors.insert(94);
    level.Frame();
    EXPECT_EQ(level.Count("DoorClose(door 94, 0)*"), 1);
    // The event names unit 85 as the one who moved door 94, and this clears the flag. The next
    // frame finds the door open behind the player and closes it a second time.
    level.Event(EvDoorChanged::code, {94, 2, 85});
    EXPECT_EQ(level.State().trainFlags & TF_DOOR94_CLOSED, 0u);
    level.Frame();
    EXPECT_EQ(level.Count("DoorClose(door 94, 0)*"), 2);
}

// Goes from carriage 3 to 4 and follows the whole re-seating: the old passenger stands up and is
// deactivated, then the new ones are placed. The pattern list fixes that order.
TEST(Level14Test, EnteringACarriageReseatsItsPassengersFromScratch) {
    Level14 level;
    level.StartWith([](LevelState& s) {
        s.carriage = 3;
        s.progressFlags |= PF_COLLECTOR_INSPECTING;
        // The stop being inspected, 2, equals the listed index of 184: the comparison of a
        // listed index with that word is the level's own, so 184's re-seating ends the check.
        s.currentPassenger = 2;
    });
    // Two kinds of death are set against each other. Unit 104 is dead in the world but no event
    // reported it, so it is respawned and seated; unit 183 was reported killed and must stay out,
    // which leaves seat 96 empty.
    level.World().dead.insert(104);
    level.World().seated[85] = 184;
    // 183's death was reported: it is no longer listed and is never seated again.
    level.Event(EvUnitKilled::code, {183, 139});
    level.Enter(43);
    // Removes the lines of the kill event, so the checks that unit 183 is neither deactivated nor
    // seated look only at the change of carriage.
    level.ClearLog();
    level.Frame();
    EXPECT_EQ(level.State().carriage, 4);
    EXPECT_EQ(FirstMissing(level, {"UnitIsSeated(unit 184) -> 1", "SeatStandUp(unit 184, 1)*", "HLODeactivate(object 184)",
                               "SeatSitDown(seat 101, unit 188, 1)*", "UnitRespawn(unit 104, -1)", "HLOActivate(object 104)",
                               "UnitPlaceAtWaypointAndForget(object 104, waypoint 100)*", "SeatSitDown(seat 100, unit 104, 1)*",
                               "SeatSitDown(seat 98, unit 105, 1)*", "SeatSitDown(seat 99, unit 103, 1)*",
                               "SeatSitDown(seat 97, unit 164, 1)*"}), "");
    EXPECT_TRUE(level.Never("HLODeactivate(object 183)"));
    EXPECT_TRUE(level.Never("SeatSitDown(seat 96*"));
    const LevelState s = level.State();
    EXPECT_EQ(s.timerOn[2], 1);
    // Stops 0 to 2 are seated; stop 3 (seat 96) stays empty.
    EXPECT_EQ(s.stopOccupied[0] + s.stopOccupied[1] + s.stopOccupied[2], 3);
    EXPECT_EQ(s.stopOccupied[3], 0);
    EXPECT_EQ(s.stopOccupied[8], 0);
}

// In a kill event the first word is the victim and the second the killer, with -1 for nobody. The
// killer decides the outcome for passenger 186 (the player fails the mission, guard 39 does not),
// whereas units 104 and 86 end it even when a guard kills them.
TEST(Level14Test, EndingsTable) {
    struct Case {
        const char* name;
        std::function<void(Level14&)> cause;
        const char* end;  // null: the mission goes on
    };
    const Case cases[] = {
        {"civilian killed by the player", [](Level14& l) { l.Event(EvUnitKilled::code, {186, 85}); }, "MissionEnd(1, 1)"},
        {"civilian killed by a guard", [](Level14& l) { l.Event(EvUnitKilled::code, {186, 39}); }, nullptr},
        {"civilian killed by nobody", [](Level14& l) { l.Event(EvUnitKilled::code, {188, -1}); }, nullptr},
        {"prisoner killed by a guard", [](Level14& l) { l.Event(EvUnitKilled::code, {104, 39}); }, "MissionEnd(1, 1)"},
        {"companion killed", [](Level14& l) { l.Event(EvUnitKilled::code, {86, 39}); }, "MissionEnd(1, 1)"},
        {"player surrenders", [](Level14& l) { l.Event(EvUnitSurrendered::code, {85}); }, "MissionEnd(1, 1)"},
        {"a guard surrenders", [](Level14& l) { l.Event(EvUnitSurrendered::code, {39}); }, nullptr},
        {"completed at once", [](Level14& l) { l.EventNull(EvCompleteLevel::code); }, "MissionEnd(2, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        c.cause(level);
        // The same event is sent twice before a frame runs, so a row with an ending also checks
        // that two causes together still give one MissionEnd. The completion event is sent once.
        if (std::string(c.name) != "completed at once") c.cause(level);  // a second report changes nothing
        level.Frame(3);
        if (c.end) {
            EXPECT_EQ(level.Count(c.end), 1);
            EXPECT_EQ(level.Count("MissionEnd*"), 1);
        } else {
            EXPECT_TRUE(level.Never("MissionEnd*"));
        }
    }
}

// All three regions are occupied from the first frame, so the level could trigger the squads
// together. They must come one in each frame, and none may come again in the ten frames after.
TEST(Level14Test, WithTheAlarmUpEachSquadRegionTriggersOnceOnePerUpdate) {
    Level14 level;
    level.StartWith([](LevelState& s) { s.progressFlags |= PF_ITEM69_TAKEN | PF_ALARM; });
    for (const int32_t region : {7, 17, 20}) level.Enter(region);
    const char* squads[3] = {"HLOActivate(object 140)", "HLOActivate(object 166)", "HLOActivate(object 239)"};
    for (int frame = 0; frame < 3; ++frame) {
        level.Frame();
        // On frame 0 only squad 0 has appeared, on frame 1 squads 0 and 1, on frame 2 all three: a
        // squad is due once its index is not above the frame's.
        for (int squad = 0; squad < 3; ++squad) EXPECT_EQ(level.Count(squads[squad]), squad <= frame ? 1 : 0) << frame;
    }
    level.Frame(10);
    for (const char* squad : squads) EXPECT_EQ(level.Count(squad), 1);
    EXPECT_EQ(level.Count("SpawnPointSetup(spawn point 129, 1, 0, 1)*"), 1);
}

TEST(Level14Test, TheCompanionHintComesAfterTenSecondsUnlessHeStandsUpToFollow) {
    for (const bool follows : {false, true}) {
        SCOPED_TRACE(follows);
        Level14 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        // A fresh start seats unit 86 on seat 60. It is asserted first, because standing up to
        // follow means nothing if he was never seated.
        ASSERT_EQ(level.World().seated[60], 86);
        if (follows) level.World().currentBehaviour[86] = 6;
        level.Frame();
        EXPECT_EQ(level.Count("SeatStandUp(unit 86, 0)*"), follows ? 1 : 0);
        // Longer steps carry the level past its ten seconds in fewer frames. The hint is marked
        // done in both cases, whether it was shown or made needless by his following.
        level.stepMilliseconds = 500;
        level.RunFor(11000);
        EXPECT_EQ(level.Count("HudShowMessageFormatted(text 1221442628, 1)*"), follows ? 0 : 1);
        EXPECT_NE(level.State().sceneFlags & SF_COMPANION_HINT_DONE, 0u);
    }
}

// Each row sets state and world, runs a single frame and compares the complete list of orders
// given to unit 86, so an extra order fails as much as a missing one.
TEST(Level14Test, TheCompanionWaitsHidesAndIsHeldOnTheRoof) {
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(Level14&)> world;
        std::vector<std::string> expected;
        int32_t held;
        bool waits;
    };
    // Following here means behaviour 6 with a distance of 300 from unit 86 to the player. Rows
    // that leave it out test a companion who has stopped following.
    const auto follows = [](Level14& l) {
        l.World().currentBehaviour[86] = 6;
        l.World().distances[{86, 85}] = 300.0f;
    };
    const Case cases[] = {
        {"the player reaches a hiding place: the companion waits", [](LevelState&) {},
         [&](Level14& l) {
             follows(l);
             l.Enter(21);
         },
         {"UnitStopFollow(unit 86)"}, 0, true},
        {"the waiting companion stops following: sent to hide", [](LevelState& s) { s.sceneFlags |= SF_COMPANION_WAITS; },
         [](Level14& l) { l.Enter(21); },
         {"UnitStartDistracted(unit 86, 200)", "UnitSetWaypoint(unit 86, waypoint 112)", "UnitSetAIState(unit 86, 0)",
          "UnitResumeWaypoints(unit 86)*"},
         1, false},
        {"already hiding: nothing", [](LevelState& s) { s.sceneFlags |= SF_COMPANION_WAITS; },
         [](Level14& l) {
             l.Enter(21);
             l.World().unitInRegion.insert({86, 13});
         },
         {}, 0, true},
        {"on the roof with him: held back", [](LevelState&) {},
         [&](Level14& l) {
             follows(l);
             // The distance from the player to unit 86 is set to 1000, while the opposite order
             // keeps the 300 from follows. The row thus has a companion who follows but is far off
             // by the player's measure.
             l.World().distances[{85, 86}] = 1000.0f;
             l.Enter(6);
         },
         {"UnitStartDistracted(unit 86, 200)"}, 1, false},
        {"off the roof again: released", [](LevelState& s) { s.companionHeld = 1; }, follows,
         {"UnitEndDistracted(unit 86)", "UnitSetBehaviourPriority(unit 86, 5, 0)"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        level.StartWith(c.state);
        // Frees all seats, since a fresh start leaves unit 86 sitting on seat 60 and he would
        // otherwise have to stand up first.
        level.World().seated.clear();
        c.world(level);
        level.Frame();
        std::vector<std::string> lines;
        for (const std::string& line : level.Lines()) {
            // Keeps the calls that give unit 86 an order and drops the ones that only ask about
            // him. If the level starts to use another query on this unit, it has to be added here
            // or the counts below will fail.
            if (line.find("unit 86") != std::string::npos && line.rfind("Unit", 0) == 0 &&
                line.rfind("UnitGetCurrentBehaviour", 0) != 0 && line.rfind("UnitInRegion", 0) != 0 &&
                line.rfind("UnitsWithinRange", 0) != 0 && line.rfind("UnitGetAIState", 0) != 0 &&
                line.rfind("UnitIsSeated", 0) != 0) {
                lines.push_back(line);
            }
        }
        ASSERT_EQ(lines.size(), c.expected.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(CLevelHarness::Matches(c.expected[i], lines[i])) << lines[i];
        EXPECT_EQ(level.State().companionHeld, c.held);
        EXPECT_EQ((level.State().sceneFlags & SF_COMPANION_WAITS) != 0, c.waits);
    }
    // While held, the end of his route sends him to the hiding place again.
    Level14 level;
    level.StartWith([](LevelState& s) {
        s.companionHeld = 1;
        s.hideWaypoint = 140;
    });
    // Sent without a frame, so the new waypoint has to be set while the arrival itself is handled.
    // It comes from hideWaypoint, which the edit set to 140.
    level.Event(EvUnitArrived::code, {86});
    EXPECT_EQ(level.Count("UnitSetWaypoint(unit 86, waypoint 140)"), 1);
}

// The player stands at z 0, so the sign of the collector's z decides whether he is ahead. The
// joint arrival needs him ahead, unseen and alive; any of the other three rows changes one of
// these and gets the movie without him.
TEST(Level14Test, RunningAheadIntoRegion25BringsTheGestapoWithOrWithoutTheCollector) {
    struct Case {
        const char* name;
        float collectorZ;
        bool seen;
        bool dead;
        const char* movie;
    };
    const Case cases[] = {
        {"collector ahead, unseen", 500.0f, false, false, "CutSceneGestapoArrive"},
        {"collector behind", -500.0f, false, false, "CutSceneGestapoOnlyArrive"},
        {"collector seen", 500.0f, true, false, "CutSceneGestapoOnlyArrive"},
        {"collector dead", 500.0f, false, true, "CutSceneGestapoOnlyArrive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        level.StartWith([](LevelState&) {});
        level.World().unitPositions[139] = {0.0f, 120.0f, c.collectorZ};
        if (c.seen) level.World().canSee.insert({85, 139});
        if (c.dead) level.World().dead.insert(139);
        level.Enter(25);
        level.Frame(3);
        EXPECT_EQ(level.Count("TriggerEMovie(movie \"" + std::string(c.movie) + "\", 6) -> 1"), 1);
        // Counted over three frames and all movies, so neither a repeat nor the other arrival may
        // follow the expected one.
        EXPECT_EQ(level.Count("TriggerEMovie*"), 1);
        EXPECT_EQ(level.State().progressFlags & PF_COLLECTOR_INSPECTING, 0u);
        // Both arrivals store the same cut-scene number, 2, so this word alone does not tell which
        // of the two is playing.
        EXPECT_EQ(level.State().cutScene, 2);
    }
}

// With the player in region 16 the alarm of unit 164 has no effect: nothing is ordered and the
// flag stays clear. Otherwise the inspector is activated and sent to waypoint 31 while the event
// is handled, with no frame needed.
TEST(Level14Test, TheOffDutySoldiersAlarmBringsTheInspectorUnlessThePlayerIsInRegion16) {
    for (const bool inRegion16 : {false, true}) {
        SCOPED_TRACE(inRegion16);
        Level14 level;
        level.StartWith([](LevelState&) {});
        if (inRegion16) level.Enter(16);
        level.Event(EvAlarmNoise::code, {164, 0});
        EXPECT_EQ(level.Count("HLOActivate(object 46)"), inRegion16 ? 0 : 1);
        EXPECT_EQ(level.Count(Move(46, 31)), inRegion16 ? 0 : 1);
        EXPECT_EQ((level.State().progressFlags & PF_OFF_DUTY_ORDERED) != 0, !inRegion16);
        // Once ordered, a second alarm of his changes nothing.
        level.Event(EvAlarmNoise::code, {164, 0});
        // Outside region 16 the flag set by the first alarm blocks a second order. Inside it the
        // count stays at 0, because the player is still there.
        EXPECT_EQ(level.Count("HLOActivate(object 46)"), inRegion16 ? 0 : 1);
    }
}

// The first death of unit 170 leaves spawn point 129 alone, the second resets it, and a third must
// not do so again. The counter for this kind ends at -1, while the next kind's still reads 2.
TEST(Level14Test, TheKindOneRespawnerKilledTwiceDisablesItsSpawnPoint) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvUnitKilled::code, {170, 85});
    EXPECT_TRUE(level.Never("SpawnPointReset(*"));
    level.Event(EvUnitKilled::code, {170, 85});
    EXPECT_EQ(level.Count("SpawnPointReset(spawn point 129, 0)*"), 1);
    level.Event(EvUnitKilled::code, {170, 85});
    EXPECT_EQ(level.Count("SpawnPointReset(*"), 1);
    EXPECT_EQ(level.State().spawnsLeft[0], -1);
    EXPECT_EQ(level.State().spawnsLeft[1], 2);
}

TEST(Level14Test, TheEndJumpIsRetriedWhileItsCutSceneIsRefused) {
    Level14 level;
    // Erased before StartWith, so the movie is already refused during the start and the restore.
    level.World().movies.erase("CutSceneJump");
    level.StartWith([](LevelState& s) { s.progressFlags |= PF_ITEM69_TAKEN; });
    level.World().currentBehaviour[86] = 6;
    level.Enter(1);
    // Each of the three frames repeats the attempt, including the placing of unit 86 at waypoint
    // 152. scriptRunning stays 2 as long as the jump is still to be started.
    level.Frame(3);
    EXPECT_EQ(level.Count("TriggerEMovie(movie \"CutSceneJump\", 6) -> 0"), 3);
    EXPECT_EQ(level.Count("UnitPlaceAtWaypointAndForget(object 86, waypoint 152)*"), 3);
    EXPECT_EQ(level.State().scriptRunning, 2);
    level.World().movies.insert("CutSceneJump");
    // Three frames but one successful start: the first success sets scriptRunning to 0, which ends
    // the retries. The end-jump flag is set and the cut-scene number becomes 4.
    level.Frame(3);
    EXPECT_EQ(level.Count("TriggerEMovie(movie \"CutSceneJump\", 6) -> 1"), 1);
    EXPECT_EQ(level.State().scriptRunning, 0);
    EXPECT_EQ(level.State().cutScene, 4);
    EXPECT_NE(level.State().sceneFlags & SF_END_JUMP, 0u);
    level.MovieEnded("CutSceneJump");
    EXPECT_EQ(FirstMissing(level, {"ScreenFadeOut(0, 0, 0, 0)*", "CameraSetActive(camera 4)",
                               "SoundPlayMusic(bank Level14Music.sbk, sound 23, 1)*", "MissionEnd(2, 0)"}), "");
}

TEST(Level14Test, QueryAnswerTables) {
    // words is the block sent and answerWord the index read back from it. A starting value that
    // differs from the answer shows that the level really wrote it: code 38 sends 5 in word 2 and
    // expects 0.
    struct Case {
        const char* name;
        std::function<void(LevelState&)> state;
        std::function<void(FakeWorld&)> world;
        int code;
        std::vector<int> words;
        int answerWord;
        int answer;
    };
    const auto none = [](LevelState&) {};
    const auto nowhere = [](FakeWorld&) {};
    const auto alarm = [](LevelState& s) { s.progressFlags |= PF_ALARM; };
    // The rows for code 37 show how the state sways one query: for the player near unit 139 the
    // answer is 0 inside the train, 10 outside, and 1 once the collector has been released.
    const Case cases[] = {
        {"44 any unit, any item", none, nowhere, 44, {85, 69, 0}, 2, 1},
        {"44 after the alarm", alarm, nowhere, 44, {139, 135, 0}, 2, 1},
        {"38 the player", alarm, nowhere, 38, {85, 139, 5, 0}, 2, 0},
        {"38 the companion", none, nowhere, 38, {86, 46, 5, 0}, 2, 0},
        {"37 the player inside", none, nowhere, 37, {85, 139, 0, 0}, 2, 0},
        {"37 the player outside", [](LevelState& s) { s.trainFlags &= ~TF_INSIDE; }, nowhere, 37, {85, 139, 0, 0}, 2, 10},
        {"37 the player after the alarm", alarm, nowhere, 37, {85, 128, 0, 0}, 2, 1},
        {"37 the player by the released collector", [](LevelState& s) { s.progressFlags |= PF_COLLECTOR_RELEASED; },
         nowhere, 37, {85, 139, 0, 0}, 2, 1},
        {"37 the companion near the player", alarm, [](FakeWorld& w) { w.distances[{85, 86}] = 600.0f; }, 37,
         {86, 139, 0, 0}, 2, 0},
        {"37 the companion alone after the alarm", alarm, nowhere, 37, {86, 46, 0, 0}, 2, 1},
        {"37 the companion alone", none, nowhere, 37, {86, 46, 0, 0}, 2, 0},
        {"45 a weapon", none, nowhere, 45, {85, 135, 0}, 2, 0},
        {"45 a weapon once door 167 opened", [](LevelState& s) { s.trainFlags |= TF_DOOR167_OPENED; }, nowhere, 45,
         {85, 235, 0}, 2, 1},
        {"45 another item", none, nowhere, 45, {85, 69, 0}, 2, 1},
        {"59 the player", none, nowhere, 59, {85, 124, 1}, 2, 1},
        {"59 the player after the alarm", alarm, nowhere, 59, {85, 124, 1}, 2, 0},
        {"59 the companion's action", none, nowhere, 59, {86, 124, 1}, 1, 125},
        {"59 another unit", none, nowhere, 59, {39, 124, 1}, 2, 0},
        {"65 inside", none, nowhere, 65, {85, 0}, 1, 1},
        {"65 outside", [](LevelState& s) { s.trainFlags &= ~TF_INSIDE; }, nowhere, 65, {85, 0}, 1, 0},
        {"42 leap forward", none,
         [](FakeWorld& w) {
             // Both leap rows use the same movement mode and facing, 20 in the middle rotation
             // value. Only the region differs: 8 allows the leap (31), while 10 needs the player
             // to face the other way and gives 0.
             w.playerRegions = {8};
             w.movementMode[85] = 2;
             w.rotations[85] = {0.0f, 20.0f, 0.0f};
         },
         42, {85, 0}, 1, 31},
        {"42 leap backward facing forward", none,
         [](FakeWorld& w) {
             w.playerRegions = {10};
             w.movementMode[85] = 2;
             w.rotations[85] = {0.0f, 20.0f, 0.0f};
         },
         42, {85, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        level.StartWith(c.state);
        c.world(level.World());
        const std::vector<int> block = level.Event(c.code, c.words);
        EXPECT_EQ(level.result, 1);
        EXPECT_EQ(block[static_cast<size_t>(c.answerWord)], c.answer);
    }
    // Codes outside the table return 0 and change nothing; 11, 53, 55, 67 return 1 and change nothing.
    Level14 level;
    level.StartWith(none);
    // A byte copy of the whole save block. It is compared after both loops, so a change to any
    // saved word by one of these nine events makes the test fail.
    const std::vector<char> before = level.SaveBytes();
    for (const int code : {3, 9, 14, 40, 86}) {
        level.Event(code, {1, 2, 3});
        EXPECT_EQ(level.result, 0) << code;
    }
    for (const int code : {11, 53, 55, 67}) {
        level.Event(code, {139});
        EXPECT_EQ(level.result, 1) << code;
    }
    EXPECT_EQ(level.SaveBytes(), before);
}

// Unit 186 is nearest at 200 and speaks first. After his line he is passed over, so the turn goes
// to 185 at 300, and 184 at 450 is out of reach throughout.
TEST(Level14Test, AmbientChatPicksTheNearestOtherPassengerAndAnyLineEndClearsIt) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.World().distances[{85, 185}] = 300.0f;
    level.World().distances[{85, 186}] = 200.0f;
    level.World().distances[{85, 184}] = 450.0f;  // beyond 400
    level.Frame();
    level.RunFor(1100);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 186, sound 1797, bank Level14Speech.sbk, 200)"), 1);
    EXPECT_EQ(level.State().ambientSpeaker, 186);
    // Another unit's line ends: only the ambient speaker is forgotten.
    level.ClearLog();
    // The event names unit 139, who was not the one chatting. It still clears ambientSpeaker, and
    // no unit may be given an order because of it.
    level.Event(EvSpeechEnded::code, {139, 0});
    EXPECT_EQ(level.State().ambientSpeaker, -1);
    EXPECT_EQ(level.Count("Unit*"), 0);
    // The last speaker is passed over next time.
    level.World().randomFloats = {1.0f};
    level.RunFor(4100);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 185, sound 1797, bank Level14Speech.sbk, 200)"), 1);
    EXPECT_TRUE(level.Never("UnitSayDefault(unit 186*"));
    // Frightened passengers stop chatting for good: the timer is not started again.
    level.Event(EvSpeechEnded::code, {185, 0});
    // Frightening the passengers takes several steps: item 69 is taken, region 0 is visited for
    // one frame, and then the detection monitor is set and noticed by another frame. Checking the
    // flag first makes sure that the silent timer at the end has the right cause.
    level.Event(EvItemPickedUp::code, {85, 69});
    level.Enter(0);
    level.Frame();
    level.Leave(0);
    level.World().detectionMonitor = 1;
    level.Frame();
    ASSERT_NE(level.State().sceneFlags & SF_PASSENGERS_FRIGHTENED, 0u);
    level.RunFor(5000);
    EXPECT_EQ(level.State().timerOn[22], 0);
}

TEST(Level14Test, PassengerCommentsComeOnlyFromFrightenedPassengersNearThePlayer) {
    struct Case {
        const char* name;
        bool weapon;
        int32_t roll;
        int32_t region;
        const char* line;
    };
    const Case cases[] = {
        {"calm passengers say nothing", false, 4, -1, nullptr},
        {"a weapon in hand, roll 4", true, 4, -1, "UnitSayDefault(unit 186, sound 772, bank Level14Speech.sbk, 600)"},
        {"a weapon in hand, roll 9", true, 9, -1, "UnitSayDefault(unit 184, sound 771, bank Level14Speech.sbk, 600)"},
        {"not while the player is in region 35", true, 4, 35, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        ASSERT_TRUE(level.Start());
        // All four passengers are put at 450 and two of them are then brought to 350. The rolls
        // are chosen for those two: 4 gives unit 186 and 9 gives unit 184.
        for (const int32_t unit : {183, 184, 185, 186}) level.World().distances[{85, unit}] = 450.0f;
        level.World().distances[{85, 186}] = 350.0f;
        level.World().distances[{85, 184}] = 350.0f;
        if (c.weapon) level.World().holding.insert({85, 135});
        if (c.region >= 0) level.World().playerRegions.insert(c.region);
        level.Frame();
        // The window is full: no section is drawn while the landscape stands.
        level.World().frameSeconds = 0.0f;
        level.World().randomInts = {c.roll};
        level.RunFor(5200);
        if (c.line) {
            EXPECT_EQ(level.Count(c.line), 1);
        } else {
            // \"sound 77\" covers both comment lines of this test, 771 and 772, whichever
            // passenger would say them.
            EXPECT_EQ(CountContaining(level, "sound 77"), 0);
        }
    }
}

// ---- The landscape ----------------------------------------------------------------------------------

// The invariants of the window after any update: the placed sections lie end to end, none has
// passed -W, the front centre has reached W, and sectionInUse names exactly the placed ones.
void ExpectWindow(const LevelState& s) {
    std::vector<std::pair<float, int32_t>> placed;
    std::set<int32_t> landscapes;
    for (const SectionSlot& slot : s.sectionSlots) {
        if (!slot.active) continue;
        placed.push_back({slot.position, slot.landscape});
        // insert returns false in its second part if the landscape is already there, so this fails
        // when two active slots hold the same one.
        EXPECT_TRUE(landscapes.insert(slot.landscape).second) << "landscape twice: " << slot.landscape;
    }
    for (int32_t landscape = 0; landscape < kLandscapeCount; ++landscape) {
        EXPECT_EQ(s.sectionInUse[landscape], landscapes.count(landscape) ? 1 : 0) << landscape;
    }
    // Slots are reused as sections leave, so their order in the array need not be the order along
    // the track. The checks below compare neighbours and need them sorted by position.
    std::sort(placed.begin(), placed.end());
    // front and back on an empty vector would be undefined, so the helper returns here when no
    // section is placed.
    ASSERT_FALSE(placed.empty());
    // Both ends of the window are tested with the far end of a section, its centre plus half its
    // length. The rearmost one may reach back to -W but not beyond, and the foremost one must
    // reach W.
    EXPECT_GE(placed.front().first + kLengths[placed.front().second] / 2.0f, -kHalfWindow);
    EXPECT_GE(placed.back().first + kLengths[placed.back().second] / 2.0f, kHalfWindow);
    // Sections are added until a centre reaches W: the one before the front had not reached it.
    if (placed.size() >= 2) {
        EXPECT_LT(placed[placed.size() - 2].first, kHalfWindow);
    }
    for (size_t i = 1; i < placed.size(); ++i) {
        // The centres of two neighbours lie half of each length apart: 6784.4 + 6784.4 = 13568.8
        // for two long sections, 6784.4 + 2000 = 8784.4 for a long one beside a short one. The
        // tolerance of 1.0 allows for rounding that builds up as float positions are moved frame
        // by frame.
        const float joint = placed[i - 1].first + kLengths[placed[i - 1].second] / 2.0f + kLengths[placed[i].second] / 2.0f;
        EXPECT_NEAR(placed[i].first, joint, 1.0f);
    }
}

TEST(Level14Test, AFreshStartPlacesLandscapesZeroOneAndSeven) {
    Level14 level;
    // Stopped before the start, so the positions stay exactly as first placed. The front section
    // ends at 13568.8 + 6784.4 = 20353.2, well short of W, yet no more are added: a stopped clock
    // holds back the filling as well as the scroll.
    level.World().clockStopped = true;
    ASSERT_TRUE(level.Start());
    level.Frame();
    const LevelState s = level.State();
    const int32_t landscapes[3] = {0, 1, 7};
    const float positions[3] = {-13568.8f, 0.0f, 13568.8f};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.sectionSlots[i].landscape, landscapes[i]);
        EXPECT_FLOAT_EQ(s.sectionSlots[i].position, positions[i]);
        EXPECT_EQ(s.sectionSlots[i].active, 1);
    }
    for (int32_t i = 3; i < kSlotCount; ++i) EXPECT_EQ(s.sectionSlots[i].active, 0);
    for (int32_t landscape = 0; landscape < kLandscapeCount; ++landscape) {
        EXPECT_EQ(s.sectionInUse[landscape], landscape == 0 || landscape == 1 || landscape == 7 ? 1 : 0);
    }
    // The object of a section is 107 plus its landscape number, so landscapes 0, 1 and 7 are
    // objects 107, 108 and 114.
    EXPECT_EQ(FirstMissing(level, {"HLOActivate(object 107)", "HLOActivate(object 108)", "HLOActivate(object 114)",
                               "EnvInstanceEnable(null)*"}), "");
}

TEST(Level14Test, TheWindowStaysFilledAsSectionsPassAndAreReplaced) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    // The landscape moves 5000 a second. 0.7 s gives 3500, which is less than the shortest section
    // (4000), so a section cannot cross an edge of the window entirely within one frame.
    level.World().frameSeconds = 0.7f;  // 3500 a frame
    uint32_t seed = 7;
    int removed = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // A small generator with a fixed seed, so that the run is the same each time. The upper
        // bits are used because the low bits of such a generator repeat quickly; the result is a
        // roll from 0 to 9, one added for each frame.
        seed = seed * 1103515245u + 12345u;
        level.World().randomInts.push_back(static_cast<int32_t>((seed >> 16) % 10));
        level.Frame();
        ExpectWindow(level.State());
        // An ASSERT inside ExpectWindow leaves only that helper. Stopping here reports the first
        // bad frame and avoids repeating the same failures for the rest of the 300.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "frame " << frame;
            return;
        }
    }
    for (const std::string& line : level.Lines()) removed += line.rfind("EnvInstanceDisable", 0) == 0 ? 1 : 0;
    // The run covers 300 * 3500 = 1050000, about 77 long sections, so more than 40 removals is a
    // loose lower limit that shows sections really were replaced.
    EXPECT_GT(removed, 40);
}

// A section leaves only once its far end has passed -W.
TEST(Level14Test, ASectionIsRemovedOnlyPastTheWindowsBackEnd) {
    // With 1.0 the centre is at -42705.4 and the far end, 2000 further on, at -40705.4, still
    // inside -40706.4, so the section stays. With -1.0 the far end is at -40707.4 and it goes,
    // together with object 110 (107 + 3).
    for (const float beyond : {1.0f, -1.0f}) {
        SCOPED_TRACE(beyond);
        Level14 level;
        level.World().frameSeconds = 0.0f;
        level.StartWith([&](LevelState& s) {
            // Landscape 3 (4000.0 long) whose far end lies just inside or just past -W.
            s.sectionSlots[3] = SectionSlot{3, -kHalfWindow - 2000.0f + beyond, 1};
            s.sectionInUse[3] = 1;
        });
        level.Frame();
        const LevelState s = level.State();
        const bool kept = beyond > 0.0f;
        EXPECT_EQ(s.sectionSlots[3].active, kept ? 1 : 0);
        EXPECT_EQ(s.sectionInUse[3], kept ? 1 : 0);
        EXPECT_EQ(level.Count("HLODeactivate(object 110)"), kept ? 0 : 1);
    }
}

TEST(Level14Test, ChooseNextSectionTakesTheNextFreeSuccessorAndFallsBackToTheLowestFree) {
    struct Case {
        const char* name;
        int32_t previous;
        std::vector<int32_t> inUse;
        int32_t roll;
        int32_t expected;
    };
    // In the second row the roll points to 5, which is in use; the search goes on through the
    // other successors, wraps round and finds 3. In the fourth row landscape 0 is in use along
    // with the successors, so the lowest free one is 1.
    const Case cases[] = {
        {"the rolled successor", 2, {}, 1, 5},
        {"in use: the next after it, wrapping", 2, {5, 6, 4}, 1, 3},
        {"landscape 10's unset entries read as 0", 10, {}, 6, 0},
        {"every successor in use: the lowest free", 9, {0, 3, 4, 5, 6}, 2, 1},
        {"a roll outside the list", 2, {}, 40, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        level.World().frameSeconds = 0.0f;
        level.StartWith([&](LevelState& s) {
            // Empties the window first, so that the single section placed below is the only one
            // the choice can depend on.
            for (SectionSlot& slot : s.sectionSlots) slot = SectionSlot{0, 0.0f, 0};
            for (int32_t& used : s.sectionInUse) used = 0;
            // One section whose far end is just short of W: one new section is placed.
            s.sectionSlots[0] = SectionSlot{c.previous, kHalfWindow - kLengths[c.previous] / 2.0f - 1.0f, 1};
            s.sectionInUse[c.previous] = 1;
            for (const int32_t used : c.inUse) s.sectionInUse[used] = 1;
        });
        level.World().randomInts = {c.roll};
        level.Frame();
        const LevelState s = level.State();
        EXPECT_EQ(s.sectionSlots[1].active, 1);
        EXPECT_EQ(s.sectionSlots[1].landscape, c.expected);
        EXPECT_EQ(s.sectionSlots[2].active, 0);
        EXPECT_EQ(s.sectionInUse[c.expected], 1);
    }
}

// Sets up a hit on two units and a fall of a third, all of which would act at once with a running
// clock. Ten stopped frames must change nothing; then a single running frame brings them all.
TEST(Level14Test, AFrozenClockStopsTheScrollTheHitsAndTheFalls) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().clockStopped = true;
    // The braces list two units to activate, not a pair as in the distances.
    level.World().active.insert({85, 139});
    level.World().lowStanceHits = {85, 139};
    level.World().unitPositions[164] = {0.0f, 50.0f, 0.0f};
    level.World().active.insert(164);
    const LevelState before = level.State();
    level.ClearLog();
    level.Frame(10);
    const LevelState after = level.State();
    EXPECT_EQ(std::memcmp(before.sectionSlots, after.sectionSlots, sizeof before.sectionSlots), 0);
    EXPECT_TRUE(level.Never("UnitKnockSideways*"));
    EXPECT_TRUE(level.Never("UnitKill*"));
    // The player's hit is armed until it is used. The flag still being set shows that the stopped
    // frames did not use it up, and the running frame below clears it.
    EXPECT_EQ(after.trainFlags & TF_PLAYER_ARMED, TF_PLAYER_ARMED);
    level.World().clockStopped = false;
    level.Frame();
    EXPECT_EQ(level.Count("UnitKill(object 164)*"), 1);
    EXPECT_EQ(level.Count("UnitKnockSideways(unit 139, 3, 500)"), 1);
    EXPECT_EQ(level.State().trainFlags & TF_PLAYER_ARMED, 0u);
}

TEST(Level14Test, ARiderIsHitOnceAndRemovedTwoSecondsLater) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    // A unit can be knocked off only while it has been in its current state for no longer than a
    // second: 500 ms passes, and the 1500 ms in the second half of the test does not.
    level.World().timeInState[139] = 500;
    level.World().lowStanceHits = {139};
    level.ClearLog();
    level.Frame();
    EXPECT_EQ(FirstMissing(level, {"UnitKnockSideways(unit 139, 3, 500)", "UnitStopSpeech(unit 139)",
                               "UnitSay(unit 139, sound 2164, bank Level14.sbk, 2000, null)"}), "");
    // The hit stays listed in the world throughout, so a count of 1 shows that the level remembers
    // it. 1950 ms and then 100 more close in on the two seconds before the unit is removed.
    level.RunFor(1950);
    EXPECT_EQ(level.Count("UnitKnockSideways(unit 139*"), 1);
    EXPECT_TRUE(level.Never("HLODeactivate(object 139)"));
    level.RunFor(100);
    EXPECT_EQ(level.Count("HLODeactivate(object 139)"), 1);
    // A unit that has been in its state longer than a second is not knocked off.
    level.Unload();
    Level14 other;
    ASSERT_TRUE(other.Start());
    other.Frame();
    other.World().timeInState[139] = 1500;
    other.World().lowStanceHits = {139};
    other.Frame(5);
    EXPECT_TRUE(other.Never("UnitKnockSideways*"));
}

TEST(Level14Test, ThePlayerHitIsCarriedBackThenKilledOnce) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().active.insert(85);
    // The camera position in the first pattern follows from this one: the same x, y 120 + 150 =
    // 270 and z 300 - 200 = 100.
    level.World().unitPositions[85] = {10.0f, 120.0f, 300.0f};
    level.World().lowStanceHits = {85};
    level.ClearLog();
    level.Frame();
    EXPECT_EQ(FirstMissing(level, {"PlayerCameraReset(10, 270, 100, 0, 0, 0)", "UnitRequestAction(unit 85, 148)*",
                               "UnitStopSpeech(unit 85)", "UnitSay(unit 85, sound 3417, bank GermanGuard.sbk, 800, null)",
                               "SoundPlay(bank Level14.sbk, sound 2164)*"}), "");
    // Carried back with the landscape, the camera with him, while timer 8 runs.
    EXPECT_EQ(level.Count("CameraMoveBy(0, 0, -250)"), 1);
    level.Frame(4);
    EXPECT_EQ(level.Count("CameraMoveBy(0, 0, -250)"), 5);
    // A normal frame moves the landscape 250 (5000 a second for 0.05 s), and the player goes with
    // it. Five frames take him from 300 to -950, and the camera moves by the same amount.
    EXPECT_FLOAT_EQ(level.World().unitPositions[85][2], 300.0f - 5 * 250.0f);
    EXPECT_TRUE(level.Never("PlayerCameraMode8()"));
    level.RunFor(500);
    EXPECT_EQ(level.Count("PlayerCameraMode8()"), 1);
    EXPECT_TRUE(level.Never("MissionEnd*"));
    level.RunFor(1100);
    EXPECT_EQ(FirstMissing(level, {"PlayerCameraMode8()", "UnitKnockSideways(unit 85, 3, 500)", "UnitKill(object 85)*",
                               "SoundPlayMusic(bank Level14Music.sbk, sound 25, 1)*", "MissionEnd(1, 1)"}), "");
    // The hit is offered again after the death. Forty frames without a second ending, music change
    // or camera reset show that the sequence cannot start over.
    level.World().lowStanceHits = {85};
    level.Frame(40);
    EXPECT_EQ(level.Count("MissionEnd*"), 1);
    EXPECT_EQ(level.Count("SoundPlayMusic(bank Level14Music.sbk, sound 25, 1)*"), 1);
    EXPECT_EQ(level.Count("PlayerCameraReset*"), 1);
}

TEST(Level14Test, APlayerWhoFallsIsKnockedAsideByHisSideAndDiesASecondLater) {
    struct Case {
        float x;
        const char* knock;
        bool deactivated;
    };
    // The sign of x picks the direction: 2 for positive, 1 for negative, 3 for 0. At 100 to either
    // side the push is 5000 and the player is deactivated; at 250, 300 and 0 it is 500 and he
    // plays action 148 instead.
    const Case cases[] = {{100.0f, "UnitKnockSideways(unit 85, 2, 5000)", true},
                          {300.0f, "UnitKnockSideways(unit 85, 2, 500)", false},
                          {-100.0f, "UnitKnockSideways(unit 85, 1, 5000)", true},
                          {-250.0f, "UnitKnockSideways(unit 85, 1, 500)", false},
                          {0.0f, "UnitKnockSideways(unit 85, 3, 500)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Level14 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.World().active.insert(85);
        level.World().unitPositions[85] = {c.x, 100.0f, 0.0f};
        level.ClearLog();
        level.Frame();
        // x is printed as a whole number to match the log's form, such as 100 or -250. The camera
        // is placed 50 above the player's height of 100 and 200 further along z.
        EXPECT_EQ(FirstMissing(level, {"PlayerCameraReset(" + std::to_string(static_cast<int>(c.x)) + ", 150, 200, 0, 180, 0)",
                                   c.knock}), "");
        EXPECT_EQ(level.Count("HLODeactivate(object 85)"), c.deactivated ? 1 : 0);
        EXPECT_EQ(level.Count("UnitRequestAction(unit 85, 148)*"), c.deactivated ? 0 : 1);
        EXPECT_EQ(level.Count("UnitSay(unit 85, sound 3417*"), 1);
        level.RunFor(900);
        EXPECT_TRUE(level.Never("MissionEnd*"));
        // 900 ms without an ending and then 200 more place the death about one second after the
        // fall.
        level.RunFor(200);
        EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
        level.Frame(20);
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
    // Off the train in region 2 without dropping below the floor: the same death, no knock.
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.World().active.insert(85);
    // A height of 200 is above the level at which a fall counts, so the death below can only come
    // from region 2.
    level.World().unitPositions[85] = {0.0f, 200.0f, 0.0f};
    level.Enter(2);
    level.Frame();
    EXPECT_EQ(level.Count("HLODeactivate(object 85)"), 1);
    EXPECT_TRUE(level.Never("UnitKnockSideways*"));
    level.RunFor(1100);
    EXPECT_EQ(level.Count("MissionEnd(1, 1)"), 1);
}

TEST(Level14Test, ApproachSoundsPlayOncePerPlacement) {
    for (const int32_t landscape : {4, 10}) {
        SCOPED_TRACE(landscape);
        const uint32_t bit = landscape == 4 ? TF_SOUND_LANDSCAPE4 : TF_SOUND_LANDSCAPE10;
        Level14 level;
        level.World().frameSeconds = 0.0f;
        level.StartWith([&](LevelState& s) {
            s.sectionSlots[3] = SectionSlot{landscape, -600.0f, 1};
            s.sectionInUse[landscape] = 1;
        });
        level.Frame(3);
        EXPECT_TRUE(level.Never("SoundPlay(*")) << "not in a listed region";
        // The section has been far enough behind all along, but the sound also needs the player in
        // one of its regions. Five frames in region 33 still give one sound, because the flag for
        // the landscape is set with it.
        level.Enter(33);
        level.Frame(5);
        EXPECT_EQ(level.Count("SoundPlay(bank Level14.sbk, sound 2361)*"), 1);
        EXPECT_NE(level.State().trainFlags & bit, 0u);
        // Its removal lets the sound play again for the next placement.
        level.World().frameSeconds = 10.0f;
        level.Frame();
        EXPECT_EQ(level.State().trainFlags & bit, 0u);
    }
    // A section less than 500.0 behind the player stays quiet.
    Level14 level;
    level.World().frameSeconds = 0.0f;
    level.StartWith([](LevelState& s) {
        s.sectionSlots[3] = SectionSlot{4, -400.0f, 1};
        s.sectionInUse[4] = 1;
    });
    level.Enter(1);
    level.Frame(3);
    EXPECT_TRUE(level.Never("SoundPlay(*"));
}

// ---- The inspections ----------------------------------------------------------------------------------

TEST(Level14Test, TheCollectorWalksFromStopEightToZeroSkippingSeven) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame(2);
    // The player stays in carriage 3, so the helper has passengers answer at the upper stops and
    // waits out the empty seats at 3 to 0. The waypoints expected below are those of the stops in
    // the same order.
    CollectorWalks(level, {8, 6, 5, 4, 3, 2, 1, 0});
    EXPECT_EQ(FirstMissing(level, {Move(139, 5), Move(139, 7), Move(139, 8), Move(139, 9), Move(139, 16), Move(139, 15),
                               Move(139, 13), Move(139, 12)}), "");
    EXPECT_TRUE(level.Never(Move(139, 6)));
    // -1 marks the round as finished. The arrival is only noted as due at this point, and the
    // movie starts with the next frame.
    EXPECT_EQ(level.State().collectorStop, -1);
    EXPECT_NE(level.State().trainFlags & TF_ARRIVAL_DUE, 0u);
    level.Frame();
    EXPECT_EQ(level.Count("TriggerEMovie(movie \"CutSceneGestapoArrive\", 6) -> 1"), 1);
}

TEST(Level14Test, AnEmptyOrFarStopCostsTwoSecondsWithoutALine) {
    struct Case {
        const char* name;
        int32_t stop;
        float playerDistance;
        bool line;
    };
    const Case cases[] = {{"seated, player near", 5, 1000.0f, true},
                          {"seated, player beyond 1200", 5, 1300.0f, false},
                          {"empty seat", 3, 500.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        level.StartWith([&](LevelState& s) { s.collectorStop = c.stop; });
        level.World().distances[{85, 139}] = c.playerDistance;
        // The stop under test is put in collectorStop first, so that arriving at its waypoint
        // counts as reaching the stop he is heading for.
        level.Arrive(139, kStopWaypoints[c.stop]);
        EXPECT_EQ(level.State().currentPassenger, c.stop);
        // A line may be logged by either say function depending on its bank, so both counts are
        // added.
        EXPECT_EQ(level.Count("UnitSayDefault(unit 139*") + level.Count("UnitSay(unit 139*"), c.line ? 1 : 0)
           ;
        // The two-second timer runs only when nothing is said; with a line, the end of the speech
        // moves the check along. That is why the row with a line stops here.
        EXPECT_EQ(level.State().timerOn[2], c.line ? 0 : 1);
        if (c.line) continue;
        level.RunFor(1900);
        EXPECT_TRUE(level.Never(Move(139, kStopWaypoints[c.stop - 1])));
        level.RunFor(250);
        // The collector goes to the next lower stop: from 5 to stop 4 at waypoint 9, from 3 to
        // stop 2 at waypoint 15.
        EXPECT_EQ(level.Count(Move(139, kStopWaypoints[c.stop - 1])), 1);
        EXPECT_EQ(level.State().currentPassenger, -1);
    }
}

// Sets the collector facing the player between stops and asking for his ticket.
void CollectorAsksPlayer(Level14& level) {
    level.World().distances[{139, 85}] = 150.0f;
    level.World().distances[{85, 139}] = 150.0f;
    level.World().canSee.insert({139, 85});
    level.Frame();
    // currentPassenger holds a stop index while a seat is checked, -1 when nobody is, and the unit
    // number 85 when it is the player's turn.
    ASSERT_EQ(level.State().currentPassenger, 85);
    ASSERT_EQ(level.Count("UnitSay(unit 139, sound 849, bank Level14.sbk, 600, null)"), 1);
}

TEST(Level14Test, ThePlayerWhoWalksOffIsWarnedAtOnceAndReleasedWithoutATicket) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame(2);
    CollectorAsksPlayer(level);
    // 400 in both orders is far enough to count as walking off. The warning has to come in the
    // very next frame, with timer 0 stopped.
    level.World().distances[{85, 139}] = 400.0f;
    level.World().distances[{139, 85}] = 400.0f;
    level.Frame();
    // The warning, from the collector's own bank, in the same frame.
    EXPECT_EQ(level.Count("UnitSayDefault(unit 139, sound 768, bank Level14.sbk, 600)"), 1);
    EXPECT_EQ(level.State().timerOn[0], 0);
    // Timer 11 starts only at the end of the warning, so without this call the wait that leads to
    // the release would never begin.
    level.Game().EndSpeech(139);
    EXPECT_EQ(level.State().timerOn[11], 1);
    level.RunFor(6100);
    EXPECT_EQ(FirstMissing(level, {"UnitSayDefault(unit 139, sound 850, bank Level14.sbk, 600)", "UnitClearTarget(unit 86)",
                               Move(139, 22), "SpawnPointSetup(spawn point 145, 1, 3, 4)*"}), "");
    EXPECT_NE(level.State().progressFlags & PF_COLLECTOR_RELEASED, 0u);
    // Once the collector is released, a sighting of the player by him is answered with 1.
    EXPECT_EQ(level.Event(EvSighting::code, {85, 139, 0, 0})[2], 1);
}

TEST(Level14Test, ShowingTheTicketPutsTheCollectorBackOnCourse) {
    Level14 level;
    ASSERT_TRUE(level.Start());
    level.Frame(2);
    CollectorWalks(level, {8});
    // After stop 8 the next one is 6, since the collector leaves out stop 7. The same value must
    // still be there after the interruption, which is how he finds his way back.
    ASSERT_EQ(level.State().collectorStop, 6);
    CollectorAsksPlayer(level);
    // Not offered without the ticket in hand.
    level.World().facing.insert({85, 139});
    level.World().canTakeAction.insert(85);
    EXPECT_EQ(level.ContextQuery(), 0);
    level.World().holding.insert({85, 90});
    EXPECT_EQ(level.ContextQuery(), 21);
    level.Event(EvContextActionUsed::code, {85, 21});
    EXPECT_NE(level.State().progressFlags & PF_TICKET_SHOWN, 0u);
    EXPECT_EQ(level.State().timerOn[0], 0);
    level.World().movementState[85] = 222;
    // An order to waypoint 7 was already given after stop 8. Clearing the log makes sure that the
    // one found below is the new order that follows the ticket.
    level.ClearLog();
    level.Event(EvAnimationFinished::code, {85, 0});
    level.World().distances[{139, 85}] = 1000.0f;
    level.World().distances[{85, 139}] = 1000.0f;
    level.Frame();
    EXPECT_EQ(FirstMissing(level, {"HudSetValue(1)", "UnitSay(unit 139, sound 769, bank Level14.sbk, 600, null)",
                               "UnitClearTarget(unit 139)", Move(139, 7)}), "");
    EXPECT_EQ(level.State().collectorStop, 6);
    EXPECT_EQ(level.State().currentPassenger, -1);
    // Twenty seconds is well beyond the waits of the ticket check, so a timer left running would
    // have produced the warning, sound 768, by now.
    level.RunFor(20000);
    EXPECT_EQ(CountContaining(level, "sound 768"), 0);
}

TEST(Level14Test, KillingTheCollectorBringsTheGestapoAloneUnlessTheArrivalStarted) {
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started);
        Level14 level;
        level.StartWith([&](LevelState& s) {
            if (started) s.progressFlags |= PF_ARRIVAL_STARTED;
        });
        level.Event(EvUnitKilled::code, {139, 85});
        EXPECT_EQ(level.State().timerOn[16], 0);
        // Nothing at 2400 ms and the movie by 2600 ms: the Gestapo comes about two and a half
        // seconds after the collector's death. If the arrival had already started, no movie
        // follows at all.
        level.RunFor(2400);
        EXPECT_TRUE(level.Never("TriggerEMovie*"));
        level.RunFor(200);
        EXPECT_EQ(level.Count("TriggerEMovie(movie \"CutSceneGestapoOnlyArrive\", 6) -> 1"), started ? 0 : 1)
           ;
        EXPECT_TRUE(level.Never("TriggerEMovie(movie \"CutSceneGestapoArrive\"*"));
    }
}

TEST(Level14Test, TheGestapoChecksStopSevenOnlyWithTheCompanionNearHisSeat) {
    for (const bool near : {true, false}) {
        SCOPED_TRACE(near);
        Level14 level;
        level.StartWith([](LevelState& s) {
            // Puts the inspector at stop 6 and ready to move on, with his absence flag cleared, so
            // that a single frame makes him choose between stop 7 (waypoint 6) and stop 8
            // (waypoint 5).
            s.progressFlags |= PF_GESTAPO_INSPECTING | PF_GESTAPO_MOVE_ON;
            s.gestapoStop = 6;
            s.trainFlags &= ~TF_GESTAPO_ABSENT;
        });
        if (near) level.World().nearWaypoint.insert({86, 60});
        level.Frame();
        EXPECT_EQ(level.State().gestapoStop, near ? 7 : 8);
        EXPECT_EQ(level.Count(Move(46, 6)), near ? 2 : 0);
        EXPECT_EQ(level.Count(Move(46, 5)), near ? 0 : 1);
    }
}

TEST(Level14Test, ThePlayerBeyond200FromTheInspectorEndsHisCheckAtOnce) {
    Level14 level;
    level.StartWith([](LevelState& s) {
        s.progressFlags |= PF_GESTAPO_INSPECTING;
        s.trainFlags &= ~TF_GESTAPO_ABSENT;
    });
    level.World().active.insert({46, 48});
    level.World().distances[{85, 46}] = 150.0f;
    level.World().canSee.insert({46, 85});
    level.Frame();
    ASSERT_EQ(level.State().currentPassenger, 85);
    EXPECT_EQ(level.Count("UnitSayDefault(unit 46, sound 852, bank Level14Speech.sbk, 600)"), 1);
    EXPECT_EQ(level.State().timerOn[19], 1);
    // Ten frames at a distance of 150 show that the check is not ended by time or by the frame
    // alone. It ends in the first frame at 250, without waiting for timer 19.
    level.Frame(10);
    EXPECT_EQ(level.State().timerOn[19], 1);  // near him, the check goes on
    level.World().distances[{85, 46}] = 250.0f;
    level.Frame();
    const LevelState s = level.State();
    EXPECT_EQ(s.timerOn[19], 0);
    EXPECT_EQ(s.sceneFlags & (SF_GESTAPO_DONE_CHECKING | SF_GESTAPO_AGAINST_PLAYER),
              SF_GESTAPO_DONE_CHECKING | SF_GESTAPO_AGAINST_PLAYER);
    EXPECT_EQ(s.progressFlags & PF_GESTAPO_INSPECTING, 0u);
    EXPECT_EQ(level.Event(EvSighting::code, {85, 48, 0, 0})[2], 1);
}

TEST(Level14Test, ALoadReplaysTheTrackedLineFromItsOwnBank) {
    struct Case {
        int32_t roll;
        const char* line;
    };
    const Case cases[] = {{1, "UnitSayDefault(unit 139, sound 849, bank Level14.sbk, 600)"},
                          {0, "UnitSayDefault(unit 139, sound 822, bank Level14Speech.sbk, 600)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Level14 level;
        ASSERT_TRUE(level.Start());
        level.Frame(2);
        // The roll decides which line the collector opens with, and the two lines come from
        // different banks. The replay after the load must therefore use the recorded bank and not
        // a fixed one.
        level.World().randomInts = {c.roll};
        level.Arrive(139, 5);
        ASSERT_EQ(level.Count(c.line), 1);
        const HarnessSave save = level.Save();
        // Without this the line spoken before the save would satisfy the check, and a load that
        // replayed nothing would pass.
        level.ClearLog();
        ASSERT_TRUE(level.Restore(save));
        EXPECT_EQ(FirstMissing(level, {"event 77", c.line}), "");
        // The carriage is seated again: 184 on stop 8's seat.
        EXPECT_EQ(level.Count("SeatSitDown(seat 85, unit 184, 1)*"), 1);
    }
    // The word reads 0 in a save made before the bank was recorded: the speech bank.
    Level14 level;
    level.StartWith([](LevelState& s) {
        s.trackedLine = 822;
        s.trackedSpeaker = 139;
        s.trackedLineBank = 0;
    });
    // StartWith has already restored once and then cleared the log, so the single line counted
    // below comes from this second load.
    const HarnessSave save = level.Save();
    ASSERT_TRUE(level.Restore(save));
    EXPECT_EQ(level.Count("UnitSayDefault(unit 139, sound 822, bank Level14Speech.sbk, 600)"), 1);
}

TEST(Level14Test, AStopIndexOfSixteenIsStoredAsFifteen) {
    Level14 level;
    // 16 is accepted on loading but lies one past the last stop. On arrival at waypoint 21, which
    // belongs to stop 15, the index is held to 15.
    level.StartWith([](LevelState& s) { s.collectorStop = 16; });
    level.Arrive(139, 21);
    EXPECT_EQ(level.State().currentPassenger, 15);
}

// ---- Bad input ------------------------------------------------------------------------------------------

TEST(Level14Test, BlocksWithAnOutOfRangeIndexAreRefused) {
    struct Case {
        const char* name;
        std::function<void(LevelState&)> edit;
        bool accepted;
    };
    // The rows mark the edges of the accepted ranges: carriage 1 to 7, and a landscape that is
    // checked only in active slots. The last row holds unusual but valid values, -1 for a finished
    // collector, 16 for a finished inspector and unit number 86 as the passenger.
    const Case cases[] = {
        {"carriage 0", [](LevelState& s) { s.carriage = 0; }, false},
        {"carriage 8", [](LevelState& s) { s.carriage = 8; }, false},
        {"collectorStop 40", [](LevelState& s) { s.collectorStop = 40; }, false},
        {"gestapoStop -2", [](LevelState& s) { s.gestapoStop = -2; }, false},
        {"currentPassenger 16", [](LevelState& s) { s.currentPassenger = 16; }, false},
        {"currentPassenger 2^31", [](LevelState& s) { s.currentPassenger = INT32_MIN; }, false},
        {"an active slot's landscape 20", [](LevelState& s) { s.sectionSlots[4] = SectionSlot{20, 0.0f, 1}; }, false},
        {"an inactive slot's landscape 20", [](LevelState& s) { s.sectionSlots[4] = SectionSlot{20, 0.0f, 0}; }, true},
        {"collector finished, inspector done", [](LevelState& s) {
             s.collectorStop = -1;
             s.gestapoStop = 16;
             s.currentPassenger = 86;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level14 level;
        ASSERT_TRUE(level.Start());
        level.Frame();
        HarnessSave save = level.Save();
        LevelState state;
        std::memcpy(&state, save.block.data(), sizeof state);
        c.edit(state);
        std::memcpy(save.block.data(), &state, sizeof state);
        EXPECT_EQ(level.Restore(save), c.accepted);
        if (!c.accepted) {
            // A refused block is reported with exactly one debug line, so the cause can be seen in
            // the log.
            EXPECT_EQ(level.Count("ScriptDebugPrintf(*"), 1);
        }
    }
}

// Random blocks that pass the checks and random events with random words: the level neither
// crashes nor reads out of bounds (the sanitizer build runs this too).
TEST(Level14Test, RandomBlocksAndEventsAreSurvived) {
    uint32_t seed = 14;
    // Captures the seed by reference, so each call moves the same sequence on and a failing round
    // can be repeated. Unsigned arithmetic wraps without undefined behaviour, and the shift drops
    // the low bits, which vary least.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Mixes units and items the level knows with values at the edges: -1, 0, 1 and the largest
    // 32-bit number.
    const int32_t ids[] = {-1, 0, 1, 16, 46, 48, 72, 85, 86, 103, 135, 139, 164, 170, 183, 186, 228, 239, 2147483647};
    for (int round = 0; round < 40; ++round) {
        Level14 level;
        level.checkNeeds = false;
        ASSERT_TRUE(level.Start());
        level.Frame();
        std::vector<char> bytes(kLevelSaveBlockSize);
        for (char& b : bytes) b = static_cast<char>(next());
        // Half the rounds keep the checked words valid so that the rest of the block is exercised.
        if (round % 2 == 0) {
            LevelState state;
            std::memcpy(&state, bytes.data(), sizeof state);
            // The ranges include both ends that a load accepts: carriage 1 to 7, stops -1 to 16,
            // passenger -1 to 15 and landscape 0 to 14. The words not set here stay random.
            state.carriage = 1 + static_cast<int32_t>(next() % 7);
            state.collectorStop = static_cast<int32_t>(next() % 18) - 1;
            state.gestapoStop = static_cast<int32_t>(next() % 18) - 1;
            state.currentPassenger = static_cast<int32_t>(next() % 17) - 1;
            for (SectionSlot& slot : state.sectionSlots) slot.landscape = static_cast<int32_t>(next() % 15);
            state.scriptRunning = 2;
            std::memcpy(bytes.data(), &state, sizeof state);
        }
        // A refused block is a correct outcome here, and the round ends. This is most likely in
        // the odd rounds, where the checked words are random too.
        if (!level.LoadBlock(bytes.data())) continue;
        for (int i = 0; i < 60; ++i) {
            const int code = static_cast<int>(next() % 87);
            std::vector<int> words;
            for (int w = 0; w < 5; ++w) words.push_back(ids[next() % (sizeof ids / sizeof ids[0])]);
            // Event 20 carries a movie name and not a list of numbers, so it goes through
            // MovieEnded with a real one.
            if (code == 20) {
                level.MovieEnded("CutSceneJump");
            } else if (code == 0 || code == 19 || code == 77 || code == 86) {
                level.EventNull(code);
            } else {
                level.Event(code, words);
            }
            // A frame after each event lets the update run on whatever the event left behind,
            // before the next one changes it again.
            level.Frame();
        }
    }
}

}  // namespace
}  // namespace level14
