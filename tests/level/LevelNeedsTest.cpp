// The needs list's reader (every kind with its fields; bad lines reported with their numbers and
// the rest still read) and the harness's check that a level's list covers what its tests hand the
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/level/NeedsCheck.h"
#include "tools/owlevel/LeastWorld.h"
#include "tools/owlevel/LevelNeeds.h"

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
             "hlo Figure Camp unit187 187 at 10 0 20 turn 0 90 0 player 0 priority 1 stat Player stattype 1",
             "hlo Figure Camp unit5 5 at 1000 0 2000 turn 0 0 0 player 2 priority 1 stat Guard stattype 1",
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
