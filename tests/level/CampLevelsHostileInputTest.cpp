// Hostile input for the camp levels (Level05, Level07, Level08): random saved blocks and every
// event code with random words, never a crash, every block accepted (nothing in them indexes a
// table), and the module keeps answering frames afterwards; and ending cut-scenes missing from the
// level's data.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"

namespace camplevelshostile {

struct Module {
    const char* name;
    int32_t blockSize;
    std::vector<std::string> movies;
};

const Module kModules[] = {
    {"Level05", 144, {"Level05_Briefing", "Train_Crash", "Level05_Goons_in_field", "Burn_Codebook"}},
    {"Level07", 180, {"Level07_TunnelCollapse", "Level07_End_New"}},
    {"Level08", 240, {"ENDLEVEL_TRUCK"}},
};

TEST(CampLevelsHostileInputTest, RandomBlocksAndEventsNeverCrash) {
    std::mt19937 random(78);
    for (const Module& module : kModules) {
        SCOPED_TRACE(module.name);
        for (int round = 0; round < 30; ++round) {
            CLevelHarness level(module.name, CLevelHarness::LevelFolder());
            for (const std::string& movie : module.movies) level.World().movies.insert(movie);
            ASSERT_TRUE(level.Start());
            level.Frame();
            std::vector<char> bytes(kLevelSaveBlockSize);
            for (char& b : bytes) b = static_cast<char>(random());
            const char* end = level.LoadBlock(bytes.data());
            ASSERT_EQ(end, bytes.data() + module.blockSize);
            level.EventNull(EvLevelRestored::code);
            for (int code = 0; code < kLevelEventCount; ++code) {
                if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                    code == EvPapersShown::code) {
                    level.EventNull(code);
                } else if (code == EvMovieEnded::code) {
                    level.MovieEnded(module.movies[static_cast<size_t>(random()) % module.movies.size()].c_str());
                } else {
                    level.Event(code, {static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                                       static_cast<int>(random() % 3), static_cast<int>(random() % 3)});
                }
                if (code % 10 == 0) level.Frame();
            }
            level.RunFor(3000);
            // Saving what the random input left gives the block back at its size.
            EXPECT_EQ(level.SaveBytes().size(), static_cast<size_t>(module.blockSize));
        }
    }
}

}  // namespace camplevelshostile

namespace camplevelshostile {

// An ending cut-scene the game refuses (missing from the level's data) would leave the level
// waiting for its end for ever: what follows it runs at once, and the mission succeeds once.
TEST(CampLevelsHostileInputTest, ARefusedEndingCutSceneStillEndsTheMission) {
    struct Case {
        const char* module;
        std::function<void(CLevelHarness&)> reachTheEnd;
    };
    const Case cases[] = {
        {"Level05",
         [](CLevelHarness& l) {
             l.World().unitInRegion.insert({60, 10});
             l.Event(EvContextActionQuery::code, {60});
             l.Event(EvContextActionUsed::code, {60, 19});
         }},
        {"Level07",
         [](CLevelHarness& l) {
             l.World().movementMode[151] = 0;
             l.World().playerRegions = {18};
             l.World().holding.insert({151, 165});
             l.Event(EvContextActionQuery::code, {151});
             l.Event(EvContextActionUsed::code, {151, 19});
         }},
        {"Level08",
         [](CLevelHarness& l) {
             l.World().inVehicle.insert(184);
             l.World().playerRegions = {1};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        CLevelHarness level(c.module, CLevelHarness::LevelFolder());
        ASSERT_TRUE(level.Start());
        level.Frame();
        c.reachTheEnd(level);
        level.Frame(5);
        EXPECT_EQ(level.Count("TriggerEMovie*"), 1) << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd(2, 0)"), 1) << level.Dump();
        EXPECT_EQ(level.Count("MissionEnd*"), 1);
    }
}

}  // namespace camplevelshostile
