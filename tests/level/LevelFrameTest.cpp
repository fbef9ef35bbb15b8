// The level frame (levels/frame) as every module has it, on the frame's test module and on
// Level01: the set-up hand-shake and its row order, the animations-kept rule, the first-frame
// rule, block save and load, the event switch's answers, the status rule and the timer table,
// a fresh module per start, and hostile blocks and events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Core/CrtRandom.h"
#include "tests/level/LevelHarness.h"

namespace {

// The frame test module's block, as its source gives it.
struct FrameTestBlock {
    int32_t timerRunning[2];
    float timerRemaining[2];
    uint32_t timerClock;
    int32_t status;
    int32_t cutScene;
    int32_t pick;
    int32_t firstFrameRuns;
    int32_t speakerLine;
    int32_t speakerUnit;
    int32_t padding;
};
static_assert(sizeof(FrameTestBlock) == 48);

struct ModuleCase {
    const char* name;
    bool testModule;
    int32_t blockSize;
    const char* firstFrameMarker;  // a row call only FirstFrameInit makes
};
const ModuleCase kModules[] = {
    {"FrameTest", true, 48, "HudShowHint(text 241)"},
    {"Level01", false, 124, "SetDisguiseThreshold(3)"},
};

std::string FolderOf(const ModuleCase& module) {
    return module.testModule ? CLevelHarness::TestModuleFolder() : CLevelHarness::LevelFolder();
}

// Runs the start with the process's standard output sent to a file, and answers what was written.
std::string StartCapturingOutput(CLevelHarness& level, bool& started) {
    std::fflush(stdout);
    char path[] = "/tmp/levelsetupXXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(1);
    dup2(file, 1);
    started = level.Start();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    char buffer[512];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(file);
    unlink(path);
    return text;
}

TEST(LevelFrameTest, SetupStoresTheTableBeforeAnyRowAndWritesItsLine) {
    for (const ModuleCase& module : kModules) {
        SCOPED_TRACE(module.name);
        CLevelHarness level(module.name, FolderOf(module));
        bool started = false;
        const std::string out = StartCapturingOutput(level, started);
        ASSERT_TRUE(started);
        void* pointerGlobal = nullptr;
        void* handed = nullptr;
        ASSERT_EQ(out.rfind("\n\n\n\nlevelsetup  ... &Game=", 0), 0u) << out;
        ASSERT_EQ(std::sscanf(out.c_str(), "\n\n\n\nlevelsetup  ... &Game=%p  game=%p\n", &pointerGlobal, &handed), 2);
        EXPECT_EQ(handed, &level.Game().Table());
        // The module's table pointer holds the table it was handed.
        EXPECT_EQ(*static_cast<GameFuncs**>(pointerGlobal), &level.Game().Table());
        // The first row it called is the side query of step 2, before any row of LevelInit.
        const std::vector<std::string> lines = level.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "GetPlayerSide() -> 0");
    }
}

TEST(LevelFrameTest, SetupRowsInTheCommonOrder) {
    CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
    ASSERT_TRUE(level.Start());
    const std::vector<std::string> expected = {
        "GetPlayerSide() -> 0",
        "SoundLoadMusicBank(file \"LevelFTMusic.sbk\") -> ptr",
        "SoundLoadBank(file \"LevelFT.sbk\") -> ptr",
        "SoundLoadBank(file \"LevelFTSpeech.sbk\") -> ptr",
        "AnimLoadStandardSet()",
        "LevelAnimsKept() -> 0",
        "AnimLoadToSlot(slot \"SURRENDER\", file \"Surrender.prs\") -> 0",
        "AnimLoadToSlot(slot \"SHOVEL_SNOW\", file \"Shovel_Snow.prs\") -> 0",
        "AnimLoadTable(ptr)",
        "FaceTalkSetTable(ptr)",
        "LoadEnvironment(file \"OW_FrameTest.env\") -> 0",
        "LocaleSetLevelFile(file \"OW_FrameTest.loc\")",
        "MissionLoadMapImages(file \"MAPS_t.img\")",
        "GetGameTime() -> 100000",
        "GameGetRestoreFlag() -> 0",
        "event 0",
        "SeatAdd(seat 1) -> 1",
    };
    EXPECT_EQ(level.Lines(), expected) << level.Dump();
    EXPECT_EQ(level.Table()->LevelSaveSize(), 800);
}

TEST(LevelFrameTest, AnimationsKeptSkipOnlyTheSlotsAndTheIdleTable) {
    for (const ModuleCase& module : kModules) {
        for (const int32_t kept : {0, 1}) {
            SCOPED_TRACE(std::string(module.name) + (kept ? " kept" : " not kept"));
            CLevelHarness level(module.name, FolderOf(module));
            level.World().animsKept = kept;
            ASSERT_TRUE(level.Start());
            EXPECT_EQ(level.Count("AnimLoadToSlot*"), kept ? 0 : (module.testModule ? 2 : 13));
            EXPECT_EQ(level.Count("AnimLoadTable*"), kept ? 0 : 1);
            EXPECT_EQ(level.Count("AnimLoadStandardSet()"), 1);
            EXPECT_EQ(level.Count("FaceTalkSetTable*"), 1);
            EXPECT_EQ(level.Count("SoundLoad*"), 3);
            EXPECT_EQ(level.Count("LoadEnvironment*"), 1);
            EXPECT_EQ(level.Count("LocaleSetLevelFile*"), 1);
            EXPECT_EQ(level.Count("MissionLoadMapImages*"), 1);
        }
    }
}

TEST(LevelFrameTest, FirstFrameInitRunsOncePerStart) {
    for (const ModuleCase& module : kModules) {
        SCOPED_TRACE(module.name);
        CLevelHarness level(module.name, FolderOf(module));
        ASSERT_TRUE(level.Start());
        EXPECT_EQ(level.Count(module.firstFrameMarker), 0);
        level.Frame();
        EXPECT_EQ(level.Count(module.firstFrameMarker), 1);
        level.Frame(5);
        EXPECT_EQ(level.Count(module.firstFrameMarker), 1);

        // A restore runs it from LevelLoad, before event 77, and the first frame does not again.
        const HarnessSave save = level.Save();
        level.ClearLog();
        ASSERT_TRUE(level.Restore(save));
        EXPECT_TRUE(level.InOrder({"GameGetRestoreFlag() -> 1", "event 0", module.firstFrameMarker, "event 77"}))
            << level.Dump();
        level.Frame(5);
        EXPECT_EQ(level.Count(module.firstFrameMarker), 1);
    }
    // What FirstFrameInit writes into the block is replaced by the saved block.
    CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
    ASSERT_TRUE(level.Start());
    level.Frame();
    ASSERT_TRUE(level.Restore(level.Save()));
    EXPECT_EQ(level.Block<FrameTestBlock>().firstFrameRuns, 1);
}

TEST(LevelFrameTest, SaveAndLoadCopyTheBlockAndAdvanceByItsSize) {
    for (const ModuleCase& module : kModules) {
        SCOPED_TRACE(module.name);
        CLevelHarness level(module.name, FolderOf(module));
        ASSERT_TRUE(level.Start());
        level.Frame(3);
        level.Event(EvItemPickedUp::code, {187, 138});
        char buffer[kLevelSaveBlockSize];
        std::memset(buffer, 0x5A, sizeof buffer);
        const char* end = level.Table()->LevelSave(buffer);
        EXPECT_EQ(end - buffer, module.blockSize);
        EXPECT_EQ(static_cast<unsigned char>(buffer[module.blockSize]), 0x5A);  // nothing past the block
        EXPECT_EQ(level.Table()->LevelSaveSize(), 800);
        const std::vector<char> before(buffer, buffer + module.blockSize);

        level.Frame(40);  // the block moves on
        EXPECT_EQ(level.LoadBlock(buffer), buffer + module.blockSize);
        EXPECT_EQ(level.SaveBytes(), before);
    }
}

TEST(LevelFrameTest, EventSwitchAnswersAndNullBlocks) {
    struct Case {
        const char* module;
        int code;
        int answer;
    };
    // Codes the game sends without a block, codes handled with no action, codes not handled.
    const Case cases[] = {
        {"FrameTest", 0, 1},  {"FrameTest", 19, 1}, {"FrameTest", 77, 1}, {"FrameTest", 86, 1},
        {"FrameTest", 35, 1}, {"FrameTest", 3, 0},  {"FrameTest", 50, 0}, {"Level01", 0, 1},
        {"Level01", 19, 1},   {"Level01", 77, 1},   {"Level01", 86, 0},   {"Level01", 52, 1},
        {"Level01", 70, 1},   {"Level01", 4, 0},    {"Level01", 83, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " code " + std::to_string(c.code));
        const bool test = std::strcmp(c.module, "FrameTest") == 0;
        CLevelHarness level(c.module, test ? CLevelHarness::TestModuleFolder() : CLevelHarness::LevelFolder());
        ASSERT_TRUE(level.Start());
        level.Frame();
        level.ClearLog();
        const bool nullBlock = c.code == 0 || c.code == 19 || c.code == 77 || c.code == 86;
        if (nullBlock) {
            EXPECT_EQ(level.EventNull(c.code), c.answer);
        } else {
            const std::vector<int> block = level.Event(c.code, {187, 1});
            EXPECT_EQ(level.result, c.answer);
            if (c.answer == 0) {
                EXPECT_EQ(block[0], 187);
            } else {
                // A code handled with no action asks nothing of the game.
                EXPECT_EQ(level.Lines().size(), 1u) << level.Dump();
            }
        }
    }
}

TEST(LevelFrameTest, StatusZeroRunsNoTimedCheck) {
    CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
    level.World().movies = {"ft_SCENE"};
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvContextActionUsed::code, {187, 1});
    ASSERT_EQ(level.Block<FrameTestBlock>().status, 0);
    level.ClearLog();
    level.RunFor(10000);
    EXPECT_TRUE(level.Never("TimeSince*")) << level.Dump();
    EXPECT_TRUE(level.Never("HudShowHint*"));
    // The cut-scene's end, found by its name without regard to case, starts them again; the time
    // the cut-scene took is charged to the timers at the next pass.
    level.MovieEnded("FT_Scene");
    level.Frame();
    EXPECT_TRUE(level.InOrder({"TimeSince(ptr) -> 10.05", "HudShowHint(text 256)", "HudShowHint(text 257)"}))
        << level.Dump();

    CLevelHarness level01("Level01", CLevelHarness::LevelFolder());
    level01.World().movies = {"L01_Talk_SBO"};
    level01.World().playerRegions = {49};
    ASSERT_TRUE(level01.Start());
    level01.Frame();
    ASSERT_TRUE(level01.InOrder({"TriggerEMovie(movie \"L01_Talk_SBO\", 6) -> 1"}));
    level01.ClearLog();
    level01.Frame(20);
    EXPECT_TRUE(level01.Never("TimeSince*"));
    EXPECT_TRUE(level01.Never("PlayerInRegion*"));
}

TEST(LevelFrameTest, TimersExpireInIndexOrderInTheSamePass) {
    CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
    level.stepMilliseconds = 1000;
    ASSERT_TRUE(level.Start());
    level.Frame();  // the first frame starts timer 0 (3 s), and 1 s passes
    level.Frame();
    EXPECT_TRUE(level.Never("HudShowHint(text 256)"));
    level.ClearLog();
    level.Frame();
    // One clock read per pass; timer 0 stops and acts, and timer 1, which its action starts with
    // 0 s, expires in the same pass.
    const std::vector<std::string> expected = {"MissionGetEndState() -> 0", "TimeSince(ptr) -> 1",
                                               "HudShowHint(text 256)", "HudShowHint(text 257)"};
    EXPECT_EQ(level.Lines(), expected) << level.Dump();
    const FrameTestBlock block = level.Block<FrameTestBlock>();
    EXPECT_EQ(block.timerRunning[0], 0);
    EXPECT_EQ(block.timerRunning[1], 0);
}

TEST(LevelFrameTest, EveryStartLoadsTheModuleAfresh) {
    for (const ModuleCase& module : kModules) {
        SCOPED_TRACE(module.name);
        CLevelHarness level(module.name, FolderOf(module));
        ASSERT_TRUE(level.Start());
        level.Frame();
        const std::vector<char> fresh = level.SaveBytes();
        level.Frame(30);
        level.Event(EvItemPickedUp::code, {3, 138});
        EXPECT_NE(level.SaveBytes(), fresh);

        // No second copy while one is loaded; once it is unloaded, a new start begins from the
        // module's static values.
        CLevelHarness other(module.name, FolderOf(module));
        EXPECT_FALSE(other.Start());
        level.Unload();
        ASSERT_TRUE(other.Start());
        other.Frame();
        EXPECT_EQ(other.SaveBytes(), fresh);
    }
}

TEST(LevelFrameTest, BlockWithAnIndexOutsideItsTableIsRefused) {
    HarnessSave save;
    {
        CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
        ASSERT_TRUE(level.Start());
        level.Frame();
        save = level.Save();
    }
    for (const int32_t pick : {-1, 4, 0x7FFFFFFF, 3}) {
        SCOPED_TRACE(pick);
        HarnessSave changed = save;
        std::memcpy(changed.block.data() + offsetof(FrameTestBlock, pick), &pick, sizeof pick);
        CLevelHarness restored("FrameTest", CLevelHarness::TestModuleFolder());
        EXPECT_EQ(restored.Restore(changed), pick == 3);
    }
}

// Hostile blocks and events: random bytes, every code with random words (null blocks where the
// code has none), never a crash; a refused block is answered with null.
TEST(LevelFrameTest, RandomBlocksAndEventsNeverCrash) {
    std::mt19937 random(76);
    for (const ModuleCase& module : kModules) {
        SCOPED_TRACE(module.name);
        int refused = 0;
        for (int round = 0; round < 40; ++round) {
            CLevelHarness level(module.name, FolderOf(module));
            ASSERT_TRUE(level.Start());
            level.World().movies = {"EndLevel", "FT_Scene", "L01_Talk_SBO"};
            std::vector<char> bytes(kLevelSaveBlockSize);
            for (char& b : bytes) b = static_cast<char>(random());
            const char* end = level.LoadBlock(bytes.data());
            if (!end) {
                ++refused;
                continue;
            }
            EXPECT_EQ(end, bytes.data() + module.blockSize);
            for (int code = 0; code < kLevelEventCount; ++code) {
                if (code == EvMissionStart::code || code == EvCompleteLevel::code || code == EvLevelRestored::code ||
                    code == EvPapersShown::code) {
                    level.EventNull(code);
                } else if (code == EvMovieEnded::code) {
                    level.MovieEnded(round % 2 ? "EndLevel" : "ft_scene");
                } else {
                    level.Event(code, {static_cast<int>(random() % 400), static_cast<int>(random()),
                                       static_cast<int>(random() % 40), static_cast<int>(random())});
                }
                if (code % 10 == 0) level.Frame();
            }
            level.RunFor(5000);
        }
        // The test module refuses picks outside its table; Level01 has no index to refuse.
        if (module.testModule) {
            EXPECT_GT(refused, 0);
        } else {
            EXPECT_EQ(refused, 0);
        }
    }
}

TEST(LevelFrameTest, TheModulesRandomSequenceIsTheRuntimesFromSeedOneAtEveryLoad) {
    CCrtRandom runtime(1);
    std::vector<int> expected;
    for (int i = 0; i < 5; ++i) expected.push_back(runtime.Next());
    for (int start = 0; start < 2; ++start) {
        CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
        ASSERT_TRUE(level.Start());
        std::vector<int> drawn;
        for (int i = 0; i < 5; ++i) drawn.push_back(level.Event(EvApproachReached::code, {1, 2})[EvApproachReached::answer]);
        EXPECT_EQ(drawn, expected) << "start " << start;
    }
}

// A block cut short in the save (the rest of the game's buffer zero) loads as far as its fields
// allow: Level01 takes any words; the test module's pick is validated wherever it falls.
TEST(LevelFrameTest, BlocksCutShortLoadWithinTheBuffer) {
    for (const ModuleCase& module : kModules) {
        for (const size_t kept : {size_t(0), size_t(20), size_t(40)}) {
            SCOPED_TRACE(std::string(module.name) + " " + std::to_string(kept));
            HarnessSave save;
            {
                CLevelHarness level(module.name, FolderOf(module));
                ASSERT_TRUE(level.Start());
                level.Frame(3);
                save = level.Save();
            }
            save.block.resize(kept);
            CLevelHarness restored(module.name, FolderOf(module));
            restored.World() = save.world;
            std::vector<char> padded(save.block);
            padded.resize(kLevelSaveBlockSize, 0);
            ASSERT_TRUE(restored.Start());
            EXPECT_EQ(restored.LoadBlock(padded.data()), padded.data() + module.blockSize);
            restored.Frame(10);
            restored.EventNull(EvLevelRestored::code);
        }
    }
}

TEST(LevelFrameTest, BlockingLineKeepsTheLowBitsAndIsSaidAgainAfterALoad) {
    CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
    ASSERT_TRUE(level.Start());
    level.Frame();
    level.Event(EvUnitKilled::code, {42, -1});
    EXPECT_TRUE(level.InOrder({"UnitStopSpeech(unit 42)", "UnitSayDefault(unit 42, sound 74565, bank LevelFTSpeech.sbk, 600)"}));
    const FrameTestBlock block = level.Block<FrameTestBlock>();
    EXPECT_EQ(block.speakerLine, 0x2345);
    EXPECT_EQ(block.speakerUnit, 42);
    level.ClearLog();
    ASSERT_TRUE(level.Restore(level.Save()));
    EXPECT_TRUE(level.InOrder({"event 77", "UnitSayDefault(unit 42, sound 9029, bank LevelFTSpeech.sbk, 600)"}))
        << level.Dump();
}

}  // namespace
