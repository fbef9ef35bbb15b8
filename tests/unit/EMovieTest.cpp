// The in-engine movies: the script reader at every format version, tracks, triggers, the
// manager's play, skip and save, and the game's movie events as recorded script operations.
// Every fixture is written by the movie script writer from the format's layout.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "media/cutscene/EMovieManager.h"
#include "media/cutscene/LevelMovies.h"
#include "media/cutscene/MovieEvents.h"
#include "FileTestSupport.h"
#include "OsTestSupport.h"
#include "platform/os/Os.h"
#include "media/movie/OverlaySpriteList.h"
#include "player/GameScriptOperations.h"
#include "player/MovieScripts.h"
#include "tests/support/RecordingScriptOperations.h"
#include "player/script/LevelModule.h"
#include "shell/TimerPool.h"
#include "tools/moviewriter/MovieScriptWriter.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace emovietest {

using moviewriter::Event;
using moviewriter::Movie;
using moviewriter::Scene;
using moviewriter::TrackBlock;
using moviewriter::Trigger;

// The values are the event's operands as script text, in the order its layout at the movie's
// version reads them. The writer puts them out as given, so a test must supply exactly the number
// that version expects.
Event Ev(const std::string& type, float start, std::vector<std::string> values = {}, int32_t flags = 0) {
    Event event;
    event.type = type;
    event.start = start;
    event.flags = flags;
    event.values = std::move(values);
    return event;
}

// A scene with a single track block. An empty event list still writes the block, unlike a scene
// left without any blocks.
Scene OneTrack(const std::string& name, std::vector<Event> events) {
    Scene scene;
    scene.name = name;
    TrackBlock block;
    block.events = std::move(events);
    scene.blocks.push_back(block);
    return scene;
}

// The sink's user pointer is the vector that receives the lines, so one function serves every
// fixture and test that collects reports.
void CollectReports(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->emplace_back(line); }

// Puts its own clocks, movie manager, recorder and report sink in place of the program's for each
// test, and restores the program's clocks and managers afterwards. Time moves only through Step,
// which keeps every frame of a movie predictable.
class EMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedGame = g_pGameClock;
        savedReal = g_pRealClock;
        savedManager = g_pEMovieManager;
        savedTimers = g_pTimerManager;
        g_pGameClock = &gameClock;
        g_pRealClock = &realClock;
        g_pEMovieManager = &manager;
        // Without a timer manager an event that needs a timer cannot get one; the looped sound
        // test installs its own for that reason.
        g_pTimerManager = nullptr;
        SetScriptOperations(&ops);
        SetDebugMessageSink(&CollectReports, &reports);
        // With no text and version 0 this reads no movies but registers the event and name tables
        // that the script reader looks names up in. It has to follow the installation of the
        // manager above.
        LoadLevelMovies(nullptr, nullptr, 0);
        // A script without a version takes that of the file before, so the number would otherwise
        // leak from one test into the next.
        g_eMovieGlobals.version = 0;
        g_scriptGameWords = ScriptGameWords{};
        g_cutSceneObjectQueries = CutSceneObjectQueries{};
        EMovieSetCurrentPlayerHlo(nullptr);
        EMovieClearPlayerHlos();
    }
    void TearDown() override {
        // The movies go first, while the clocks, the recorder and the sink they were played with
        // are still installed.
        manager.Purge();
        SetDebugMessageSink(nullptr, nullptr);
        SetScriptOperations(nullptr);
        g_pGameClock = savedGame;
        g_pRealClock = savedReal;
        g_pEMovieManager = savedManager;
        g_pTimerManager = savedTimers;
        g_cutSceneObjectQueries = CutSceneObjectQueries{};
    }

    CEMovie* Add(const Movie& movie) {
        // The text is kept until the fixture goes, so it outlives the call. The null name leaves
        // the movie with the name its own script gives.
        texts.push_back(moviewriter::WriteMovieScript(movie));
        const std::string& text = texts.back();
        return manager.AddMovieText(text.c_str(), text.c_str() + text.size(), nullptr);
    }
    // Both clocks move on by the time (in frames of at most 100 ms, as the clocks cap long
    // steps), with one manager update a frame.
    void Step(int64_t ms) {
        // Step(16) is one frame and Step(600) is six frames of 100 ms, so an event can run up to
        // 100 ms after its start time in a long step. A step of 0 does nothing.
        while (ms > 0) {
            const int64_t frame = ms < 100 ? ms : 100;
            // The sources move first, then the clocks read them, and the manager comes last so
            // that it sees this frame's time. The real clock moves even while the game clock is
            // stopped.
            gameSource.StepMilliseconds(frame);
            realSource.StepMilliseconds(frame);
            gameClock.Tick();
            realClock.Tick();
            manager.Update();
            ms -= frame;
        }
    }
    // Looks for the part anywhere in any collected line, so a test does not depend on the rest of
    // a message or on other reports around it.
    bool Reported(const std::string& part) const {
        for (const std::string& line : reports)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Track blocks merge into one track, so the first track holds all the events of a scene.
    // Nothing is checked here: a scene without blocks has no track to index.
    static const CEMovieEvent* EventOf(const CEMovie* movie, int scene, int event) {
        return movie->GetScene(scene)->tracks[0]->GetEvent(event);
    }

    // The clocks hold pointers to the sources, so the sources are declared first: they are built
    // before the clocks and destroyed after them.
    CHandTimeSource gameSource;
    CHandTimeSource realSource;
    CClock gameClock{&gameSource};
    CClock realClock{&realSource};
    CEMovieManager manager;
    CRecordingScriptOperations ops;
    std::vector<std::string> reports;
    std::vector<std::string> texts;
    CClock* savedGame = nullptr;
    CClock* savedReal = nullptr;
    CEMovieManager* savedManager = nullptr;
    CTimerManager* savedTimers = nullptr;
};

// ---- The reader ----

TEST_F(EMovieTest, ReaderFollowsTheVersionTable) {
    // Each version reads its own layout: the event after the checked one must come out whole.
    struct Case {
        int32_t version;
        Event event;
        // A lambda without captures converts to this plain pointer, which lets each row carry its
        // own check.
        void (*check)(const CEMovieEvent& event);
    };
    // The pairs stand on both sides of a layout change. ME_STARTUNITMOVE has two operands at
    // version 4, with 0 filled in, and three at version 5. ME_GRUNTPLAYANIMONCE gets 1 filled in
    // at version 5 and reads its own value at version 6. ME_UNITKILL leaves the object at 0 at
    // version 8, and at version 9 looks the name up and gives -1 when it is not found.
    const Case cases[] = {
        {1, Ev("ME_PLAYSOUND", 0.0f, {"boom"}, 2), [](const CEMovieEvent& e) { EXPECT_EQ(e.flags, 2); }},
        {4, Ev("ME_STARTUNITMOVE", 0.0f, {"UNDEFINED", "UNDEFINED"}),
         [](const CEMovieEvent& e) { EXPECT_EQ(e.params->value, 0); }},
        {5, Ev("ME_STARTUNITMOVE", 0.0f, {"UNDEFINED", "UNDEFINED", "1"}),
         [](const CEMovieEvent& e) { EXPECT_EQ(e.params->value, 1); }},
        {5, Ev("ME_GRUNTPLAYANIMONCE", 0.0f, {"UNDEFINED", "wave"}),
         [](const CEMovieEvent& e) { EXPECT_EQ(e.params->value, 1); }},
        {6, Ev("ME_GRUNTPLAYANIMONCE", 0.0f, {"UNDEFINED", "wave", "0"}),
         [](const CEMovieEvent& e) { EXPECT_EQ(e.params->value, 0); }},
        {7, Ev("ME_DOOROPEN", 2.5f, {"UNDEFINED"}), [](const CEMovieEvent& e) { EXPECT_FLOAT_EQ(e.start, 2.5f); }},
        {8, Ev("ME_UNITKILL", 0.0f, {"Sentry"}), [](const CEMovieEvent& e) { EXPECT_EQ(e.params->hlo, 0); }},
        {9, Ev("ME_UNITKILL", 0.0f, {"Sentry"}), [](const CEMovieEvent& e) { EXPECT_EQ(e.params->hlo, -1); }},
        {11, Ev("ME_DISPLAYTEXT", 0.0f, {"42", "1.0", "3"}), [](const CEMovieEvent& e) { EXPECT_EQ(e.type, 58); }},
        {13, Ev("ME_ACTORPLAYSOUND", 0.0f, {"UNDEFINED", "7", "0", "\"\""}),
         [](const CEMovieEvent& e) { EXPECT_EQ(e.params->soundEventId, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " " << c.event.type);
        Movie movie;
        movie.version = c.version;
        // The later event is a marker: if the checked event took one word too many or too few, the
        // marker's type 37 and its start of 9.0 would not both come out right.
        movie.scenes.push_back(OneTrack("Main", {c.event, Ev("ME_ENABLEAI", 9.0f)}));
        const CEMovie* read = Add(movie);
        ASSERT_EQ(read->SceneCount(), 1);
        ASSERT_EQ(read->GetScene(0)->tracks[0]->EventCount(), 2);
        c.check(*EventOf(read, 0, 0));
        EXPECT_EQ(EventOf(read, 0, 1)->type, 37);
        EXPECT_FLOAT_EQ(EventOf(read, 0, 1)->start, 9.0f);
    }
    // SetUp leaves the object queries empty, so no name can be found and the lookup at version 9
    // reports the one it was given.
    EXPECT_TRUE(Reported("Unable to find HLO with script name \"Sentry\""));
}

TEST_F(EMovieTest, AFileWithoutVersionReadsWithThePreviousFilesVersion) {
    // The first movie is added only for its side effect: reading it leaves version 5 as the
    // current one.
    Movie first;
    first.version = 5;
    first.scenes.push_back(OneTrack("A", {}));
    Add(first);
    Movie second;
    second.version = -1;
    // Written at version 5: flags and one more int, no NOINERTIA... as the version 5 layout.
    Movie asFive;
    asFive.version = 5;
    asFive.scenes.push_back(OneTrack("B", {Ev("ME_STARTUNITMOVE", 1.0f, {"UNDEFINED", "UNDEFINED", "1"}, 1)}));
    std::string text = moviewriter::WriteMovieScript(asFive);
    // Everything before the word MOVIE is cut away, and the version line goes with it. The rest
    // still has the three operands of version 5, so reading it by the version 4 layout would leave
    // the value at 0 and the last word unread.
    text = text.substr(text.find("MOVIE"));
    const CEMovie* movie = manager.AddMovieText(text.c_str(), text.c_str() + text.size(), nullptr);
    EXPECT_EQ(g_eMovieGlobals.version, 5);
    ASSERT_EQ(movie->SceneCount(), 1);
    EXPECT_EQ(EventOf(movie, 0, 0)->flags, 1);
    EXPECT_EQ(EventOf(movie, 0, 0)->params->value, 1);
    EXPECT_TRUE(Reported("without \"VERSION\""));
}

// Before version 12 the header has separate words for the camera, the switch and a position. From
// version 12 a single flags word carries the first two: 0x41 has bits 0x40 and 0x01 set, and both
// fields come out as 1.
TEST_F(EMovieTest, HeaderFormsBeforeAndFromVersionTwelve) {
    Movie old;
    old.version = 11;
    old.useCamera = 1;
    old.headerSwitch = 1;
    old.position[0] = 3.0f;
    old.scenes.push_back(OneTrack("Main", {}));
    const CEMovie* a = Add(old);
    EXPECT_EQ(a->useCamera, 1);
    EXPECT_EQ(a->headerSwitch, 1);
    EXPECT_FLOAT_EQ(a->headerPosition[0], 3.0f);
    EXPECT_STREQ(a->name, "Movie");

    Movie current;
    current.version = 12;
    current.flags = 0x41;
    current.scenes.push_back(OneTrack("Main", {}));
    const CEMovie* b = Add(current);
    EXPECT_EQ(b->flags, 0x41);
    EXPECT_EQ(b->useCamera, 1);
    EXPECT_EQ(b->headerSwitch, 1);
}

// Three blocks of one scene become a single track, which ends up with the name of the last block.
// The events are sorted by start across the blocks, so a block boundary has no effect on when
// anything runs.
TEST_F(EMovieTest, TrackBlocksMergeIntoOneTrackInStartOrder) {
    Movie movie;
    Scene scene;
    scene.name = "Main";
    TrackBlock a{"First", {Ev("ME_ENABLEAI", 2.0f), Ev("ME_DISABLEAI", 1.0f)}};
    TrackBlock b{"Second", {Ev("ME_ENABLELETTERBOX", 1.0f), Ev("NO_SUCH_EVENT", 0.5f)}};
    TrackBlock c{"Third", {Ev("ME_DISABLELETTERBOX", 1.0f)}};
    scene.blocks = {a, b, c};
    movie.scenes.push_back(scene);
    // A scene with no blocks gets no track at all, not an empty one, so code that walks the scenes
    // must check before it takes the first track.
    Scene empty;
    empty.name = "Empty";
    movie.scenes.push_back(empty);
    const CEMovie* read = Add(movie);
    ASSERT_EQ(read->SceneCount(), 2);
    ASSERT_EQ(read->GetScene(0)->tracks.size(), 1u);
    const CEMovieTrack& track = *read->GetScene(0)->tracks[0];
    EXPECT_STREQ(track.name, "Third");
    std::vector<int32_t> types;
    // The order is 0 at 0.5 s, then 38, 20 and 21, all at 1.0 s and in the order of the file, then
    // 37 at 2.0 s. An unstable sort could swap the three in the middle.
    for (const auto& event : track.events) types.push_back(event->type);
    // The unknown name is ME_NOP (and read no value); equal starts keep file order.
    EXPECT_EQ(types, (std::vector<int32_t>{0, 38, 20, 21, 37}));
    EXPECT_TRUE(read->GetScene(1)->tracks.empty());
    EXPECT_FALSE(Reported("UNDEFINED"));
}

TEST_F(EMovieTest, TriggersAndBindingsFromVersionTen) {
    Movie movie;
    movie.version = 10;
    movie.scenes = {OneTrack("Main", {}), OneTrack("Other", {})};
    const CEMovie* bare = Add(movie);
    // 0 triggers and 0 bindings behave as an old file: one manual trigger bound to the first scene.
    ASSERT_EQ(bare->triggers.size(), 1u);
    EXPECT_EQ(bare->triggers[0].type, TTYPE_MANUAL);
    EXPECT_EQ(bare->triggers[0].armed, 1);
    ASSERT_EQ(bare->bindings.size(), 1u);
    EXPECT_EQ(bare->bindings[0].scene, bare->GetScene(0));

    // The second trigger has an unknown type: it is kept, so the indexes of those after it do not
    // shift, but it has type -1 and is not armed.
    movie.triggers = {Trigger{"Go", "TTYPE_MANUAL", 0, {}}, Trigger{"Odd", "TTYPE_NONSENSE", 0, {}},
                      Trigger{"Timed", "TTYPE_TIMED", 3, {"2.5"}}};
    // The three bindings cover a match that ignores case ("go" finds "Go"), a scene that does not
    // exist and a trigger that does not exist. A binding that fails on one side stays in the list,
    // with a null scene or a trigger index of -1.
    movie.bindings = {{"Other", "go"}, {"Missing", "Go"}, {"Main", "Nobody"}};
    CEMovie* read = Add(movie);
    ASSERT_EQ(read->triggers.size(), 3u);
    EXPECT_EQ(read->triggers[1].type, -1);
    EXPECT_EQ(read->triggers[1].armed, 0);
    EXPECT_FLOAT_EQ(read->triggers[2].timedValue, 2.5f);
    EXPECT_EQ(read->triggers[2].selector, 3);
    ASSERT_EQ(read->bindings.size(), 3u);
    EXPECT_EQ(read->bindings[0].scene, read->GetScene(1));
    EXPECT_EQ(read->bindings[1].scene, nullptr);
    EXPECT_EQ(read->bindings[2].trigger, -1);
    // The search goes through the bindings. "Other" is bound to trigger 0, while "Main" is bound
    // only to a missing trigger and so has none to fire.
    EXPECT_EQ(read->FindManualTrigger(read->GetScene(1)), &read->triggers[0]);
    EXPECT_EQ(read->FindManualTrigger(read->GetScene(0)), nullptr);
}

// Names longer than their fields, a script cut off at every point, and counts that do not match
// the content. The checks are on what was kept, and on the reader surviving input that ends in the
// middle of a word or a list.
TEST_F(EMovieTest, BadTextIsReadSafely) {
    Movie movie;
    movie.version = 13;
    movie.name = std::string(400, 'n');
    Scene scene = OneTrack(std::string(300, 's'), {Ev("ME_PLAYSOUND", 0.0f, {std::string(100, 'x')}),
                                                   Ev("ME_GRUNTPLAYKEYANIM", 1.0f, {"UNDEFINED", std::string(90, 'k')})});
    movie.scenes = {scene};
    movie.triggers = {Trigger{"Go", "TTYPE_MANUAL", 0, {}}};
    movie.bindings = {{std::string(300, 's'), "Go"}};
    const std::string whole = moviewriter::WriteMovieScript(movie);
    const CEMovie* read = manager.AddMovieText(whole.c_str(), whole.c_str() + whole.size(), nullptr);
    // The name of 400 characters is cut to 255. The rest of it must still be consumed, or the
    // reader would take the leftover letters for the next word; the two events found below show
    // that it keeps its place.
    EXPECT_EQ(std::string(read->name), std::string(255, 'n'));
    EXPECT_EQ(read->GetScene(0)->tracks[0]->EventCount(), 2);
    // Cut after every character: each prefix reads without reading past its end.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Each prefix is its own string with its own end pointer, so nothing after the cut is
        // there to be read. The broken movies stay in the manager until TearDown purges it.
        const std::string prefix = whole.substr(0, cut);
        manager.AddMovieText(prefix.c_str(), prefix.c_str() + prefix.size(), nullptr);
    }
    // Lying counts are bounded by the text left.
    Movie lying;
    // The writer puts these counts out in place of the true ones. One scene is really there, so
    // the scene count read may be 0 or 1, and the negative trigger count must not be used as a
    // size.
    lying.sceneCount = 2000000000;
    lying.scenes = {OneTrack("Main", {Ev("ME_ENABLEAI", 0.0f)})};
    lying.scenes[0].trackCount = 1000000;
    lying.scenes[0].blocks[0].eventCount = 1000000;
    lying.triggerCount = -5;
    lying.bindingCount = 99999999;
    const CEMovie* bounded = Add(lying);
    EXPECT_LE(bounded->SceneCount(), 1);
    EXPECT_TRUE(Reported("cannot fit in the text left"));
}

// ---- Triggers ----

struct FakeObject {
    // Stands in for a game object. The tests pass its address as a CHLO pointer, so only the query
    // functions below, which cast it back, may look behind that pointer.
    FVEC3 position;
    float radius = 0.0f;
};

// The return value of 1 tells the caller that the position was filled in.
int FakePosition(const CHLO* hlo, FVEC3* position) {
    *position = reinterpret_cast<const FakeObject*>(hlo)->position;
    return 1;
}
float FakeRadius(const CHLO* hlo) { return reinterpret_cast<const FakeObject*>(hlo)->radius; }
CHLO* AsHlo(FakeObject& object) { return reinterpret_cast<CHLO*>(&object); }
FakeObject* g_namedObject = nullptr;
// Knows a single name, compared by a hash that ignores case, and only while a test has set the
// object. Every other name comes back as null, as for an object that is not in the level.
CHLO* FindNamed(uint32_t hash) { return hash == CalcHashNoCase("Guard") && g_namedObject ? AsHlo(*g_namedObject) : nullptr; }

TEST_F(EMovieTest, TriggerTypesAndSelectors) {
    CRegionManager regions;
    _REGION box;
    // The region's name goes through CalcHash and the waypoint's through CalcHashNoCase. The two
    // lookups differ, so each fixture entry must be hashed in the way its own lookup expects.
    box.nameHash = CalcHash("Yard");
    box.box.FromBoxAndPose(FVEC3{0, 0, 0}, FVEC3{10, 10, 10}, FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    regions.Add(box);
    CWaypointManager waypoints;
    const char* emptySection = "ENDWAYPTS";
    const char* cursor = emptySection;
    // An empty section, read to bring the manager into a loaded state before a waypoint is added
    // by hand. The 9 is the length of ENDWAYPTS, which places the end right after the word.
    waypoints.Read(&cursor, emptySection + 9, 60, 0);
    const int32_t gate = waypoints.AddWaypoint(FVEC3{100, 0, 0}, FVEC3{});
    // AddWaypoint takes no name and GetWaypoint returns a const entry, so the hash that the
    // trigger searches for is written in through the cast.
    const_cast<_WAYPOINT*>(waypoints.GetWaypoint(gate))->nameHash = CalcHashNoCase("Gate");
    g_pRegionManager = &regions;
    g_pWaypointManager = &waypoints;
    g_cutSceneObjectQueries.getPosition = &FakePosition;
    g_cutSceneObjectQueries.getBoundingRadius = &FakeRadius;
    g_cutSceneObjectQueries.findByScriptName = &FindNamed;

    // The player's origin lies just below the box; half its radius raises it inside.
    FakeObject player{FVEC3{5, -1, 5}, 4.0f};
    FakeObject walker{FVEC3{103, 0, 4}, 0.0f};  // exactly 5 from the gate
    FakeObject guard{FVEC3{5, 5, 5}, 0.0f};
    struct Case {
        const char* name;
        Trigger trigger;
        bool fires;
    };
    // Reserved names are written in angle brackets and match in any case. The rows for any enemy
    // and any object stay false even with objects inside the region, since those two selectors do
    // not fire. Distance to a waypoint counts up to and including the radius: 5 fires at 5.0 and
    // not at 0.0.
    const Case cases[] = {
        {"level start", {"T", "TTYPE_LEVEL_START", 0, {}}, true},
        {"any player in region", {"T", "TTYPE_HLO_IN_REGION", 0, {"<Any_Player_Hlo>", "Yard"}}, true},
        {"current player in region", {"T", "TTYPE_HLO_IN_REGION", 0, {"<current_player_hlo>", "Yard"}}, true},
        {"any enemy", {"T", "TTYPE_HLO_IN_REGION", 0, {"<Any_Enemy_Hlo>", "Yard"}}, false},
        {"any object", {"T", "TTYPE_HLO_IN_REGION", 0, {"<Any_Hlo>", "Yard"}}, false},
        {"named object found", {"T", "TTYPE_HLO_IN_REGION", 0, {"Guard", "Yard"}}, true},
        {"named object missing", {"T", "TTYPE_HLO_IN_REGION", 0, {"Nobody", "Yard"}}, false},
        {"waypoint at exactly the radius", {"T", "TTYPE_HLO_REACHED_WAYPOINT", 0, {"<Any_Player_Hlo>", "Gate", "5.0"}}, true},
        {"waypoint radius 0", {"T", "TTYPE_HLO_REACHED_WAYPOINT", 0, {"<Any_Player_Hlo>", "Gate", "0.0"}}, false},
        {"sound finished", {"T", "TTYPE_SOUND_FINISHED", 0, {"3"}}, false},
        {"manual, not fired", {"T", "TTYPE_MANUAL", 0, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets the same objects and player list again, because the guard moves in one
        // of them and the order of the list matters there.
        g_namedObject = &guard;
        EMovieSetCurrentPlayerHlo(AsHlo(player));
        EMovieClearPlayerHlos();
        EMovieAddPlayerHlo(AsHlo(guard));
        // The second player is chosen by the text of the case's name: a name with "waypoint" in it
        // gets the walker near the gate. A case that is renamed or added must keep to that
        // wording.
        EMovieAddPlayerHlo(std::string(c.name).find("waypoint") != std::string::npos ? AsHlo(walker) : AsHlo(player));
        // The trigger is read on its own, without a movie: a name, the type, the selector 0 and
        // then the operands, as they stand in a script.
        std::string text = "\"T\" " + c.trigger.type + " 0";
        for (const std::string& operand : c.trigger.operands) text += " " + operand;
        CEMovieTrigger trigger;
        const char* at = text.c_str();
        trigger.Read(&at);
        // This too depends on the exact name of the case. The guard comes first in the list, so
        // moving him out shows that the test goes on to the next player.
        if (std::string(c.name) == "any player in region") {
            // The first player of the list is outside the region: the second fires it.
            guard.position = FVEC3{50, 50, 50};
        } else {
            guard.position = FVEC3{5, 5, 5};
        }
        // The first call does the test and the second reads its outcome. A trigger that has fired
        // is disarmed but goes on answering 1, and one that has not fired must give the same
        // answer again.
        EXPECT_EQ(trigger.Test(nullptr) != 0, c.fires);
        EXPECT_EQ(trigger.Test(nullptr) != 0, c.fires);  // a fired trigger keeps answering 1
        if (c.fires) {
            EXPECT_EQ(trigger.armed, 0);
        }
    }

    // No current player: the trigger stays armed.
    EMovieSetCurrentPlayerHlo(nullptr);
    CEMovieTrigger noPlayer;
    const char* text = "\"T\" TTYPE_HLO_IN_REGION 0 <Current_Player_Hlo> Yard";
    noPlayer.Read(&text);
    // A missing player counts as not there yet. The trigger is not used up, so it can still fire
    // once a player has been set.
    EXPECT_EQ(noPlayer.Test(nullptr), 0);
    EXPECT_EQ(noPlayer.armed, 1);
    // The player list holds 16.
    EMovieClearPlayerHlos();
    for (int i = 0; i < 20; ++i) EMovieAddPlayerHlo(AsHlo(player));
    EXPECT_EQ(EMoviePlayerHloCount(), kMoviePlayerHlos);
    // The region and waypoint managers are locals of this test, so the program's pointers are
    // cleared before they go out of scope.
    g_pRegionManager = nullptr;
    g_pWaypointManager = nullptr;
    g_namedObject = nullptr;
}

// ---- The manager ----

Movie PlayedMovie(bool withFinished) {
    // The movie most of the manager tests share. "Initialise" holds an event with flag 1 for the
    // run at load, and "Main" has a letterbox at 0 s, an event with flag 2 that normal play leaves
    // out, a sound at 0.5 s and an AI event at 2 s. The recorder shows those that run as
    // ScreenNoiseOn, SoundPlaySample 1 and DetectionMonitorSetFlag.
    Movie movie;
    movie.scenes.push_back(OneTrack("Initialise", {Ev("ME_ENABLEUNITAI", 0.0f, {"UNDEFINED"}, 1)}));
    movie.scenes.push_back(OneTrack("Main", {Ev("ME_ENABLELETTERBOX", 0.0f), Ev("ME_DISABLEUNITAI", 0.0f, {"UNDEFINED"}, 2),
                                             Ev("ME_PLAYSOUND", 0.5f, {"bell"}), Ev("ME_ENABLEAI", 2.0f)}));
    // With a "Finished" scene a skipped movie goes there before it ends; without one, skipping
    // ends it at once. Tests choose which of the two paths they follow.
    if (withFinished) movie.scenes.push_back(OneTrack("Finished", {Ev("ME_RESTOREGAMECAMERA", 0.0f)}));
    movie.triggers = {Trigger{"Go", "TTYPE_MANUAL", 0, {}}};
    movie.bindings = {{"Main", "Go"}};
    return movie;
}

// The skip test and the end callback are plain functions without a user pointer, so what they
// answer and what they saw is kept in globals that each test sets anew.
int g_skipAnswer = 0;
int g_skipAsked = 0;
int TestSkip() {
    ++g_skipAsked;
    return g_skipAnswer;
}
std::vector<std::string> g_endedScenes;
// Keeps the scene's name and not its pointer, so the record can still be read after the movie has
// been purged.
void TestEnd(CEMovie*, CEMovieScene* scene) { g_endedScenes.emplace_back(scene ? scene->name : "null"); }

TEST_F(EMovieTest, ATriggerStartsItsSceneOnceUntilReset) {
    CEMovie* movie = Add(PlayedMovie(true));
    // Only calls made while playing should count from here on, so anything recorded when the
    // script was read is dropped.
    ops.calls.clear();
    Step(16);
    EXPECT_TRUE(ops.calls.empty());
    // Passing null asks for a manual trigger whatever scene it is bound to. Fire only marks the
    // trigger; the scene starts in the next update, which is why a step follows before anything is
    // expected.
    movie->FindManualTrigger(nullptr)->Fire();
    Step(16);
    // Events at 0.0 run in the start frame; the flagged one does not.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"ScreenNoiseOn"}));
    EXPECT_EQ(MovieEventsRun().back(), "Movie: ME_ENABLELETTERBOX");
    EXPECT_EQ(movie->playing, 1);
    EXPECT_EQ(movie->currentScene, movie->FindScene("Main"));
    // The scene's time starts at 0 in its start frame, so this brings it to exactly 0.5 s. An
    // event is due as soon as the time reaches its start.
    Step(500);
    EXPECT_EQ(ops.calls.back(), "SoundPlaySample 1");
    // Fired again while playing: no restart.
    ops.calls.clear();
    movie->FindManualTrigger(nullptr)->Fire();
    Step(16);
    EXPECT_TRUE(ops.calls.empty());
    // The time passes 2 s and only the last event is left. A restart by the second firing would
    // show up here as another ScreenNoiseOn.
    Step(2000);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"DetectionMonitorSetFlag"}));
    // Ended: firing is ignored until Reset.
    movie->Stop();
    movie->FindManualTrigger(nullptr)->Fire();
    ops.calls.clear();
    Step(16);
    EXPECT_TRUE(ops.calls.empty());
    movie->Reset();
    movie->FindManualTrigger(nullptr)->Fire();
    Step(16);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"ScreenNoiseOn"}));
}

// Both runs skip at the first chance. A movie with a "Finished" scene jumps there and goes on
// playing, and one without it calls the end callback and stops.
TEST_F(EMovieTest, SkipIsAskedAfter100MsAndNotInFinished) {
    for (const bool withFinished : {true, false}) {
        SCOPED_TRACE(withFinished ? "with Finished" : "without Finished");
        CEMovie* movie = Add(PlayedMovie(withFinished));
        movie->SetSkipTest(&TestSkip);
        movie->SetEndCallback(&TestEnd);
        g_skipAnswer = 1;
        g_skipAsked = 0;
        g_endedScenes.clear();
        movie->FindManualTrigger(nullptr)->Fire();
        Step(16);
        Step(50);
        Step(49);  // 99 ms after the start
        EXPECT_EQ(g_skipAsked, 0);
        ops.calls.clear();
        // One more millisecond makes it 100 ms after the start, the first moment the question is
        // put. The skip is carried out in the same frame.
        Step(1);
        EXPECT_EQ(g_skipAsked, 1);
        if (withFinished) {
            EXPECT_EQ(movie->currentScene, movie->finishedScene);
            // The event at 0 s in "Finished" runs in the frame of the skip, so the camera is back
            // with the game without a frame in between. CameraResetAll is the last operation of
            // ME_RESTOREGAMECAMERA.
            EXPECT_EQ(ops.calls.back(), "CameraResetAll");
            Step(100);
            // Another 100 ms have passed and the answer would still be yes, yet the count stays at
            // 1: the last scene is played without asking.
            EXPECT_EQ(g_skipAsked, 1);
            EXPECT_EQ(movie->playing, 1);
        } else {
            EXPECT_EQ(g_endedScenes, (std::vector<std::string>{"Main"}));
            EXPECT_EQ(movie->currentScene, nullptr);
            EXPECT_EQ(movie->playing, 0);
        }
        // The next pass starts with an empty manager and newly registered tables, so the first
        // movie cannot add to what is counted.
        manager.Purge();
        LoadLevelMovies(nullptr, nullptr, 0);
    }
}

// A scene that starts itself again at 1 s loops: each pass runs its events once on a fresh
// clock. The pass that restarted it used to go on with the old elapsed time and replay the events
// up to the restart for ever, inside one frame.
TEST_F(EMovieTest, ASceneThatRestartsItselfLoopsOncePerPass) {
    Movie looping;
    // ME_ENABLEAI records a set flag at 0 s and ME_DISABLEAI a clear flag at 0.5 s; the last event
    // starts the same scene again at 1 s. Counting the two calls in each frame shows where the
    // passes begin and how far each one gets.
    looping.scenes = {OneTrack("Main", {Ev("ME_ENABLEAI", 0.0f), Ev("ME_DISABLEAI", 0.5f), Ev("ME_ACTIVATESCENE", 1.0f, {"Main"})})};
    looping.triggers = {Trigger{"Go", "TTYPE_MANUAL", 0, {}}};
    looping.bindings = {{"Main", "Go"}};
    CEMovie* movie = Add(looping);
    movie->FindManualTrigger(nullptr)->Fire();
    std::vector<int> passes;  // the frames that ran the scene's first event
    int disables = 0;
    for (int frame = 0; frame < 200; ++frame) {  // 10 s of 50 ms frames
        ops.calls.clear();
        Step(50);
        const auto count = [this](const char* call) { return std::count(ops.calls.begin(), ops.calls.end(), call); };
        // A frame may begin one pass at most. More than one set flag here would mean that the
        // scene ran through several passes without any time going by.
        ASSERT_LE(count("DetectionMonitorSetFlag"), 1) << "frame " << frame;
        ASSERT_LE(count("DetectionMonitorClearFlag"), 1) << "frame " << frame;
        if (count("DetectionMonitorSetFlag") == 1) passes.push_back(frame);
        disables += static_cast<int>(count("DetectionMonitorClearFlag"));
    }
    // 200 frames with 20 or 21 between the passes give ten of them: at 21 apart the last begins in
    // frame 189. The bound leaves one pass to spare.
    ASSERT_GE(passes.size(), 9u);
    EXPECT_EQ(passes.front(), 0);
    for (size_t i = 1; i < passes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(passes[i] - passes[i - 1], 20);  // a pass lasts 1 s (at 50 ms a frame, one
        EXPECT_LE(passes[i] - passes[i - 1], 21);  // frame more when the float times round down)
    }
    // The last pass may be cut off before its event at 0.5 s, so there may be one clear flag fewer
    // than passes, but never one more.
    EXPECT_GE(disables, static_cast<int>(passes.size()) - 1);
    EXPECT_LE(disables, static_cast<int>(passes.size()));
    EXPECT_EQ(movie->currentScene, movie->FindScene("Main"));
    EXPECT_EQ(movie->playing, 1);
}

// Scenes that start themselves or each other at their first event, at once: the chain of
// starts within one frame ends at the 8-deep bound, reported, and play goes on.
TEST_F(EMovieTest, StartsAtTheFirstEventAreBoundedWithinAFrame) {
    Movie movie;
    // "Self" starts itself, while "Ping" and "Pong" start each other, all at 0 s. Since no time
    // passes between these starts, only the depth bound can end the chain.
    movie.scenes = {OneTrack("Self", {Ev("ME_ENABLEAI", 0.0f), Ev("ME_ACTIVATESCENE", 0.0f, {"Self"})}),
                    OneTrack("Ping", {Ev("ME_ACTIVATESCENE", 0.0f, {"Pong"})}),
                    OneTrack("Pong", {Ev("ME_DISABLEAI", 0.0f), Ev("ME_ACTIVATESCENE", 0.0f, {"Ping"})})};
    movie.triggers = {Trigger{"Self", "TTYPE_MANUAL", 0, {}}, Trigger{"Ping", "TTYPE_MANUAL", 0, {}}};
    movie.bindings = {{"Self", "Self"}, {"Ping", "Ping"}};
    for (const char* scene : {"Self", "Ping"}) {
        SCOPED_TRACE(scene);
        // The same movie is loaded again for the second scene, and the reports are cleared so that
        // each pass must produce its own message.
        manager.Purge();
        LoadLevelMovies(nullptr, nullptr, 0);
        reports.clear();
        CEMovie* played = Add(movie);
        ops.calls.clear();
        played->FindManualTrigger(played->FindScene(scene))->Fire();
        Step(50);
        // "Self" records a call on every start: the first one and at most eight nested ones make
        // 9. In the other pair only "Pong" records anything, on every second start, so about half
        // as many calls are enough there.
        EXPECT_LE(ops.calls.size(), 9u);
        EXPECT_GE(ops.calls.size(), 4u);
        EXPECT_TRUE(Reported("scenes start each other at their first events without end"));
        ops.calls.clear();
        Step(50);
        EXPECT_TRUE(ops.calls.empty());  // every event at 0 has run: nothing is left this pass
    }
}

TEST_F(EMovieTest, InitialiseScenesRunFlaggedEventsOnceUntilReset) {
    // Only the event with flag 1 in "Initialise" is expected, and its unit name is UNDEFINED,
    // which gives -1. The second run finds the scene already done and adds nothing.
    CEMovie* movie = Add(PlayedMovie(true));
    ops.calls.clear();
    manager.RunInitialiseScenes();
    manager.RunInitialiseScenes();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"UnitSetScriptFlagOn -1"}));
    // Reset also forgets that the initialise scene has run, so the next run records the same call
    // once more and makes two.
    movie->Reset();
    manager.RunInitialiseScenes();
    EXPECT_EQ(ops.calls.size(), 2u);
}

TEST_F(EMovieTest, FlagBitThreePlaysOnTheRealClock) {
    CEMovie* movie = Add(PlayedMovie(true));
    // The flag is set on the movie after reading, before its scene starts. The game clock is
    // stopped as well, so a movie that followed it would stay at 0 s and never reach the sound.
    movie->flags = 0x8;
    gameClock.SetRunning(0);
    movie->FindManualTrigger(nullptr)->Fire();
    Step(16);
    // The events at 0 s have run by now. In the next 600 ms only the sound at 0.5 s is due, since
    // the AI event waits until 2 s.
    ops.calls.clear();
    Step(600);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"SoundPlaySample 1"}));
    EXPECT_EQ(movie->clock, &realClock);
}

// The levels start their cut-scenes with the value 6 (skip test, movie mode): the movie mode
// stops the game clock, so the movie plays on the real clock and still reaches its events; a value
// without the movie mode keeps the game clock, and 0 keeps the movie's own flags.
TEST_F(EMovieTest, AScriptStartedMovieInMovieModePlaysOnTheRealClock) {
    struct Case {
        // A value other than 0 replaces the movie's flags. Bit 2 in it also brings in bit 3, the
        // real clock: 6 becomes 6 + 8 = 14, while 2 stays 2. A value of 0 leaves the flags read
        // from the script, which are 0 here.
        int32_t value;
        int32_t flags;
        bool realClock;
    };
    for (const Case& c : {Case{6, 14, true}, Case{2, 2, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.value);
        manager.Purge();
        LoadLevelMovies(nullptr, nullptr, 0);
        texts.push_back(moviewriter::WriteMovieScript(PlayedMovie(true)));
        // The movie is given the name "Scripted" here, and that name is what TriggerEMovie finds
        // it by below.
        CEMovie* movie = manager.AddMovieText(texts.back().c_str(), texts.back().c_str() + texts.back().size(), "Scripted");
        ASSERT_NE(movie, nullptr);
        // The pass before left the game clock stopped, so it is started again before the movie is
        // triggered.
        gameClock.SetRunning(1);
        ASSERT_EQ(TriggerEMovie("Scripted", c.value), 1);
        EXPECT_EQ(movie->flags, c.flags);
        gameClock.SetRunning(0);  // as the movie mode's start does
        Step(16);
        ops.calls.clear();
        Step(600);
        EXPECT_EQ(movie->clock, c.realClock ? &realClock : &gameClock);
        EXPECT_EQ(ops.calls.size(), c.realClock ? 1u : 0u) << "the bell at 0.5 s rings only on a running clock";
    }
    gameClock.SetRunning(1);
    ResetMovieState();
}

TEST_F(EMovieTest, OldEnvironmentsLoadNoMoviesButRegisterTheTables) {
    SetWorkDirectory();
    const char* list = "EMOVIES 1 DemoIntro.txt";
    const char* cursor = list;
    // Version 78 is the last without movies in the level file. The cursor must stay where it was,
    // because the text there belongs to something else in such a file.
    LoadLevelMovies(&cursor, list + std::strlen(list), 78);
    EXPECT_EQ(manager.MovieCount(), 0);
    EXPECT_EQ(cursor, list);
    EXPECT_EQ(g_eMovieGlobals.eventCount, kMovieEventCount);
    EXPECT_EQ(FindValueByName(g_eMovieGlobals.jointTable, "JOINT_HEAD"), 21);
    EXPECT_EQ(FindValueByName(g_eMovieGlobals.experienceLevelTable, "EL_SKILL4"), 14);
    // From version 79 a missing file still gives a movie, which never starts.
    LoadLevelMovies(&cursor, list + std::strlen(list), 79);
    ASSERT_EQ(manager.MovieCount(), 1);
    // The unreadable movie keeps its place in the list but has no scenes and no manual trigger.
    // Callers therefore have to expect null when they look for one.
    EXPECT_EQ(manager.GetMovie(0)->SceneCount(), 0);
    EXPECT_EQ(manager.GetMovie(0)->FindManualTrigger(nullptr), nullptr);
    // A lying count reads what the text holds.
    const char* lying = "EMOVIES 99999999 A.txt";
    // One file name follows the huge count, so one movie comes out. It is one and not two because
    // each load replaces the movies of the load before.
    cursor = lying;
    LoadLevelMovies(&cursor, lying + std::strlen(lying), 99);
    EXPECT_EQ(manager.MovieCount(), 1);
    EXPECT_TRUE(Reported("99999999 movie files cannot fit in the text left"));
}

// ---- Save ----

TEST_F(EMovieTest, SaveAndLoadResumeFromTheCursors) {
    // Play is stopped between the sound at 0.5 s and the AI event at 2 s, so the saved state has a
    // scene in progress with some events done and one still to come.
    CEMovie* movie = Add(PlayedMovie(true));
    movie->FindManualTrigger(nullptr)->Fire();
    Step(16);
    Step(600);  // the sound has run; the last event waits
    // The buffer has the full size the manager asks for, but only the bytes up to the writer's
    // position were filled. The reader is given just those.
    std::vector<uint8_t> buffer(manager.GetSaveSize());
    ByteWriter out(buffer.data(), buffer.size());
    ASSERT_TRUE(manager.Save(out));

    // The same movies loaded again, then the chunk restored.
    manager.Purge();
    LoadLevelMovies(nullptr, nullptr, 0);
    // The chunk holds the state of play and not the scripts, so the same movies must be in the
    // manager before it is loaded.
    CEMovie* again = Add(PlayedMovie(true));
    ByteReader in(buffer.data(), out.Position());
    ASSERT_TRUE(manager.Load(in));
    EXPECT_EQ(again->playing, 1);
    EXPECT_EQ(again->currentScene, again->FindScene("Main"));
    ops.calls.clear();
    Step(16);
    Step(2000);
    // Only the event at 2 s runs. The letterbox and the sound lie behind the saved position and
    // are not repeated.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"DetectionMonitorSetFlag"}));

    // Another movie's chunk (one more scene) is reported and leaves the movies idle; a cut chunk
    // likewise.
    manager.Purge();
    LoadLevelMovies(nullptr, nullptr, 0);
    Movie other = PlayedMovie(true);
    other.scenes.push_back(OneTrack("Extra", {Ev("ME_ENABLEAI", 0.0f)}));
    CEMovie* foreign = Add(other);
    // The whole chunk fails because it was saved for one scene fewer, the half because it ends too
    // soon, and three bytes are hardly a beginning. Each time the load must refuse without leaving
    // the movie half restored.
    for (const size_t size : {out.Position(), out.Position() / 2, size_t{3}}) {
        ByteReader cut(buffer.data(), size);
        EXPECT_FALSE(manager.Load(cut));
        EXPECT_EQ(foreign->playing, 0);
        EXPECT_EQ(foreign->currentScene, nullptr);
    }
    EXPECT_TRUE(Reported("does not fit this level's movies"));
    // The size asked is never below what the game reserves.
    EXPECT_EQ(manager.GetSaveSize(), CEMovieManager::kReservedSaveSize);
}

}  // namespace emovietest

namespace emovietest {

// ---- The 130 movie events ----

int32_t FakeScriptId(uint32_t hash) {
    // Two names have an id, 7 and 9, which differ so that the expected calls show which operand
    // went where. Other names give -1, as a lookup that fails does.
    if (hash == CalcHashNoCase("Sentry")) return 7;
    if (hash == CalcHashNoCase("Truck")) return 9;
    return -1;
}

// One event by its script name, its operands as text, and the operations that playing it must
// call, in order. A type may have several rows where its values lead to different calls.
struct EventRow {
    const char* type;
    std::vector<std::string> values;
    // An empty list means that the event must call no recorded operation, and is checked like the
    // others: a call that turns up unexpectedly fails the row.
    std::vector<std::string> expected;
};

// For every row: a one-event movie, read and played, and the script operations it called.
const std::vector<EventRow>& EventRows() {
    // Many values change on the way. Seconds become milliseconds (1.5 gives 1500), and 16711935,
    // which is 0xFF00FF, becomes 255 0 255. Hours wrap around, so 25:30 gives 1.5 and -1 gives 23.
    // Speeds divide 3600, so 120 gives 30 and 7200 gives 0.5, while 0 or less makes no call.
    // Narrow fields keep the low bits: 70000 gives 70000 - 65536 = 4464, and 300 gives 44.
    static const std::vector<EventRow> rows = {
        {"ME_NOP", {}, {}},
        {"ME_ACTIVATESCENE", {"Other"}, {}},
        {"ME_STARTUNITMOVE", {"Sentry", "Gate", "1"}, {"UnitSetWaypoint 7 0", "HLOGetType 7"}},
        {"ME_PLAYANIM", {"Sentry", "walk"}, {"UnitPlayCustomAnim 7 anim:walk"}},
        {"ME_STOPANIM", {"Sentry"}, {"UnitPlayCustomAnim 7 0"}},
        {"ME_SETPOSITION", {"Sentry", "Gate"}, {"UnitTeleportToWaypoint 7 0"}},
        {"ME_SETROTATION", {"Sentry", "Gate"}, {"UnitSetRotationIfUnit 7 0"}},
        {"ME_SETPOSITIONROTATION", {"Sentry", "Gate"}, {"UnitTeleportToWaypoint 7 0", "UnitSetRotationIfUnit 7 0"}},
        {"ME_FLASHSCREEN", {"1.5", "16711935"}, {"ScreenFlash 1500 255 0 255"}},
        {"ME_FADESCREENUP", {"0.25", "65280"}, {"ScreenFadeIn 250 0 255 0"}},
        {"ME_FADESCREENDOWN", {"2", "255"}, {"ScreenFadeOut 2000 0 0 255"}},
        {"ME_HEADCAMON", {"Sentry"}, {"PlayerAttachToUnit 7"}},
        {"ME_HEADCAMOFF", {"Sentry"}, {"PlayerDetachFromUnit 7"}},
        {"ME_ACTIVATECAMERA", {"UNDEFINED"}, {"CameraSetActive -1"}},
        {"ME_MOVIEFINISH", {}, {"MovieEndCallback Movie Main"}},
        {"ME_STOPUNITMOVE", {"Sentry"}, {"UnitSetWaypoint 7 -1"}},
        {"ME_GRUNTCRAWL", {"Sentry"}, {"UnitLeavePose 7"}},
        {"ME_GRUNTKNEEL", {"Sentry"}, {"UnitTakePose 7"}},
        {"ME_GRUNTWALK", {"Sentry"}, {"UnitGoKneel 7"}},
        {"ME_GRUNTRUN", {"Sentry"}, {"UnitGoCrawl 7"}},
        {"ME_ENABLELETTERBOX", {}, {"ScreenNoiseOn"}},
        {"ME_DISABLELETTERBOX", {}, {"ScreenNoiseOff"}},
        {"ME_GRUNTREMOVEITEM", {"Sentry", "Rifle"}, {"GruntTakeItem 7 Rifle"}},
        {"ME_GRUNTDROPITEM", {"Sentry", "Rifle"}, {"GruntDropItem 7 Rifle"}},
        {"ME_GRUNTSETCURRITEM", {"Sentry", "Rifle"}, {"GruntSelectItemByName 7 Rifle"}},
        {"ME_UNITACTIVATE", {"Sentry"}, {"HLOActivate 7"}},
        {"ME_UNITDEACTIVATE", {"Sentry"}, {"HLODeactivate 7"}},
        {"ME_UNITKILL", {"Sentry"}, {"UnitKill 7"}},
        {"ME_PLAYSOUND", {"bell"}, {"SoundPlaySample 1"}},
        {"ME_REGIONPARTICLES", {"UNDEFINED", "1.5", "12", "PT_FLAME"}, {"RegionAddEffect -1 1500 12 11"}},
        {"ME_GRUNTMOUNTLADDER", {"Sentry"}, {"GruntMountLadder 7"}},
        {"ME_GRUNTJUMPOFFLADDER", {"Sentry"}, {"UnitActionIfReady 7"}},
        {"ME_GRUNTCLIMBUPLADDER", {"Sentry"}, {"UnitQueryA 7"}},
        {"ME_GRUNTCLIMBDOWNLADDER", {"Sentry"}, {"UnitQueryB 7"}},
        {"ME_SHUTDOWN", {}, {}},
        {"ME_GRUNTPULLTRIGGER", {"Sentry"}, {"GruntPutAwayItem 7"}},
        {"ME_GRUNTRELEASETRIGGER", {"Sentry"}, {"GruntPutAwayItem 7"}},
        {"ME_ENABLEAI", {}, {"DetectionMonitorSetFlag"}},
        {"ME_DISABLEAI", {}, {"DetectionMonitorClearFlag"}},
        {"ME_SETTIMEOFDAY", {"25", "30"}, {"SkySetTimeOfDay 1.5"}},
        {"ME_SETTIMEOFDAY", {"-1", "0"}, {"SkySetTimeOfDay 23"}},
        {"ME_SETSPEEDOFDAY", {"120"}, {"SkySetTimeRate 30"}},
        {"ME_SETSPEEDOFDAY", {"0"}, {}},
        {"ME_DOOROPEN", {"Sentry"}, {"DoorMove 7 1"}},
        {"ME_DOORCLOSE", {"Sentry"}, {"DoorMove 7 0"}},
        {"ME_SETSPEEDOFTIME", {"7200"}, {"ClockSetTimeScale 0.5"}},
        {"ME_SETSPEEDOFTIME", {"-3"}, {}},
        {"ME_SETPLAYERHLO", {"Sentry"}, {"PlayerSetUnit 7"}},
        {"ME_STREAMSOUND", {"theme"}, {"SoundPlayMusicSampleA 1"}},
        {"ME_STREAMLOOPEDSOUND", {"theme"}, {"SoundPlayMusicSampleB 1"}},
        {"ME_STOPSTREAMSOUND", {}, {"SoundStopMusic"}},
        {"ME_PLAYLOOPEDSOUND", {"loop", "2"}, {"SoundStartSampleEmitter 1"}},
        {"ME_RESETCAMERA", {"UNDEFINED"}, {"CameraReset -1"}},
        {"ME_PLAYERDAMAGEENABLE", {}, {"SetMovieSystemFlagB"}},
        {"ME_PLAYERDAMAGEDISABLE", {}, {"SetMovieSystemFlag"}},
        {"ME_UNITDAMAGEENABLE", {"Sentry"}, {"UnitDisableDamage 7"}},
        {"ME_UNITDAMAGEDISABLE", {"Sentry"}, {"UnitEnableDamage 7"}},
        {"ME_DISABLEOBJRENDER", {"Sentry"}, {"HLODisableModel 7"}},
        {"ME_ENABLEOBJRENDER", {"Sentry"}, {"HLOEnableModel 7"}},
        {"ME_ENABLEUNITAI", {"Sentry"}, {"UnitSetScriptFlagOn 7"}},
        {"ME_DISABLEUNITAI", {"Sentry"}, {"UnitSetScriptFlagOff 7"}},
        {"ME_DISPLAYTEXT", {"42", "1", "3"}, {}},
        {"ME_FADEFOGCOLOUR", {"255", "1"}, {}},
        {"ME_FADESKY1COL", {"255", "1"}, {}},
        {"ME_FADESKY2COL", {"255", "1"}, {}},
        {"ME_FADENEARFOGDIST", {"3", "2.5"}, {"EnvFadeFogA 300 2.5"}},
        {"ME_FADEFARFOGDIST", {"4", "0.5"}, {"EnvFadeFogB 400 0.5"}},
        {"ME_UNITLOOKATOBJECT", {"Sentry", "Truck"}, {"UnitLookAt 7 9"}},
        {"ME_UNITLOOKATPOSITION", {"Sentry", "1", "2", "3"}, {"UnitTurnToFace 7 1 2 3"}},
        {"ME_UNITAIMATOBJECT", {"Sentry", "Truck"}, {"UnitAttack 7 9"}},
        {"ME_UNITSTOPAIM", {"Sentry"}, {"UnitResetCounter 7"}},
        {"ME_UNITTRACKOBJECT", {"Sentry", "Truck"}, {"UnitEngage 7 9"}},
        {"ME_UNITSTOPTRACKING", {"Sentry"}, {"UnitDisengage 7"}},
        {"ME_GRUNTEMBARKVEHICLE", {"Sentry", "Truck"}, {"GruntBoardVehicle 7 9"}},
        {"ME_GRUNTEMBARKPOS", {"Sentry", "2"}, {"GruntBoardVehicleSeat 7 -1 2"}},
        {"ME_GRUNTDISEMBARK", {"Sentry"}, {"GruntExitVehicle 7"}},
        {"ME_GRUNTPLAYANIMONCE", {"Sentry", "wave", "0"}, {"UnitPlayCustomAnimOnce 7 anim:wave"}},
        {"ME_NIGHTVISIONON", {}, {"ScriptNop594"}},
        {"ME_NIGHTVISIONOFF", {}, {"ScriptNop595"}},
        {"ME_SETVEHICLETHROTTLE", {"Truck", "0.75"}, {"VehicleSetValue 9 0.75"}},
        {"ME_SETMOVIEFINISHSTATE", {"Walk"}, {"AnimTableSetValue -1"}},
        {"ME_OBJECTPLAYANIM", {"Sentry", "open", "2"}, {"HLOPlayModelAnim 7 anim:open 2"}},
        {"ME_OBJECTSTOPANIM", {"Sentry"}, {"HLOPlayModelAnim 7 0 0"}},
        {"ME_INSTANCEDEACTIVATE", {"Door01"}, {"EnvInstanceDisable 0"}},
        {"ME_INSTANCEDACTIVATE", {"Door01"}, {"EnvInstanceEnable 0"}},
        {"ME_TRIGGERPARTICLEEMITTER", {"Smoke"}, {}},
        {"ME_CAMERASHAKE", {"4", "0.5"}, {"CameraStartShake 4 0 500 0"}},
        {"ME_ZOOMHEADCAMIN", {}, {"ScriptNop112"}},
        {"ME_ZOOMHEADCAMOUT", {}, {"ScriptNop113"}},
        {"ME_SHAKEVEHICLE", {"Truck", "2", "1.5"}, {"UnitCameraEffect 9 200 1500"}},
        {"ME_CAMERAPANTOGAME", {"3"}, {"CameraPlayPlayerPath 3000"}},
        {"ME_GRUNTSETEXPLEVEL", {"Sentry", "EL_VETERAN"}, {"UnitSetExperienceLevel 7 4"}},
        {"ME_PLAYSUBTITLEDSOUND", {"bell", "5"}, {}},
        {"ME_DRAWMOVIETEXT", {"5", "0.1", "0.2", "3"}, {}},
        {"ME_SWITCHONLIGHT", {"UNDEFINED"}, {"LightSwitchOn -1"}},
        {"ME_SWITCHOFFLIGHT", {"UNDEFINED"}, {"LightSwitchOff -1"}},
        {"ME_UNITAIMATGRUNT", {"Sentry", "Truck", "JOINT_HEAD"}, {"UnitAttackFor 7 9 21"}},
        {"ME_UNITTRACKGRUNT", {"Sentry", "Truck", "JOINT_HEAD"}, {}},
        {"ME_UNITLOOKATGRUNT", {"Sentry", "Truck", "JOINT_PELVIS"}, {"UnitFaceUnit 7 9 15"}},
        {"ME_GRUNTRELOAD", {"Sentry"}, {"GruntQuery 7"}},
        {"ME_DISPLAYOVERLAYSPRITE", {"IMAGE_GLOW", "0.1", "0.2", "0.3", "0.4", "5"}, {"OverlaySpriteAdd -1 0.1 0.4 0.4 0.8 5"}},
        {"ME_APPLYSKYPROPERTIES", {"Sky.txt", "2"}, {}},
        {"ME_SETTEXTCOLOUR", {"255", "1"}, {}},
        {"ME_GRUNTKILL", {"Sentry", "KT_ANY"}, {"UnitKillWithAction 7 -1"}},
        {"ME_SATELLITEACTIVATE", {}, {}},
        {"ME_SATELLITEDEACTIVATE", {}, {}},
        {"ME_SATELLITECOLOUR", {"255"}, {}},
        {"ME_FLYINGVEHICLEFIRE", {"Sentry", "Truck", "300"}, {"UnitSetPartner 7 9 44"}},
        {"ME_SETDUSTCOLOUR", {"-2130755552"}, {"SetEffectParams 1 0.25098 0.12549 0.501961"}},
        {"ME_EXPLOSION", {"3", "Gate", "2.5"}, {"BlastAtWaypoint 0 250 0 3"}},
        {"ME_IGNOREFREEZEONDISTANCE", {"Sentry"}, {}},
        {"ME_RANDOMBLOODSPLAT", {"Sentry"}, {}},
        {"ME_REMOVECONNECTOROBJECTS", {"Sentry"}, {}},
        {"ME_MAKEGRUNTLOOKAT", {"Sentry", "Truck"}, {}},
        {"ME_STOPGRUNTLOOKAT", {"Sentry"}, {}},
        {"ME_REMOVESPINECONNECTORS", {"Sentry"}, {}},
        {"ME_SHUTTERCLOSE", {}, {}},
        {"ME_SHUTTEROPEN", {}, {}},
        {"ME_GRUNTENABLEHEADTURN", {"Sentry"}, {}},
        {"ME_GRUNTDISABLEHEADTURN", {"Sentry"}, {}},
        {"ME_SETAUTOPILOT", {"Sentry"}, {"UnitSetWord 7 1"}},
        {"ME_CLEARAUTOPILOT", {"Sentry"}, {"UnitSetWord 7 0"}},
        {"ME_RESTOREGAMECAMERA", {}, {"ClearGameMovieWord", "CameraSetActive 0", "CameraResetAll"}},
        {"ME_PLAYERCONTROLDISABLE", {}, {}},
        {"ME_PLAYERCONTROLENABLE", {}, {}},
        {"ME_UNITTAKECONTROL", {"Sentry", "5"}, {"UnitStartDistracted 7 5"}},
        {"ME_UNITRELEASECONTROL", {"Sentry"}, {"UnitEndDistracted 7"}},
        {"ME_SIMPLEDYNUNFREEZE", {"Sentry"}, {"FeatureDynamicsUnfreeze 7"}},
        {"ME_FEATURESETROTATION", {"Sentry", "Gate", "1.25"}, {"UnitAimAtWaypoint 7 0 1250"}},
        {"ME_GRUNTPLAYKEYANIM", {"Sentry", "talk"}, {"GruntSetFaceAnim 7 keyanim:talk"}},
        {"ME_GRUNTSTOPKEYANIM", {"Sentry"}, {"GruntSetFaceAnim 7 0"}},
        {"ME_ACTORPLAYSOUND", {"Sentry", "70000", "1", "talk"}, {"UnitSay 7 4464 bank:Demo 600 keyanim:talk"}},
        {"ME_ACTORPLAYSOUND", {"Sentry", "5", "0", "\"\""}, {"UnitSayFlat 7 5 bank:Demo 0"}},
        {"ME_ACTORPLAYSOUNDSTREAMED", {"Sentry", "6", "1", "\"\""}, {"UnitSpeak 7 6 bank:Demo 600 0"}},
        {"ME_ACTORPLAYSOUNDSTREAMED", {"Truck", "6", "0", "talk"}, {"UnitSpeakFlat 9 6 bank:Demo keyanim:talk"}},
    };
    return rows;
}

TEST_F(EMovieTest, EveryEventRowCallsItsOperations) {
    // The first waypoint gets index 0 and the name "Gate", which is the 0 that stands after the
    // unit's id in many expected calls.
    CWaypointManager waypoints;
    const char* emptySection = "ENDWAYPTS";
    const char* cursor = emptySection;
    waypoints.Read(&cursor, emptySection + 9, 60, 0);
    const_cast<_WAYPOINT*>(waypoints.GetWaypoint(waypoints.AddWaypoint(FVEC3{}, FVEC3{})))->nameHash = CalcHashNoCase("Gate");
    g_pWaypointManager = &waypoints;
    g_cutSceneObjectQueries.getIdFromScriptName = &FakeScriptId;
    int bank = 0;
    for (const EventRow& row : EventRows()) {
        SCOPED_TRACE(row.type);
        // A new recorder for each row keeps the calls and names of one row from reaching the next.
        // Earlier movies stay in the manager, but they have already run their single event.
        ops = CRecordingScriptOperations();
        // The recorder writes a known address as its name, so the sound bank appears in the
        // expected calls as bank:Demo and not as a pointer that differs from run to run.
        ops.Name(&bank, "bank:Demo");
        Movie movie;
        // The second scene exists for ME_ACTIVATESCENE, which needs something to start. It has no
        // events and so adds no calls to any row.
        movie.scenes = {OneTrack("Main", {Ev(row.type, 0.0f, row.values)}), OneTrack("Other", {})};
        CEMovie* read = Add(movie);
        ASSERT_EQ(read->GetScene(0)->tracks[0]->EventCount(), 1);
        // The type read is an index into the event table. Checking the name there catches a row
        // that was read as ME_NOP because its name is unknown.
        EXPECT_STREQ(MovieEventTable[read->GetScene(0)->tracks[0]->GetEvent(0)->type].name, row.type);
        // The address serves only as an identity for the recorder. There is no sound bank behind
        // it, so nothing may look inside.
        read->soundBank = reinterpret_cast<CSoundBank*>(&bank);
        ops.calls.clear();
        read->FindManualTrigger(nullptr)->Fire();
        Step(16);
        EXPECT_EQ(ops.calls, row.expected);
    }
    g_pWaypointManager = nullptr;
}

TEST_F(EMovieTest, TheAIFlagChoosesTheDistractedModes) {
    g_cutSceneObjectQueries.getIdFromScriptName = &FakeScriptId;
    // With this word set the four pose events call the distracted modes 0 to 3. With it clear they
    // call the pose and movement operations listed in the event rows.
    g_scriptGameWords.detectionMonitor = 1;
    Movie movie;
    movie.scenes = {OneTrack("Main", {Ev("ME_GRUNTCRAWL", 0.0f, {"Sentry"}), Ev("ME_GRUNTKNEEL", 0.0f, {"Sentry"}),
                                      Ev("ME_GRUNTWALK", 0.0f, {"Sentry"}), Ev("ME_GRUNTRUN", 0.0f, {"Sentry"}),
                                      Ev("ME_STARTUNITMOVE", 0.0f, {"Truck", "UNDEFINED", "0"})})};
    Add(movie)->FindManualTrigger(nullptr)->Fire();
    ops.calls.clear();
    // The recorder returns this when it is asked for the object's type. It makes ME_STARTUNITMOVE
    // add the driving call after the waypoint, which it does not do in the event rows.
    ops.hloType = 0;  // a vehicle drives along its waypoints
    Step(16);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"UnitSetDistractedMode0 7", "UnitSetDistractedMode1 7",
                                                   "UnitSetDistractedMode2 7", "UnitSetDistractedMode3 7",
                                                   "UnitSetWaypoint 9 -1", "HLOGetType 9", "VehicleSetDriving 9 1"}));
}

TEST_F(EMovieTest, MovieFinishWithFlagBitTwoEndsThroughTheGame) {
    Movie movie;
    // The event at 0.6 s would come after the finish and must not run. The set flag in the
    // expected list stands before MovieEnd and belongs to the end sequence; a second one would
    // come from this event.
    movie.scenes = {OneTrack("Main", {Ev("ME_MOVIEFINISH", 0.5f), Ev("ME_ENABLEAI", 0.6f)})};
    CEMovie* read = Add(movie);
    read->flags = 0x4;
    read->FindManualTrigger(nullptr)->Fire();
    Step(16);
    ops.calls.clear();
    Step(1000);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"MovieRemoveTimer Movie", "CameraSetActive 0", "CameraResetAll",
                                                   "ScreenNoiseOff", "DetectionMonitorSetFlag", "PlayerSetControl 1",
                                                   "MovieEnd Movie Main"}));
    EXPECT_EQ(read->playing, 0);
    // The movie has ended but still counts as started, so firing its trigger again would do
    // nothing until a reset.
    EXPECT_EQ(read->started, 1);
}

// Overlays a movie put up outlive it only until its end: with flag bit 2 the finish ends through
// the game's end-of-movie operation, without it through the end callback; either clears them.
TEST_F(EMovieTest, TheEndOfAMovieClearsItsOverlays) {
    // The game's own operations are used here in place of the recorder, because the overlay list
    // has to be really filled and cleared.
    CGameScriptOperations game;
    SetScriptOperations(&game);
    CTokenLookup sprites;
    sprites.Create(1);
    // Ties the sprite's name to the number 5, which is what the overlay entry is expected to show
    // while the movie runs.
    sprites.Add(5, CalcHashNoCase("IMAGE_GLOW"), 0);
    CTokenLookup* const savedSprites = g_eMovieGlobals.effectSpriteLookup;
    g_eMovieGlobals.effectSpriteLookup = &sprites;
    for (const int32_t flags : {0x4, 0x0}) {
        g_overlaySpriteList.Clear();
        Movie movie;
        // Both movies stay in the manager, so the flags are added to the name to keep the two
        // apart.
        movie.name = "Overlaid" + std::to_string(flags);
        movie.scenes = {OneTrack("Main", {Ev("ME_DISPLAYOVERLAYSPRITE", 0.0f, {"IMAGE_GLOW", "0.1", "0.2", "0.3", "0.4", "30"}),
                                          Ev("ME_MOVIEFINISH", 0.5f)})};
        CEMovie* read = Add(movie);
        ASSERT_NE(read, nullptr);
        read->flags = flags;
        read->FindManualTrigger(nullptr)->Fire();
        // At this point the event at 0 s has run and the finish at 0.5 s is still ahead, so the
        // overlay must be visible. Without this check an overlay that was never shown would pass
        // for one that was cleared.
        Step(200);
        EXPECT_EQ(g_overlaySpriteList.Entry(0).sprite, 5) << "flags " << flags << ": shown";
        Step(1000);
        EXPECT_EQ(read->playing, 0) << "flags " << flags;
        for (int i = 0; i < kOverlaySpriteCount; ++i)
            EXPECT_EQ(g_overlaySpriteList.Entry(i).sprite, -1) << "flags " << flags << ": entry " << i << " cleared";
    }
    g_eMovieGlobals.effectSpriteLookup = savedSprites;
    g_overlaySpriteList.Clear();
    // The game operations and the sprite lookup are locals. The recorder is put back before they
    // go, because TearDown still purges the movies with whatever operations are installed.
    SetScriptOperations(&ops);
}

TEST_F(EMovieTest, ALoopedSoundIsReleasedByItsTimerAfterTheDuration) {
    // The timer manager takes its storage from this heap, so the heap is declared first and
    // outlives it.
    CLinearBuffer heap(16 * 1024, "Movie Timers");
    CTimerManager timers(8);
    timers.SetClocks(&gameClock, &realClock);
    ASSERT_EQ(timers.allocateStorage(&heap), 1);
    g_pTimerManager = &timers;
    Movie movie;
    movie.scenes = {OneTrack("Main", {Ev("ME_PLAYLOOPEDSOUND", 0.0f, {"loop", "1.5"})})};
    Add(movie)->FindManualTrigger(nullptr)->Fire();
    ops.calls.clear();
    // The loop ends as soon as the second call is recorded. Its limit of 200 frames of 16 ms is
    // 3.2 s, well past the duration of 1.5 s, so a timer that never fires fails the count below
    // and does not hang the test.
    for (int frame = 0; frame < 200 && ops.calls.size() < 2; ++frame) {
        Step(16);
        // The fixture's step updates only the movies, so the timers have to be run here, after the
        // clocks have moved.
        timers.Update();
    }
    ASSERT_EQ(ops.calls.size(), 2u);
    EXPECT_EQ(ops.calls[0], "SoundStartSampleEmitter 1");
    EXPECT_EQ(ops.calls[1], "SoundReleaseEmitter2 1");
    // The timer manager is about to go out of scope, and the movies are purged later in TearDown,
    // when nothing may reach it any more.
    g_pTimerManager = nullptr;
}

}  // namespace emovietest

namespace emovietest {

// The demo movie built from its source, dumped and played as the tool prints it.
TEST(OwmovieTest, TheDemoMovieBuildsAndPlaysToItsEnd) {
    const std::string owmovie = plat::ProgramDirectory() + "/owmovie";
    // The sources are found through the environment. A build that is run without them, or without
    // the tool, skips the test and does not fail it.
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    if (!std::filesystem::exists(owmovie) || source == nullptr) GTEST_SKIP() << "owmovie or the sources are missing";
    // The process id in the folder's name keeps test runs that happen at the same time from
    // writing over each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ostwick-owmovie-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string built = (folder / "DemoIntro.txt").string();
    int status = -1;
    ostest::RunCommand(owmovie + " build " + source + "/data/movies/DemoIntro.txt --version 13 -o " + built, status);
    ASSERT_EQ(status, 0);
    const std::string dump = ostest::RunCommand(owmovie + " dump " + built, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(dump.find("movie \"DemoIntro\": version 13, flags 0xf"), std::string::npos) << dump;
    EXPECT_NE(dump.find("scene 2 \"Finished\" (finished)"), std::string::npos) << dump;
    // The trigger is fired by name, and the skip is asked for at frame 300. The run must then show
    // the change to "Finished" in that very frame, at about 5 s, and later the end of the movie
    // from that scene.
    const std::string run =
        ostest::RunCommand(owmovie + " run " + built + " --fire Go --frames 600 --skip-at 300", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(run.find("   300   5.016  scene \"Finished\""), std::string::npos) << run;
    EXPECT_NE(run.find("MovieEnd DemoIntro Finished"), std::string::npos) << run;
    EXPECT_NE(run.find("end: playing 0, started 1"), std::string::npos) << run;
    std::filesystem::remove_all(folder);
}

// A movie whose scene starts itself again at 1 s plays to the run's last frame, its timeline
// showing a pass every second (it used to replay the scene for ever within the frame of the
// first restart; the time limit turns such a hang into a failure).
TEST(OwmovieTest, ASelfRestartingSceneLoopsEverySecondToTheLastFrame) {
    const std::string owmovie = plat::ProgramDirectory() + "/owmovie";
    if (!std::filesystem::exists(owmovie)) GTEST_SKIP() << "owmovie is missing";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostwick-owmovie-loop-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string description = (folder / "loop.txt").string();
    const std::string built = (folder / "Loop.txt").string();
    // A small description for the builder: one scene that sets a flag at 0 s, clears it at 0.5 s
    // and starts itself again at 1 s. The stream is a temporary, so the file is closed and
    // complete before the tool opens it.
    std::ofstream(description) << "movie Loop\nscene Main\ntrack T\n"
                                  "event ME_ENABLEAI 0.0 0 0\nevent ME_DISABLEAI 0.5 0 0\n"
                                  "event ME_ACTIVATESCENE 1.0 0 0 Main\n"
                                  "trigger Go TTYPE_MANUAL 0\nbind Main Go\n";
    int status = -1;
    ostest::RunCommand(owmovie + " build " + description + " --version 13 -o " + built, status);
    ASSERT_EQ(status, 0);
    const std::string run =
        ostest::RunCommand("timeout 60 " + owmovie + " run " + built + " --fire Go --frames 200 --dt 0.05", status);
    EXPECT_EQ(status, 0) << run;
    for (int second = 1; second < 10; ++second) {
        char again[64];
        // Frame 0 already stands at one step of 0.05 s, so the pass that begins a second later is
        // in frame 20 at 1.050. In general it is frame 20 x second at second + 0.05. The widths
        // are those of the tool's timeline.
        std::snprintf(again, sizeof again, "%6d  %6.3f  scene \"Main\" started again", 20 * second, second + 0.05);
        char set[64];
        // The set flag must carry the same frame and time as the restart: the scene's event at 0 s
        // runs at once and does not wait for the next frame.
        std::snprintf(set, sizeof set, "%6d  %6.3f  DetectionMonitorSetFlag", 20 * second, second + 0.05);
        EXPECT_NE(run.find(again), std::string::npos) << again << "\n" << run;
        EXPECT_NE(run.find(set), std::string::npos) << set << "\n" << run;
    }
    size_t passes = 0;
    for (size_t at = run.find("DetectionMonitorSetFlag"); at != std::string::npos;
         at = run.find("DetectionMonitorSetFlag", at + 1))
        ++passes;
    // The first pass and nine restarts. The tenth restart would fall in frame 200, and the run
    // ends with frame 199.
    EXPECT_EQ(passes, 10u) << run;
    // A scene that restarts itself never comes to an end, so the movie must still be playing when
    // the frames run out.
    EXPECT_NE(run.find("end: playing 1, started 1"), std::string::npos) << run;
    std::filesystem::remove_all(folder);
}

// Alone, the demo movie finds none of the level's names; run in the demo world it finds the
// door's game object, the first patrol waypoint and both cameras, and reports none missing.
TEST(OwmovieTest, RunInTheLevelsWorldFindsItsNames) {
    const std::string bin = plat::ProgramDirectory();
    const std::string movie = bin + "/data/Data/EMovies/DemoIntro.txt";
    if (!std::filesystem::exists(bin + "/owmovie") || !std::filesystem::exists(bin + "/data/Demo.env"))
        GTEST_SKIP() << "owmovie or the demo data are missing";
    // Both runs share this command and differ only in the world given to the second, so a
    // difference in the output comes from the names that were found.
    const std::string run = bin + "/owmovie run " + movie + " --fire Go --frames 400 --skip-at 300";
    int status = -1;
    const std::string alone = ostest::RunCommand(run, status);
    // Names that cannot be found are reported, but they are no reason to fail: the movie still
    // plays through and the tool returns 0.
    EXPECT_EQ(status, 0);
    EXPECT_NE(alone.find("Unable to find camera \"YardCam\""), std::string::npos) << alone;
    const std::string inWorld = ostest::RunCommand(run + " --env " + bin + "/data/Demo.env", status);
    EXPECT_EQ(status, 0) << inWorld;
    EXPECT_EQ(inWorld.find("Unable to find"), std::string::npos) << inWorld;
    EXPECT_NE(inWorld.find("env Demo: "), std::string::npos) << inWorld;
    EXPECT_NE(inWorld.find("50 game objects"), std::string::npos) << inWorld;
    // The door (object 1) to waypoint Y0 (the first), the yard camera then the ledge camera.
    for (const char* line : {"initialise: UnitTeleportToWaypoint 1 0", "    30   0.516  CameraSetActive 0",
                             "   210   3.516  CameraSetActive 1", "   240   4.016  UnitSayFlat 1 1 0 0",
                             "MovieEnd DemoIntro Finished"})
        EXPECT_NE(inWorld.find(line), std::string::npos) << line << "\n" << inWorld;
    // A file that is no level, and a level that is not there, end the run with a message.
    for (const std::string& env : {bin + "/data/Demo.OCT", bin + "/data/NoSuchLevel.env"}) {
        const std::string out = ostest::RunCommand(run + " --env " + env + " 2>&1", status);
        // The status is that of the shell command and has to be taken apart: the tool must have
        // ended by itself with 1, and not by a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << env;
        // The heading of the timeline must not appear, which shows that the run stopped before its
        // first frame.
        EXPECT_EQ(out.find("frame    time"), std::string::npos) << out;
    }
}

}  // namespace emovietest


namespace emovietest {

// The level's movie list read through the file layer (the English folder as the fall-back), the
// level start's set-up, and the level-start trigger playing the movie in the frames after it.
class LevelMoviesTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        // The base comes first because it prepares the folder in root_, below which the movie
        // files are written.
        FileLayerTest::SetUp();
        savedGame = g_pGameClock;
        savedReal = g_pRealClock;
        savedManager = g_pEMovieManager;
        g_pGameClock = &clock;
        g_pRealClock = &realClock;
        g_pEMovieManager = &manager;
        SetScriptOperations(&ops);
        std::filesystem::create_directories(root_ + "/Data/EMovies/English");
        Movie movie;
        movie.name = "Intro";
        // The event with flag 1 in "Initialise" runs at load and records a clear flag. "Main"
        // begins with a fade, recorded as ScreenFadeIn, and finishes at 1 s.
        movie.scenes = {OneTrack("Initialise", {Ev("ME_DISABLEAI", 0.0f, {}, 1)}),
                        OneTrack("Main", {Ev("ME_FADESCREENUP", 0.0f, {"1", "0"}), Ev("ME_MOVIEFINISH", 1.0f)})};
        // The same scene hangs on two triggers: the level start plays it without help, and the
        // manual one lets a test begin it at a moment of its choice.
        movie.triggers = {Trigger{"Start", "TTYPE_LEVEL_START", 0, {}}, Trigger{"Go", "TTYPE_MANUAL", 0, {}}};
        movie.bindings = {{"Main", "Start"}, {"Main", "Go"}};
        std::ofstream(root_ + "/Data/EMovies/Intro.txt") << moviewriter::WriteMovieScript(movie);
        movie.name = "Localised";
        // This file exists only in the English folder, so finding it proves the fall-back. The
        // movie is the same except for its name.
        std::ofstream(root_ + "/Data/EMovies/English/Localised.txt") << moviewriter::WriteMovieScript(movie);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the movies go while the recorder and clocks are
        // still installed, and the base's part comes last.
        manager.Purge();
        SetScriptOperations(nullptr);
        g_pGameClock = savedGame;
        g_pRealClock = savedReal;
        g_pEMovieManager = savedManager;
        FileLayerTest::TearDown();
    }
    void Frames(int count) {
        // Frames of 50 ms on both clocks, so 20 of them make the second after which the movie
        // finishes.
        for (int i = 0; i < count; ++i) {
            source.StepMilliseconds(50);
            realSource.StepMilliseconds(50);
            clock.Tick();
            realClock.Tick();
            manager.Update();
        }
    }

    CHandTimeSource source;
    CHandTimeSource realSource;
    CClock clock{&source};
    CClock realClock{&realSource};
    CEMovieManager manager;
    CRecordingScriptOperations ops;
    CClock* savedGame = nullptr;
    CClock* savedReal = nullptr;
    CEMovieManager* savedManager = nullptr;
};

// Reading the movies again (the game's row): each from its file (the language folder's too) or
// its text, in order, under the name it was given, with the tables and the game's start callback
// registered again and its play state new, the "Initialise" scenes not run again; refused while a
// movie plays, which would leave the game in movie mode.
TEST_F(LevelMoviesTest, ReloadingReadsEachMovieAgainFromItsSourceUnlessOnePlays) {
    std::vector<std::string> reports;
    // The sink writes to a local vector and is taken away again at the end of the test, before the
    // vector goes.
    SetDebugMessageSink(&CollectReports, &reports);
    const std::string list = "EMOVIES 2 Intro.txt \"Localised.txt\"";
    const char* cursor = list.c_str();
    LoadLevelMovies(&cursor, list.c_str() + list.size(), 99);
    // The same file a second time under another name, so that a reload which went by the name
    // inside the script would give two movies called "Intro".
    manager.AddMovie("Intro.txt", "SecondIntro");
    Movie typed;
    typed.scenes = {OneTrack("Main", {Ev("ME_MOVIEFINISH", 1.0f)})};
    const std::string text = moviewriter::WriteMovieScript(typed);
    // This movie has no file behind it. To read it again, the manager has to go back to the text
    // it was given.
    manager.AddMovieText(text.c_str(), text.c_str() + text.size(), "Typed");
    ASSERT_EQ(manager.MovieCount(), 4);

    CEMovie* played = manager.FindMovie("Intro");
    played->FindManualTrigger(nullptr)->Fire();
    Frames(2);
    ASSERT_EQ(played->playing, 1);
    // The refusal is a return value of 0. The movie pointer compared next must still be the same,
    // because a reload would have put a new object there.
    EXPECT_EQ(GetGameFuncs()->MovieReloadAll(), 0);
    EXPECT_EQ(manager.GetMovie(0), played) << "nothing was freed";
    EXPECT_NE(std::find_if(reports.begin(), reports.end(),
                           [](const std::string& line) { return line.find("a movie is playing") != std::string::npos; }),
              reports.end());

    ASSERT_EQ(played->started, 1);
    // With everything stopped the reload is allowed. The first movie still counts as started, so
    // the 0 checked afterwards can only come from a new state of play.
    for (int32_t i = 0; i < manager.MovieCount(); ++i) manager.GetMovie(i)->Stop();
    // The callbacks are removed on purpose. If they are there after the reload, the reload itself
    // has registered them.
    manager.SetStartCallbackAll(nullptr);
    ops.calls.clear();
    // The second pass shows that a movie that was reloaded still knows its source. The pointer
    // taken before the first reload is not used any more; every movie is fetched again by its
    // index.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(GetGameFuncs()->MovieReloadAll(), 1);
        ASSERT_EQ(manager.MovieCount(), 4);
        const char* names[] = {"Intro", "Localised", "SecondIntro", "Typed"};
        // The movies from files have "Initialise" and "Main"; the one from text has "Main" alone.
        const int32_t scenes[] = {2, 2, 2, 1};
        for (int32_t i = 0; i < 4; ++i) {
            const CEMovie* movie = manager.GetMovie(i);
            EXPECT_STREQ(movie->name, names[i]);
            EXPECT_EQ(movie->SceneCount(), scenes[i]) << names[i];
            EXPECT_EQ(movie->started, 0) << names[i] << " may play again";
            EXPECT_EQ(movie->onStart, &MovieSetupCallback) << names[i];
        }
        EXPECT_EQ(g_eMovieGlobals.eventCount, kMovieEventCount);
        EXPECT_EQ(FindValueByName(g_eMovieGlobals.jointTable, "JOINT_HEAD"), 21);
        EXPECT_TRUE(ops.calls.empty()) << "no Initialise scene ran again";
    }
    SetDebugMessageSink(nullptr, nullptr);
}

TEST_F(LevelMoviesTest, TheLevelStartPlaysItsMovieOnceAndNotWhenResumed) {
    // One name is bare and one in quotes, and both forms are accepted. The last word belongs to
    // the section that follows, and the cursor must stop in front of it.
    const std::string list = "EMOVIES 2 Intro.txt \"Localised.txt\" ENDC";
    for (const int resumed : {0, 1}) {
        SCOPED_TRACE(resumed ? "resumed from a save" : "a new level");
        ops.calls.clear();
        // Loading moves the cursor, so each pass begins again at the start of the list.
        const char* cursor = list.c_str();
        LoadLevelMovies(&cursor, list.c_str() + list.size(), 99);
        ASSERT_EQ(manager.MovieCount(), 2);
        // Found under its file's name without the extension and in lower case, so the search
        // ignores case.
        EXPECT_NE(manager.FindMovie("localised"), nullptr);
        EXPECT_STREQ(cursor, " ENDC");
        // Each "Initialise" scene ran at load.
        EXPECT_EQ(ops.calls, (std::vector<std::string>{"DetectionMonitorClearFlag", "DetectionMonitorClearFlag"}));
        // A new level arms the intro, but a game that is resumed must not play it again. Both the
        // answer about the intro and the silence of the frames afterwards depend on this argument.
        MovieLevelStartSetup(resumed);
        EXPECT_EQ(LevelHasIntroMovie(), resumed ? 0 : 1);
        ops.calls.clear();
        // 40 frames make 2 s, enough for both movies to reach their finish at 1 s, so a resumed
        // level that stays silent has really been given the time to play.
        Frames(40);
        if (resumed) {
            EXPECT_TRUE(ops.calls.empty());
        } else {
            // Flags 15: the real clock (bit 3), and bit 2 ends the movie through the game.
            // Both movies have a level-start trigger, so both play to their end.
            EXPECT_EQ(ops.calls.front(), "ScreenFadeIn 1000 0 0 0");
            for (const char* end : {"MovieEnd Intro Main", "MovieEnd Localised Main"})
                EXPECT_NE(std::find(ops.calls.begin(), ops.calls.end(), end), ops.calls.end()) << end;
            EXPECT_EQ(manager.FindMovie("Intro")->flags, 15);
            EXPECT_EQ(manager.FindMovie("Intro")->playing, 0);
        }
    }
}

}  // namespace emovietest
