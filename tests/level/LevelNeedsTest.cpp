// The needs list's reader (every kind with its fields; bad lines reported with their numbers and
// the rest still read) and the harness's check that a level's list covers what its tests hand the
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/level/NeedsCheck.h"
#include "tools/owlevel/LeastWorld.h"
#include "tools/owlevel/LevelNeeds.h"
#include "tools/owlevel/ParkedCheck.h"

using levelneeds::Need;
using levelneeds::NeedKind;

TEST(LevelNeedsTest, ReadsEveryKindWithItsFields) {
    const std::string text =
        "# comment\n"
        "\n"
        "unit 187 player   # trailing comment\n"
        "vehicle 12 truck\n"
        "part 5 CLOCK_HOURHAND\n"
        "route 12 13\n"
        "movie Intro start\n"
        "movie EndLevel\n"
        "text 0x969DA598\n"
        "text 17\n"
        "sound Level01Speech.sbk 808 line 2.5\n"
        "sound Level01Speech.sbk 809 line\n"
        "sound Interface.sbk 965\n"
        "anim Shovel_Snow.prs\n"
        "clock 18\n";
    const levelneeds::Needs needs = levelneeds::ReadNeeds(text, "needs.txt");
    ASSERT_TRUE(needs.errors.empty()) << needs.errors.front();
    std::vector<std::string> lines;
    for (const Need& need : needs.entries) lines.push_back(levelneeds::FormatNeed(need));
    const std::vector<std::string> expected = {
        "unit 187 player", "vehicle 12 truck", "part 5 CLOCK_HOURHAND", "route 12 13", "movie Intro start",
        "movie EndLevel", "text 0x969DA598", "text 0x00000011", "sound Level01Speech.sbk 808 line 2.5",
        "sound Level01Speech.sbk 809 line 1.5", "sound Interface.sbk 965", "anim Shovel_Snow.prs", "clock 18"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(needs.entries[0].line, 3);
    // Names are found without regard to case; a sound by its bank, or by its id alone.
    EXPECT_NE(levelneeds::FindNeed(needs, NeedKind::ANIM, 0, "shovel_snow.PRS"), nullptr);
    EXPECT_NE(levelneeds::FindNeed(needs, NeedKind::SOUND, 965, ""), nullptr);
    EXPECT_EQ(levelneeds::FindNeed(needs, NeedKind::SOUND, 965, "Level01Speech.sbk"), nullptr);
    EXPECT_EQ(levelneeds::FindNeed(needs, NeedKind::UNIT, 188), nullptr);
}

TEST(LevelNeedsTest, BadLinesAreReportedWithTheirNumbersAndTheRestRead) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"widget 3", "unknown kind \"widget\""},
        {"unit 187", "unit: missing word"},
        {"unit 187 pilot", "unit: unknown role \"pilot\" (player, soldier, dog or civilian)"},
        {"region -4", "region: malformed id \"-4\""},
        {"region 4x", "region: malformed id \"4x\""},
        {"region 0x10", "region: malformed id \"0x10\""},
        {"waypoint 99999999999", "waypoint: malformed id \"99999999999\""},
        {"text 0x1FFFFFFFF", "text: malformed id \"0x1FFFFFFFF\""},
        {"item 3 4", "item: extra word \"4\""},
        {"movie Intro later", "movie: unknown word \"later\" (only \"start\")"},
        {"sound Bank.sbk x", "sound: malformed id \"x\""},
        {"sound Bank.sbk 3 speech", "sound: unknown word \"speech\" (only \"line\")"},
        {"sound Bank.sbk 3 line -2", "sound: malformed line length \"-2\""},
        {"sound Bank.sbk 3 line nan", "sound: malformed line length \"nan\""},
        {"route 3", "route: missing word"},
        {"region 49", "listed twice: region 49"},
    };
    std::string text = "region 49\n";
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    text += "seat 26\n";
    const levelneeds::Needs needs = levelneeds::ReadNeeds(text, "L.txt");
    ASSERT_EQ(needs.errors.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(needs.errors[i], "L.txt:" + std::to_string(i + 2) + ": " + cases[i].error) << cases[i].line;
    }
    ASSERT_EQ(needs.entries.size(), 2u);
    EXPECT_EQ(needs.entries[1].kind, NeedKind::SEAT);
    EXPECT_EQ(needs.entries[1].line, static_cast<int>(std::size(cases)) + 2);
}

TEST(LevelNeedsTest, TheHarnessCheckNamesWhatAListLacks) {
    // Level01's own list, less region 49, unit 239, a speech line and an animation file.
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/levels/Level01/needs.txt");
    ASSERT_TRUE(in.good());
    std::ostringstream kept;
    for (std::string line; std::getline(in, line);) {
        if (line == "region 49" || line == "unit 239 civilian" || line == "sound Level01Speech.sbk 808 line" ||
            line == "anim Shovel_Snow.prs") {
            continue;
        }
        kept << line << "\n";
    }
    const std::string path = testing::TempDir() + "/Level01_short_needs.txt";
    std::ofstream(path) << kept.str();

    CLevelHarness harness("Level01", CLevelHarness::LevelFolder());
    ASSERT_TRUE(harness.Start());
    harness.World().playerRegions = {49};
    harness.Frame(3);
    // A guard release (line 808) is reached only on the way; the walk above never says it.
    std::vector<std::string> unlisted = UnlistedNeeds(harness, path);
    std::sort(unlisted.begin(), unlisted.end());
    const std::vector<std::string> expected = {"row AnimLoadToSlot: file \"Shovel_Snow.prs\"",
                                               "row PlayerInRegion: region 49",
                                               "row SeatSitDown: unit 239"};
    EXPECT_EQ(unlisted, expected);
    std::remove(path.c_str());
}

TEST(LevelNeedsTest, LayoutLinesAreCheckedAgainstTheListAndTheRestParked) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds(
        "unit 187 player\nunit 5 soldier\nitem 3\nwaypoint 2\nseat 2\nseat 4\nregion 1\nregion 3\nlight 48\ntext 0x10\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "store at 1000 2000\n"
        "unit 187 at 10 0 20 turn 90\n"
        "unit 6 at 0 0 0\n"              // not in the list
        "item 3 at 0 0 0 side 2 x\n"     // a value-less word
        "waypoint 2 at 1 2 3 next 4\n"
        "seat 2 at 0 0 0\n"              // seats are waypoints: 2 is placed already
        "region 3 at 0 100 0 size 20 40 60\n"
        "region 1 at 0 0 0 size 0 1 1\n" // an empty box
        "lamp 48 at 0 0 0\n"
        "text 0x10 Go north.\n",
        "layout.txt", needs);
    const std::vector<std::string> errors = {
        "layout.txt:3: unit 6 is not in the needs list", "layout.txt:4: item 3: \"x\" has no value",
        "layout.txt:6: seat 2 is placed twice", "layout.txt:8: region 1: bad size",
        "layout.txt:9: unknown word \"lamp\""};
    EXPECT_EQ(layout.errors, errors);

    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    // Left out: unit 5, item 3 (its line was refused), seat 4, region 1, light 48.
    const std::vector<std::string> parked = {"unit 5 soldier", "item 3", "light 48", "seat 4", "region 1"};
    EXPECT_EQ(world.parked, parked);
    for (const char* line : {
             "hlo Figure Camp unit187 187 at 10 0 20 turn 0 90 0 player 0 priority 1 stat Agent stattype 1",
             "hlo Figure Camp unit5 5 at 1000 0 2000 turn 0 0 0 player 1 priority 1 stat Guard stattype 1",
             "waypoints 5\n",
             "waypoint \"W2\" at 1 2 3 direction 0 0 0 wait 0 next 4 modes 0 0\n",
             "waypoint \"W4\" at 1600 0 2000",  // seat 4, parked after unit 5, item 3 and light 48
             "region R3 0 at 0 100 0 min -10 -20 -30 max 10 20 30\n",
             "light PLGT 48 Light48"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << "\n" << world.env;
    }
    EXPECT_NE(world.strings.find("string TEXT_00000010 0x00000010\nEnglish: Go north.\n"), std::string::npos)
        << world.strings;
}

// A parked entry the layout names as shown, or one a script row of the level's kept logs acts on,
// fails the check unless the allow-list names it; another level's logs, the rows a log plays after
// its level hands over to the next stage, and ids in other words do not count.
TEST(LevelNeedsTest, ParkedEntriesInPlayAreNamedUnlessAllowed) {
    const levelneeds::Needs needs =
        levelneeds::ReadNeeds("unit 187 player\nunit 5 soldier\nunit 6 soldier\nunit 7 soldier\nobject 40\nregion 9\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "unit 187 at 0 0 0\nshown object 40\nshown unit 8\nshown lamp 1\n", "layout.txt", needs);
    EXPECT_EQ(layout.errors, (std::vector<std::string>{"layout.txt:3: shown unit 8 is not in the needs list",
                                                       "layout.txt:4: shown: expected KIND ID..."}));
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    EXPECT_EQ(world.parkedList, "unit 5 soldier\nunit 6 soldier\nunit 7 soldier\nobject 40 shown\nregion 9\n");

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ostwick_parked_check";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "logs");
    auto write = [&](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
    write(dir / "L.parked.txt", "# parked\n" + world.parkedList);
    write(dir / "logs/L.input", "# stage L.dll\n");
    // Unit 6 is only switched off while L plays: kept out of play, it is no failure.
    write(dir / "logs/L.events", "3 script UnitSayDefault (unit 5, sound 2) -> -\n4 ai unit6 mode 2\n"
                                 "4 script HLODeactivate (object 6) -> -\n"
                                 "5 script HudShowMessage (text 7) -> -\n6 script Region (region 9) -> -\n"
                                 // The recording plays on into the next level, whose unit 6 is its own,
                                 // and a load brings it back to L, whose unit 7 counts again.
                                 "7 stage next BRF\n7 stage next N.dll\n8 script UnitSayDefault (unit 6, sound 2) -> -\n"
                                 "9 stage next FE\n10 stage next L.dll\n11 script UnitSayDefault (unit 7, sound 2) -> -\n");
    write(dir / "logs/M.input", "# stage M.dll\n");
    write(dir / "logs/M.events", "3 script UnitSayDefault (unit 7, sound 2) -> -\n");
    write(dir / "allow.txt", "# reasons\nL object 40 not placed yet\nM unit 5 another level's\n");

    const parkedcheck::Result strict = parkedcheck::CheckParked("L", (dir / "L.parked.txt").string(),
                                                                (dir / "logs").string(), "");
    EXPECT_EQ(strict.parked, 5u);
    EXPECT_EQ(strict.failures, (std::vector<std::string>{"unit 5: acted on in L.events", "unit 7: acted on in L.events",
                                                         "object 40: shown to the player"}));
    const parkedcheck::Result allowed = parkedcheck::CheckParked("L", (dir / "L.parked.txt").string(),
                                                                 (dir / "logs").string(), (dir / "allow.txt").string());
    EXPECT_EQ(allowed.failures,
              (std::vector<std::string>{"unit 5: acted on in L.events", "unit 7: acted on in L.events"}));
    EXPECT_EQ(allowed.allowed, std::vector<std::string>{"object 40 (not placed yet)"});
    EXPECT_TRUE(allowed.errors.empty());
    const parkedcheck::Result unread = parkedcheck::CheckParked("L", (dir / "none.txt").string(), "", "");
    EXPECT_EQ(unread.errors.size(), 1u);
    std::filesystem::remove_all(dir);
}

// A parked entry the level switches off before any other row names it stays out of play while
// nothing switches it on again: the rows that place or route it then are listed apart and fail
// nothing. A switch-on, a spawn point's row, the AI moving it after the switch-off, a row that
// names it first, or another kept log of the level acting on it, bring it into play.
TEST(LevelNeedsTest, AParkedEntryNamedOnlyWhileSwitchedOffIsOutOfPlay) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ostwick_parked_off";
    const std::string off = "0 script HLODeactivate (object 6) -> -\n";
    const std::string route = "3 script UnitSetWaypoint (unit 6, waypoint 9) -> -\n";
    const struct {
        const char* name;
        std::string log;
        std::string otherLog;  // a second kept log of the same level, "" for none
        bool inPlay;
    } cases[] = {
        {"routed while off", off + route + "4 script UnitPlaceAtWaypointAndForget (object 6, waypoint 9) -> 1\n", "",
         false},
        {"off again later", off + route + "5 script HLODeactivate (object 6) -> -\n", "", false},
        {"AI lines before the switch-off", "0 ai unit6 mode 2\n" + off + route, "", false},
        // A load brings the level back with the entry's switch as saved.
        {"through a load", off + "2 stage next FE\n2 stage next L.dll\n" + route, "", false},
        {"another level's rows", off + "2 stage next N.dll\n3 script HLOActivate (object 6) -> -\n", "", false},
        {"switched on", off + route + "4 script HLOActivate (object 6) -> -\n", "", true},
        {"a spawn point's", off + "3 script SpawnPointAddUnit (unit 6, 1) -> -\n", "", true},
        {"moved by the AI", off + route + "4 ai unit6 action Action : FOLLOW_WAYPOINTS at 0 0 0\n", "", true},
        {"his AI turn", off + route + "4 ai turn soldier 6\n", "", true},
        {"named before the switch-off", route + "4 script HLODeactivate (object 6) -> -\n", "", true},
        {"acted on in another log", off + route, route, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "logs");
        auto write = [&](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
        write(dir / "L.parked.txt", "unit 6 soldier\n");
        write(dir / "logs/A.input", "# stage L.dll\n");
        write(dir / "logs/A.events", c.log);
        if (!c.otherLog.empty()) {
            write(dir / "logs/B.input", "# stage L.dll\n");
            write(dir / "logs/B.events", c.otherLog);
        }
        const parkedcheck::Result result =
            parkedcheck::CheckParked("L", (dir / "L.parked.txt").string(), (dir / "logs").string(), "");
        EXPECT_TRUE(result.errors.empty()) << c.name;
        if (c.inPlay) {
            EXPECT_EQ(result.failures.size(), 1u) << c.name;
            EXPECT_TRUE(result.keptOff.empty()) << c.name;
        } else {
            EXPECT_TRUE(result.failures.empty()) << c.name << ": " << (result.failures.empty() ? "" : result.failures[0]);
        }
    }
    // The listed entry names the first log that names it while off.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "logs");
    std::ofstream(dir / "L.parked.txt") << "unit 6 soldier\n";
    std::ofstream(dir / "logs/A.input") << "# stage L.dll\n";
    std::ofstream(dir / "logs/A.events") << off + route;
    const parkedcheck::Result listed =
        parkedcheck::CheckParked("L", (dir / "L.parked.txt").string(), (dir / "logs").string(), "");
    EXPECT_EQ(listed.keptOff,
              std::vector<std::string>{"unit 6 (switched off before the level names it, never on again, in A.events)"});
    std::filesystem::remove_all(dir);
}

// A unit's side follows its role: the player on 0, soldiers and dogs on 1 (the side the levels
// keep hostile to the player's), civilians and prisoners on 2 (the side their starts make
// friendly to both); a layout's "side" wins over the role.
TEST(LevelNeedsTest, UnitsStandOnTheSideOfTheirRoleUnlessTheLayoutSaysOtherwise) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds(
        "unit 1 player\nunit 2 soldier\nunit 3 dog\nunit 4 civilian\nunit 5 soldier\nunit 6 civilian\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "unit 1 at 0 0 0\nunit 2 at 0 0 0\nunit 3 at 0 0 0\nunit 4 at 0 0 0\nunit 5 at 0 0 0 side 2\n"
        "unit 6 at 0 0 0 side 0\n",
        "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty());
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    const struct {
        int id;
        int side;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 0}};
    for (const auto& c : cases) {
        const std::string name = " unit" + std::to_string(c.id) + " " + std::to_string(c.id) + " ";
        const size_t at = world.env.find(name);
        ASSERT_NE(at, std::string::npos) << name << "\n" << world.env;
        const std::string line = world.env.substr(at, world.env.find('\n', at) - at);
        EXPECT_NE(line.find(" player " + std::to_string(c.side) + " priority"), std::string::npos) << line;
    }
}

// A vehicle stands on the side its layout line names (a soldiers' truck that their guards step
// away from); without one the world gives it none and it keeps the game's own default.
TEST(LevelNeedsTest, AVehicleTakesTheSideItsLayoutNames) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\nvehicle 7 lorry\nvehicle 8 lorry\n", "n");
    const leastworld::Layout layout =
        leastworld::ReadLayout("vehicle 7 at 0 0 0 side 1\nvehicle 8 at 100 0 0\n", "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty());
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    const auto line = [&](const std::string& name) {
        const size_t at = world.env.find(name);
        return at == std::string::npos ? std::string() : world.env.substr(at, world.env.find('\n', at) - at);
    };
    EXPECT_NE(line(" vehicle7 7 ").find(" player 1 "), std::string::npos) << world.env;
    const std::string unsided = line(" vehicle8 8 ");
    ASSERT_FALSE(unsided.empty()) << world.env;
    EXPECT_EQ(unsided.find(" player "), std::string::npos) << unsided;
}

// A world whose floor is raised (a train above its track) parks its left-out entries on that
// floor, not below it; a store line with a stray word is refused.
TEST(LevelNeedsTest, ParkedEntriesStandOnTheStoresFloor) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 85 player\nunit 5 soldier\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout("store at 1000 2000 floor 110\n", "layout.txt", needs);
    EXPECT_TRUE(layout.errors.empty());
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    EXPECT_NE(world.env.find("hlo Figure Camp unit5 5 at 1200 110 2000"), std::string::npos) << world.env;

    const leastworld::Layout bad = leastworld::ReadLayout("store at 1000 2000 height 110\n", "layout.txt", needs);
    EXPECT_EQ(bad.errors, std::vector<std::string>{"layout.txt:1: store: expected at X Z [floor Y]"});
}

TEST(LevelNeedsTest, TheLevelsSoundsGoInItsCacheAndItsOwnBanks) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds(
        "sound LSpeech.sbk 808 line 2.5\nsound LMusic.sbk 23\nsound LMusic.sbk 7\nsound Interface.sbk 965\n"
        "file L.sbk\nfile OW_L.env\n",
        "n");
    // The demo's Interface.sbk holds event 1 and its own 965: the level's copy keeps 1, makes 965.
    const std::map<std::string, std::vector<std::string>> baseBanks = {
        {"interface.sbk", {"  event id=1 sample=Beep", "  event id=965 sample=Scrape"}}};
    const leastworld::World world =
        leastworld::MakeWorld("L", needs, leastworld::Layout{}, {"  sample name=Click recipe=click"}, baseBanks);
    for (const char* part : {
             "cache file=L.sch\n  sample name=Click recipe=click\n",
             // A speech line lasts its length, so that it ends when the list says.
             "  sample name=L_Speech_808 recipe=tone freq=188 length=2.5 ",
             "  sample name=L_Music_23 recipe=tune ",
             "  sample name=L_Music_7 recipe=click ",
             "sbk file=LSpeech.sbk\n  event id=808 sample=L_Speech_808\nend\n",
             "sbk file=LMusic.sbk\n  event id=23 sample=L_Music_23\n  event id=7 sample=L_Music_7\nend\n",
             "sbk file=L.sbk\nend\n",
             // A bank levels share: in the level's catalogue with the events its list names.
             "  sample name=L_Interface_965 recipe=click ",
             "sbk file=Interface.sbk\n  event id=965 sample=L_Interface_965\n  event id=1 sample=Beep\nend\n"}) {
        EXPECT_NE(world.sound.find(part), std::string::npos) << part << "\n" << world.sound;
    }
}

TEST(LevelNeedsTest, VehiclesAreTheDemoKitsOfTheirKind) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("vehicle 0 motorbike\nvehicle 59 halftrack\nvehicle 9 hovercraft\n", "n");
    const leastworld::World world = leastworld::MakeWorld("L", needs, leastworld::Layout{});
    for (const char* line : {"hlo DemoBike Camp vehicle0 0 ", "stat DemoBike stattype 2 ",
                             "hlo DemoHalfTrack Camp vehicle59 59 ", "stat DemoHalfTrack stattype 2 ",
                             // A kind the kit lacks is a lorry.
                             "hlo DemoTruck Camp vehicle9 9 ", "stat DemoTruck stattype 2 "}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << "\n" << world.env;
    }
}

// A crew line seats a unit in a vehicle at the level's start (the vehicle's items, by the unit's
// object name, id and seat) and "physics 1" gives the vehicle its rigid body; bad crew lines are
// refused with their reasons and the vehicle keeps the good ones.
TEST(LevelNeedsTest, CrewLinesSeatUnitsAndPhysicsGivesTheVehicleItsBody) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds(
        "unit 44 player\nunit 5 soldier\nunit 6 soldier\nvehicle 0 motorbike\nvehicle 4 truck\nunit 7 soldier\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "vehicle 0 at 150 0 -800 physics 1\n"  // stands: no waypoint named

        "vehicle 4 at 0 0 0\n"
        "vehicle 0 at 0 0 0 physics 2\n"  // not 0 or 1
        "crew 4 5 0\n"
        "crew 4 6 3\n"
        "crew 4 44 3\n"  // seat 3 is taken
        "crew 0 5 0\n"   // unit 5 sits in the truck
        "crew 0 9 0\n"   // no unit 9
        "crew 8 44 0\n"  // no vehicle 8
        "crew 0 44 8\n"  // seats run 0..7
        "crew 4 7 1\n"   // made after the truck: the truck would not find him
        "crew 0 44\n",
        "layout.txt", needs);
    const std::vector<std::string> errors = {
        "layout.txt:3: vehicle 0: bad physics",
        "layout.txt:6: crew: seat 3 of vehicle 4 is taken",
        "layout.txt:7: crew: unit 5 is seated twice",
        "layout.txt:8: crew: unit 9 is not in the needs list",
        "layout.txt:9: crew: vehicle 8 is not in the needs list",
        "layout.txt:10: crew: expected VEHICLE UNIT SEAT (seat 0 to 7)",
        "layout.txt:11: crew: unit 7 must come before vehicle 4 in the needs list",
        "layout.txt:12: crew: expected VEHICLE UNIT SEAT (seat 0 to 7)"};
    EXPECT_EQ(layout.errors, errors);
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"hlo DemoBike Camp vehicle0 0 at 150 0 -800 turn 0 0 0 stat DemoBike stattype 2 "
                             "startwaypoint -1 flags 2097152 vehicle 0 0 0 0 0 0 1 active 1\n",
                             "hlo DemoTruck Camp vehicle4 4 at 0 0 0 turn 0 0 0 stat DemoTruck stattype 2 vehicle 0 0 0 0 0 0 1 "
                             "items 2 unit5 5 0 unit6 6 3 active 1\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << "\n" << world.env;
    }
}

// A unit's "path" word is its creation record's route kind (kind 3: a patrol that keeps its
// look-ahead queue), carried on option bit 0x100; kinds past 3 and the word on other kinds are refused.
TEST(LevelNeedsTest, AUnitsPathWordIsItsRouteKind) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\nunit 2 soldier\nitem 3\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "unit 2 at 0 0 0 waypoint 4 path 3\nunit 1 at 0 0 0 path 4\nitem 3 at 0 0 0 path 3\n", "layout.txt", needs);
    const std::vector<std::string> errors = {"layout.txt:2: unit 1: bad path",
                                             "layout.txt:3: item 3: unknown word \"path\""};
    EXPECT_EQ(layout.errors, errors);
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    EXPECT_NE(world.env.find("unit2 2 at 0 0 0 turn 0 0 0 player 1 priority 1"), std::string::npos) << world.env;
    EXPECT_NE(world.env.find(" option 256 path 3 active 1\n"), std::string::npos) << world.env;
    EXPECT_EQ(world.env.find("path 4"), std::string::npos);
}

// A building marked "climb" is a climb box of the world (instance flag 0x40000000); a misplaced
// word is refused with the line's form.
TEST(LevelNeedsTest, ABuildingMarkedClimbIsAClimbBox) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "building Box CrateTall at 100 0 200 climb\nbuilding Wall LowWall at 0 0 0 turn 90 climb\n"
        "building Hut Hut at 500 0 0\n", "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty());
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"instance Box CrateTall at 100 0 200 turn 0 0 0 parent Camp flags 0x40000000\n",
                             "instance Wall LowWall at 0 0 0 turn 0 90 0 parent Camp flags 0x40000000\n",
                             "instance Hut Hut at 500 0 0 turn 0 0 0 parent Camp\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << world.env;
    }
    for (const char* bad : {"building Box CrateTall at 1 2 3 climb turn 90\n", "building Box climb\n"}) {
        const leastworld::Layout refused = leastworld::ReadLayout(bad, "layout.txt", needs);
        ASSERT_EQ(refused.errors.size(), 1u) << bad;
        EXPECT_NE(refused.errors[0].find("[climb]"), std::string::npos) << refused.errors[0];
    }
}

// A building's tilt turns it about the east-west axis (a ramp), written before its turn as the
// world's turns are; a tilt before the turn or without its angle is refused.
TEST(LevelNeedsTest, ABuildingsTiltTurnsItAboutTheEastWestAxis) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "building Ramp LapRamp at 0 -24 8400 tilt 330\nbuilding Kerb LapRamp at 5 0 0 turn 90 tilt 10 climb\n",
        "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty());
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"instance Ramp LapRamp at 0 -24 8400 turn 330 0 0 parent Camp\n",
                             "instance Kerb LapRamp at 5 0 0 turn 10 90 0 parent Camp flags 0x40000000\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << world.env;
    }
    for (const char* bad : {"building Ramp LapRamp at 0 0 0 tilt 30 turn 90\n", "building Ramp LapRamp at 0 0 0 tilt\n",
                            "building Ramp LapRamp at 0 0 0 tilt x\n"}) {
        const leastworld::Layout refused = leastworld::ReadLayout(bad, "layout.txt", needs);
        ASSERT_EQ(refused.errors.size(), 1u) << bad;
        EXPECT_NE(refused.errors[0].find("[tilt X]"), std::string::npos) << refused.errors[0];
    }
}

// The lamps a layout places light what they reach: the ground lists the sun and the nearest lamps,
// a building the lamps within range, nearest first; a parked lamp lights nothing and shows no
// glow; no instance lists more than eight lights. A "sky" line gives the sky its colours at every
// hour; a malformed one is refused.
TEST(LevelNeedsTest, PlacedLampsLightWhatTheyReachAndTheSkyLineColoursTheSky) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\nlight 3\nlight 5\nlight 9\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "building Near Hut at 100 0 0\nbuilding Far Hut at 5000 0 0\nlight 5 at 1900 300 0 range 500\n"
        "light 3 at 0 300 0\nsky ambient 0.1 0.1 0.2 diffuse 0 0 0.1 fog 0.05 0.05 0.1\n",
        "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty()) << layout.errors[0];
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"instance Camp Field at 0 -100 0 type 5 shrubs 0 lights 3 0 3 5\n",
                             "instance Near Hut at 100 0 0 turn 0 0 0 parent Camp lights 2 0 3\n",
                             "instance Far Hut at 5000 0 0 turn 0 0 0 parent Camp\n",
                             " range 800 flags 0x10 glow 12 sprite IMAGE_GLOW attenuation 1 1 0\n",
                             "skycolour 1 3 0.1 0.1 0.2 1\n", "skycolour 2 0 0 0 0.1 1\n",
                             "skycolour 3 2 0.05 0.05 0.1 1\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << world.env;
    }
    const size_t parked = world.env.find("light PLGT 9 ");
    ASSERT_NE(parked, std::string::npos);
    EXPECT_EQ(world.env.substr(parked, world.env.find('\n', parked) - parked).find("glow"), std::string::npos);

    std::string manyNeeds = "unit 1 player\n", manyLamps;
    for (int lamp = 10; lamp < 19; ++lamp) {
        manyNeeds += "light " + std::to_string(lamp) + "\n";
        manyLamps += "light " + std::to_string(lamp) + " at " + std::to_string((lamp - 10) * 100) + " 0 0\n";
    }
    const levelneeds::Needs many = levelneeds::ReadNeeds(manyNeeds, "n");
    const leastworld::World crowded = leastworld::MakeWorld("L", many, leastworld::ReadLayout(manyLamps, "l", many));
    EXPECT_NE(crowded.env.find("shrubs 0 lights 8 0 10 11 12 13 14 15 16\n"), std::string::npos) << crowded.env;
    // Without a placed lamp nothing lists lights and the sky keeps its grey.
    const leastworld::World plain = leastworld::MakeWorld("L", needs, leastworld::Layout{});
    EXPECT_EQ(plain.env.find(" lights "), std::string::npos);
    EXPECT_EQ(plain.env.find("skycolour"), std::string::npos);

    for (const char* bad : {"sky ambient 0.1 0.1 0.2 diffuse 0 0 0.1\n",
                            "sky ambient 0.1 0.1 2 diffuse 0 0 0.1 fog 0 0 0\n",
                            "sky diffuse 0 0 0.1 ambient 0.1 0.1 0.2 fog 0 0 0\n"}) {
        const leastworld::Layout refused = leastworld::ReadLayout(bad, "layout.txt", needs);
        ASSERT_EQ(refused.errors.size(), 1u) << bad;
        EXPECT_NE(refused.errors[0].find("sky: expected"), std::string::npos) << refused.errors[0];
        EXPECT_FALSE(refused.skyGiven);
    }
}

// A game object's line may give it a kit model of its own (the rest keep the crate); only a game
// object takes the word.
TEST(LevelNeedsTest, AnObjectLineMayNameItsModel) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\nobject 406\nobject 404\nobject 9\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "object 406 at 0 0 900 stat Fence model FenceSection\n"
        "object 404 at 0 0 975 stat Fence model FenceSectionCut active 0\nobject 9 at 5 0 5\n"
        "unit 1 at 0 0 0 model Crate\n",
        "layout.txt", needs);
    EXPECT_EQ(layout.errors, std::vector<std::string>{"layout.txt:4: unit 1: unknown word \"model\""});
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"hlo FenceSection Camp object406 406 at 0 0 900 turn 0 0 0 stat Fence stattype 4 active 1\n",
                             "hlo FenceSectionCut Camp object404 404 at 0 0 975 turn 0 0 0 stat Fence stattype 4 active 0\n",
                             "hlo Crate Camp object9 9 at 5 0 5 turn 0 0 0 stat Crate stattype 4 active 1\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << world.env;
    }
}

// A row of another table than the kind's: an item that is a weapon, an object that is a building.
// The game looks a row up in the table its stat type names, so the two words travel together;
// a type no table has is refused.
TEST(LevelNeedsTest, AnObjectLineMayNameTheTableOfItsRow) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\nitem 183\nitem 221\nobject 236\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "item 183 at 0 0 -650 stat Pistol stattype 5\nitem 221 at 5 0 5 stat C4Detonator\n"
        "object 236 at 450 0 250 stat Hut stattype 3 model Hut\n",
        "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty()) << layout.errors[0];
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"hlo Item Camp item183 183 at 0 0 -650 turn 0 0 0 stat Pistol stattype 5 active 1\n",
                             "hlo Item Camp item221 221 at 5 0 5 turn 0 0 0 stat C4Detonator stattype 30 active 1\n",
                             "hlo Hut Camp object236 236 at 450 0 250 turn 0 0 0 stat Hut stattype 3 active 1\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << world.env;
    }
    for (const char* bad : {"item 183 at 0 0 0 stat Pistol stattype 0\n", "item 183 at 0 0 0 stat Pistol stattype 33\n",
                            "item 183 at 0 0 0 stat Pistol stattype weapon\n"}) {
        const leastworld::Layout refused = leastworld::ReadLayout(bad, "layout.txt", needs);
        EXPECT_EQ(refused.errors, std::vector<std::string>{"layout.txt:1: item 183: bad stattype"}) << bad;
    }
}

// "obstacle 1" marks an object's instance not solid for spheres (0x40), the mark the riders'
// obstacle test looks for (the train level's passing landscape); only objects take the word.
TEST(LevelNeedsTest, AnObstacleObjectsInstanceIsMarkedForTheRidersTest) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("unit 1 player\nobject 107\nobject 108\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "object 107 at 0 0 0 model LandLong obstacle 1 active 0\nobject 108 at 0 0 0 obstacle 0\n", "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty()) << layout.errors[0];
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    for (const char* line : {"hlo LandLong Camp object107 107 at 0 0 0 turn 0 0 0 stat Crate stattype 4 flags 64 active 0\n",
                             "hlo Crate Camp object108 108 at 0 0 0 turn 0 0 0 stat Crate stattype 4 active 1\n"}) {
        EXPECT_NE(world.env.find(line), std::string::npos) << line << world.env;
    }
    const struct {
        const char* line;
        const char* error;
    } refused[] = {{"object 107 at 0 0 0 obstacle 2\n", "layout.txt:1: object 107: bad obstacle"},
                   {"unit 1 at 0 0 0 obstacle 1\n", "layout.txt:1: unit 1: unknown word \"obstacle\""}};
    for (const auto& r : refused) {
        EXPECT_EQ(leastworld::ReadLayout(r.line, "layout.txt", needs).errors, std::vector<std::string>{r.error}) << r.line;
    }
}

TEST(LevelNeedsTest, TheMapSheetIsAPlanOfTheLayoutAndTheSetFilesAreMadeOnce) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds(
        "unit 1 player\nunit 2 soldier\nregion 3\nfile maps_7.img\nanim Sat_Down.prs\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "building Hut Hut at 0 0 0\nunit 1 at -1000 0 -1000\nunit 2 at 1000 0 1000\n"
        "region 3 at 1000 0 -1000 size 400 100 400\n",
        "layout.txt", needs);
    ASSERT_TRUE(layout.errors.empty());
    // The module binds Sat_Down (listed already, in another case) and Upright_Push.
    const leastworld::World world =
        leastworld::MakeWorld("L", needs, layout, {}, {}, {"sat_down.prs", "Upright_Push.prs", "Sit_Sleeping.prs"});
    EXPECT_EQ(world.anims.find("alias sat_down "), std::string::npos) << world.anims;
    for (const char* line : {"alias Sat_Down SitDown\n", "alias Upright_Push Idle\n", "alias Sit_Sleeping Sleep\n"}) {
        EXPECT_NE(world.anims.find(line), std::string::npos) << line << world.anims;
    }

    // The list names its sheet in any case; the sheet is one sprite, the whole page.
    EXPECT_EQ(world.mapSheet, "maps_7.img");
    EXPECT_EQ(world.mapPage, "maps_7_plan");
    EXPECT_NE(world.mapList.find("version 2\npage maps_7_plan\nsprite 0 0 0 256 256 0 0 PLAN\n"), std::string::npos)
        << world.mapList;
    const int size = leastworld::kMapPageSize;
    ASSERT_EQ(world.mapPixels.size(), static_cast<size_t>(size * size * 4));
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &world.mapPixels[(static_cast<size_t>(y) * size + x) * 4];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    };
    // North is up, east right: the player's start (south-west) lower left, the building in the
    // middle, the region's outline lower right; every pixel opaque.
    int playerX = -1, playerY = -1, regionX = -1, regionY = -1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            EXPECT_EQ(world.mapPixels[(static_cast<size_t>(y) * size + x) * 4 + 3], 255);
            if (pixel(x, y) == 0xF0D020 && playerX < 0) playerX = x, playerY = y;
            if (pixel(x, y) == 0x3C64C8 && regionX < 0) regionX = x, regionY = y;
        }
    }
    EXPECT_LT(playerX, size / 4);
    EXPECT_GT(playerY, size * 3 / 4);
    EXPECT_GT(regionX, size / 2);
    EXPECT_GT(regionY, size / 2);
    EXPECT_EQ(pixel(size / 2, size / 2), 0x7A4A32u);
    EXPECT_EQ(pixel(size / 4, size / 4), 0x5A8A46u);  // ground where nothing stands

    // The pool sizes hold the level's objects: never below the demo level's.
    EXPECT_NE(world.pools.find("\nEnvInstances 400\nAnimInstances 18\n"), std::string::npos) << world.pools;

    // The objects the list names parts of wear a model with those parts as nodes; a clock keeps
    // the clock's.
    const levelneeds::Needs parts = levelneeds::ReadNeeds(
        "object 61\nobject 62\nobject 63\nclock 5\npart 61 PROP\npart 62 PROP\npart 62 WING_L\n"
        "part 5 CLOCK_HOURHAND\n", "n");
    const leastworld::World withParts = leastworld::MakeWorld("L", parts, leastworld::Layout{});
    EXPECT_EQ(withParts.partsModel, "LParts");
    for (const char* line : {"hlo LParts Camp object61 61 ", "hlo LParts Camp object62 62 ", "hlo Crate Camp object63 63 ",
                             "hlo Clock Camp clock5 5 "}) {
        EXPECT_NE(withParts.env.find(line), std::string::npos) << line << withParts.env;
    }
    for (const char* node : {"node LParts \"LParts\"\n", "node \"PROP\"\ntype 4\ngeometry 3\nindex 1\nparent \"LParts\"",
                             "node \"WING_L\"\ntype 4\ngeometry 3\nindex 2\n"}) {
        EXPECT_NE(withParts.partsModelText.find(node), std::string::npos) << node << withParts.partsModelText;
    }
    EXPECT_EQ(withParts.partsModelText.find("CLOCK_HOURHAND"), std::string::npos);

    // Cameras are owcam's description, every place up to the highest named (the others parked),
    // and stay out of the environment's.
    const levelneeds::Needs camerasNeeded = levelneeds::ReadNeeds("camera 1\n", "n");
    const leastworld::World withCameras = leastworld::MakeWorld(
        "L", camerasNeeded,
        leastworld::ReadLayout("store at 50 60\ncamera 1 at 100 0 200 turn 90\n", "l", camerasNeeded));
    EXPECT_NE(withCameras.cameras.find("camera CAMFREE C0\nzone Camp\nposition 50 400 -540\nangles 30 0 0\n"
                                       "camera CAMFREE C1\nzone Camp\nposition 100 400 -400\nangles 30 90 0\n"),
              std::string::npos)
        << withCameras.cameras;
    EXPECT_EQ(withCameras.env.find("CAMFREE"), std::string::npos) << withCameras.env;

    // A list that names no sheet gets none.
    EXPECT_TRUE(leastworld::MakeWorld("L", levelneeds::ReadNeeds("unit 1 player\n", "n"), leastworld::Layout{})
                    .mapSheet.empty());
}

TEST(LevelNeedsTest, RouteLinksGoToTheNavigationOverlayAtTheirMarkersPlaces) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("route 44 34\nroute 34 33\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "store at 900 800\nmarker 34 at 10 0 20\nmarker 44 at -5 1 7\nmarker 12 at 0 0 0\nmarker 34 at 0 0 0\n"
        "marker 33 at 1 2\n",
        "layout.txt", needs);
    const std::vector<std::string> errors = {"layout.txt:4: marker 12 is in no route of the needs list",
                                             "layout.txt:5: marker 34 is placed twice",
                                             "layout.txt:6: marker: expected ID at X Y Z"};
    EXPECT_EQ(layout.errors, errors);
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    // Marker 33 has no place: it stands in the store area.
    EXPECT_NE(world.routes.find("\nlink 44 34 -5 1 7 10 0 20\nlink 34 33 10 0 20 900 0 800\n"), std::string::npos)
        << world.routes;
}

// The level start blacks the screen out for a cut-scene it plays (a level-start briefing): that
// one fades the screen up first; the others leave the screen as it is.
TEST(LevelNeedsTest, ALevelStartCutSceneFadesTheScreenUp) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("movie Intro start\nmovie Later\n", "n");
    const leastworld::World world = leastworld::MakeWorld("L", needs, leastworld::Layout{});
    ASSERT_EQ(world.movies.count("Intro"), 1u);
    ASSERT_EQ(world.movies.count("Later"), 1u);
    const char* fade = "scene Main\ntrack Screen\nevent ME_FADESCREENUP 0 0.5 0 0.5 0\n";
    EXPECT_NE(world.movies.at("Intro").find(fade), std::string::npos) << world.movies.at("Intro");
    EXPECT_EQ(world.movies.at("Later").find("ME_FADESCREENUP"), std::string::npos) << world.movies.at("Later");
}

// A cut-scene may move units: each "place UNIT WAYPOINT" of its layout line puts the unit at the
// waypoint as the scene starts; a placement of a unit or waypoint the list lacks, or a half-written
// one, is reported and the line refused.
TEST(LevelNeedsTest, ACutSceneLinePlacesUnitsAtWaypoints) {
    const levelneeds::Needs needs =
        levelneeds::ReadNeeds("unit 160 player\nunit 444 soldier\nwaypoint 301\nwaypoint 7\nmovie Escape\nmovie Other\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout(
        "movie Escape at 0 0 10 place 160 301 place 444 7\n"
        "movie Other at 0 0 0 place 161 301\n"
        "movie Other at 0 0 0 place 160 9\n"
        "movie Other at 0 0 0 place 160\n",
        "layout.txt", needs);
    const std::vector<std::string> errors = {"layout.txt:2: movie Other: unit 161 is not in the needs list",
                                             "layout.txt:3: movie Other: waypoint 9 is not in the needs list",
                                             "layout.txt:4: movie: expected NAME at X Y Z [place UNIT WAYPOINT]..."};
    EXPECT_EQ(layout.errors, errors);
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    const std::string& escape = world.movies.at("Escape");
    EXPECT_NE(escape.find("event ME_ENABLELETTERBOX 0 0 0\nevent ME_SETPOSITIONROTATION 0 0 0 unit160 W301\n"
                          "event ME_SETPOSITIONROTATION 0 0 0 unit444 W7\nevent ME_ACTIVATESCENE"),
              std::string::npos)
        << escape;
    EXPECT_EQ(world.movies.at("Other").find("ME_SETPOSITION"), std::string::npos) << world.movies.at("Other");
}

// Environment sounds are numbered by their place in the section: a layout that places any gets
// every number up to the highest the list names, each with a sample of its own in the level's
// cache, all off until the level turns them on; a layout that places none gets no section.
TEST(LevelNeedsTest, PlacedEnvironmentSoundsFillTheSectionUpToTheHighestNamed) {
    const levelneeds::Needs needs = levelneeds::ReadNeeds("envsound 1\nenvsound 3\n", "n");
    const leastworld::Layout layout = leastworld::ReadLayout("envsound 3 at 10 0 20\nenvsound 5 at 0 0 0\n",
                                                             "layout.txt", needs);
    EXPECT_EQ(layout.errors, std::vector<std::string>{"layout.txt:2: envsound 5 is not in the needs list"});
    const leastworld::World world = leastworld::MakeWorld("L", needs, layout);
    std::vector<std::string> sounds;
    std::istringstream env(world.env);
    for (std::string line; std::getline(env, line);) {
        if (line.rfind("sound ", 0) == 0) sounds.push_back(line);
    }
    ASSERT_EQ(sounds.size(), 4u) << world.env;
    EXPECT_EQ(sounds[3], "sound \"Sounds\\L_env_3.wav\" second none at 10 0 20 positional 1 value 0 "
                         "distances 300 2500 0.6 delays 0 0 enabled 0");
    for (int id = 0; id <= 3; ++id) {
        EXPECT_NE(world.sound.find("sample name=Sounds\\L_env_" + std::to_string(id) + ".wav idform=env "),
                  std::string::npos)
            << world.sound;
    }

    const leastworld::World none = leastworld::MakeWorld("L", needs, leastworld::ReadLayout("", "layout.txt", needs));
    EXPECT_EQ(none.env.find("\nsound "), std::string::npos);
    EXPECT_EQ(none.sound.find("_env_"), std::string::npos);
}
