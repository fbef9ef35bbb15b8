// Save files: the chain with stand-in owners written and read back byte for byte, the save made at
// mission completion, files refused before anything changes, and a failed write that keeps the
// previous save.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>

#include "Core/Hash.h"
#include "SaveTestSupport.h"

namespace {

using savetest::FakeLevel;
using savetest::Pattern;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A file that cannot be opened gives an empty vector, because the iterator of a failed stream is
// already at its end.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a load
// can follow at once. Opening it truncates, so a shorter image leaves no tail of an earlier,
// longer one.
void WriteBytesTo(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Stores the low bytes of the value first: 27 with width 4 becomes 1B 00 00 00. The width may be
// at most 8, and offset plus width must lie inside the image, as nothing here checks it.
void Put(std::vector<uint8_t>& image, size_t offset, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Copies the bits of the float instead of converting its value: 1.5f is 0x3FC00000 and is stored
// as 00 00 C0 3F.
void PutF(std::vector<uint8_t>& image, size_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put(image, offset, bits, 4);
}

// A save image written from the format's tables: header fields at their offsets, the mission
// block at 168, nothing behind it.
std::vector<uint8_t> HandWrittenSave(uint32_t stageHash) {
    // The image has the full size of a save even with nothing in the chain, since a file of
    // another length is refused. Counts and fields not set below stay zero.
    std::vector<uint8_t> image(264908, 0);
    Put(image, 0, stageHash, 4);
    Put(image, 4, 27, 4);
    Put(image, 8, 0, 2);          // soldiers
    Put(image, 24, 0, 2);         // breakables
    image[26] = 0;                // timers
    // A clock tick is 100 ns, so a millisecond is 10,000 ticks and 50,000,000 ticks read back as
    // 5000 ms.
    Put(image, 32, 50'000'000, 8);  // game clock: 5 s
    Put(image, 40, 70'000'000, 8);  // real clock: 7 s
    PutF(image, 48, 18.25f);
    PutF(image, 52, 3.0f);
    for (int i = 0; i < 4; ++i) Put(image, 56 + 4 * i, 0xFFFFFFFF, 4);
    Put(image, 76, 2, 4);         // difficulty
    PutF(image, 84, 0.25f);
    PutF(image, 88, 0.125f);
    PutF(image, 92, 120.0f);
    PutF(image, 96, 130.0f);
    Put(image, 100, 1, 4);
    Put(image, 104, 1, 4);
    Put(image, 112, 0x1000001, 4);  // environment sounds 0 and 24
    // The first mask holds sounds 0 to 24, so the second starts at 25 and its bit 1 is sound 25 +
    // 1 = 26.
    Put(image, 116, 0x2, 4);        // environment sound 26
    Put(image, 128, 1, 4);          // campaign complete
    Put(image, 132, 5, 4);
    Put(image, 136, 6, 4);
    Put(image, 140, 7, 4);
    Put(image, 168, stageHash, 4);
    Put(image, 172, 0, 4);          // outcome
    image[176] = 3;                 // saves made
    // Copies the seven letters without their end; the zero fill of the image ends the name.
    std::memcpy(&image[177], "Level02", 7);
    // No level block and no objects: the monitor's block opens the chain, its vehicle cursor -1.
    Put(image, 232 + 7 * 4, 0xFFFFFFFF, 4);
    return image;
}

// Both helpers give 1 on success and 0 on failure, and both work on the fixture's one game object,
// so a load overwrites what a save left in its buffer.
class SaveFileTest : public savetest::SaveWorldTest {
protected:
    std::string SavePath(const char* name = "slot.sav") const { return root_ + "/" + name; }
    int Save(const std::string& path) { return writeSaveFile(0, Wide(path).c_str(), game.get()); }
    int Load(const std::string& path) { return readSaveFile(Wide(path).c_str(), game.get()); }
};

TEST_F(SaveFileTest, ChainWrittenAndReadBackGivesTheSameBytes) {
    BuildLevel();
    const std::string path = SavePath();
    ASSERT_EQ(Save(path), 1);
    // Taken as a copy, because the load and the second save below use the same buffer again.
    const std::vector<uint8_t> first = Buffer();
    EXPECT_EQ(ReadFile(path), first);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The header's counts are the records written: 2 soldiers, 1 dog, 1 vehicle, no features or
    // buildings, no items, 1 weapon, 1 door; breakables 501 and 504; one saveable timer.
    const std::vector<uint16_t> counts = {2, 1, 1, 0, 0, 0, 1, 1, 2};
    // The counts are 16-bit values from offset 8 on, low byte first. For i = 8 these are bytes 24
    // and 25, the breakables; the timer count behind them is a single byte at 26.
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(first[8 + 2 * i] | first[9 + 2 * i] << 8, counts[i]) << i;
    EXPECT_EQ(first[26], 1);
    EXPECT_EQ(game->header.timers, 1);

    // Everything changes before the load.
    const uint64_t savedTicks = clocks.game.GetAccumulatedTicks();
    // Moves the clock away from the saved time, so that the tick comparison after the load can
    // pass just when the load sets the clock back.
    clocks.Step(5000);
    for (auto& hlo : world.hlos) {
        std::fill(hlo->kind.begin(), hlo->kind.end(), 0);
        hlo->common = HLOCommonState{};
    }
    // A value different from the saved one for every instance: after the restore, instance 0 must
    // be back at 0.5, while instance 1, which is not saved, must still show 0.9.
    for (auto& instance : world.instances) instance->health = 0.9f;
    FakeLevel::State().assign(24, 0);
    monitor = CDetectionMonitor{};
    seatTableClear(&seats);
    timers->Clear();
    world.envSounds[3] = 0;
    world.soundVolume = 0.1f;
    world.timeOfDay = 1.0f;
    g_localPlayers[0].controlledUnit = nullptr;
    mission->missionWords[1] = 0;

    ASSERT_EQ(Load(path), 1);
    EXPECT_EQ(game->loaded, 1);
    // The objects and the level's own state are still to come. The flag stays set until
    // restoreLevelState has run, which clears it.
    EXPECT_EQ(game->loadPending, 1);
    EXPECT_EQ(g_stageSequencer.GetStageName(), std::string("Level05.dll"));
    EXPECT_EQ(mission->levelRestarted, 1);
    EXPECT_EQ(clocks.game.GetAccumulatedTicks(), static_cast<int64_t>(savedTicks));
    EXPECT_FLOAT_EQ(world.soundVolume, 0.75f);
    EXPECT_EQ(mission->missionWords[1], 42);
    EXPECT_STREQ(mission->name, "Level05");
    // A load that waits for its level records just the 1. The load of a completed mission further
    // down records 1 and then 0, as it has nothing left to wait for.
    EXPECT_EQ(world.suspendCalls, std::vector<int>{1});

    // The level start builds the level again (its objectives among it), then restores the rest.
    mission->AddObjective(0x1111, nullptr, nullptr, nullptr, 0, 0.0f);
    mission->AddObjective(0x2222, nullptr, nullptr, nullptr, 0, 0.0f);
    // Has to come after the objectives are added: the current objective is restored as a pointer
    // into the mission's list, so the objective it refers to must exist by then.
    restoreLevelState(game.get());
    EXPECT_EQ(game->loadPending, 0);
    EXPECT_EQ(FakeLevel::Events77(), 1);
    EXPECT_EQ(g_interfaceMode, IM_PLAY);
    EXPECT_EQ(g_localPlayers[0].refresh, 1);
    EXPECT_EQ(g_localPlayers[0].controlledUnit, world.GetHLO(7));
    EXPECT_EQ(world.enabledUnits, std::vector<int32_t>{7});
    EXPECT_EQ(mission->currentObjective, mission->FindObjective(1));
    EXPECT_EQ(world.instances[0]->health, 0.5f);
    EXPECT_EQ(world.instances[1]->health, 0.9f);  // not saved
    EXPECT_EQ(world.restoredCounts[FSB_PARTICLES], 250u);
    EXPECT_EQ(world.savedCounts[FSB_EMITTERS], 40u);
    // Compares each saved block with what its owner got back, so a wrong offset or length anywhere
    // in the chain shows up in the blocks behind it.
    for (const auto& [block, bytes] : world.blocks) EXPECT_EQ(world.restored[block], bytes) << block;
    EXPECT_EQ(world.Find(31)->restoredCount, 0);
    EXPECT_EQ(world.Find(8)->restoredCount, 1);

    // Saving again writes the same bytes; only the mission's save counter has moved on by the
    // save that made the file.
    ASSERT_EQ(writeSaveFile(0, nullptr, game.get()), 1);
    std::vector<uint8_t> second = Buffer();
    EXPECT_EQ(second[176], first[176] + 1);
    // Evens out the one byte that is expected to differ, so that the comparison below can cover
    // the whole image.
    second[176] = first[176];
    EXPECT_TRUE(second == first);
}

// A save made after completion points to the next stage and carries no level state. Loading it
// therefore requests a restart of that stage and leaves loadPending at 0, so no restoreLevelState
// has to follow.
TEST_F(SaveFileTest, SaveAtMissionCompletionHoldsOnlyHeaderAndMissionBlock) {
    BuildLevel();
    // The outcome must be set before the save, because it is what makes writeSaveFile choose the
    // short form.
    mission->SetOutcome(MO_COMPLETED, 1);
    const std::string path = SavePath();
    ASSERT_EQ(Save(path), 1);
    EXPECT_EQ(mission->savedAtCompletion, 1);
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 264908u);
    // The mission block starts at 168 and is 64 bytes long, so 232 is where the chain would begin.
    // The file keeps its full size, and the unused rest is zero.
    EXPECT_TRUE(std::all_of(file.begin() + 232, file.end(), [](uint8_t b) { return b == 0; }));
    const uint32_t next = CalcHashNoCase("Chpt3");
    // The top byte is made unsigned before the shift: a byte of 0x80 or more shifted by 24 would
    // not fit an int. It also makes the whole sum unsigned, to match the hash.
    EXPECT_EQ(file[0] | file[1] << 8 | file[2] << 16 | static_cast<uint32_t>(file[3]) << 24, next);

    g_pLevelTable = nullptr;
    ASSERT_EQ(Load(path), 1);
    EXPECT_EQ(game->loaded, 1);
    EXPECT_EQ(game->loadPending, 0);
    EXPECT_STREQ(g_stageSequencer.GetStageName(), "Chpt3");
    EXPECT_EQ(g_stageSequencer.GetRequest(), SR_RESTART);
    EXPECT_EQ(world.suspendCalls, (std::vector<int>{1, 0}));
}

// Reads an image that writeSaveFile had no part in. An offset that is wrong in the same way in
// writer and reader would pass the round trip above, but not this test.
TEST_F(SaveFileTest, HandWrittenSaveIsReadByTheTable) {
    // Starts on another stage than the one in the file, so that the stage name checked below can
    // come just from the load.
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level05.dll", false));
    const std::string path = SavePath("table.sav");
    WriteBytesTo(path, HandWrittenSave(CalcHashNoCase("Level02.dll")));
    ASSERT_EQ(Load(SavePath("table.any")), 1);  // the extension is made ".sav"
    EXPECT_STREQ(g_stageSequencer.GetStageName(), "Level02.dll");
    EXPECT_EQ(game->header.gameClockTicks, 50'000'000);
    EXPECT_EQ(clocks.game.GetMilliseconds(), 5000u);
    EXPECT_EQ(clocks.real.GetMilliseconds(), 7000u);
    EXPECT_EQ(world.difficulty, 2);
    EXPECT_FLOAT_EQ(world.musicVolume, 0.125f);
    EXPECT_FLOAT_EQ(world.mouse.verticalSensitivity, 130.0f);
    EXPECT_EQ(world.mouse.acceleration, 1);
    EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 1);
    EXPECT_EQ(mission->missionWords[2], 7);
    EXPECT_EQ(mission->saveCount, 3);
    EXPECT_STREQ(mission->name, "Level02");
    EXPECT_EQ(game->loadPending, 1);

    // No local players: nothing is re-attached; the environment sounds follow the masks.
    restoreLevelState(game.get());
    EXPECT_TRUE(world.enabledUnits.empty());
    EXPECT_EQ(world.envSounds[0], 1);
    EXPECT_EQ(world.envSounds[24], 1);
    EXPECT_EQ(world.envSounds[26], 1);
    // The neighbour of sound 26, and bit 0 of the second mask, which is clear. A reader that
    // started that mask one sound too early would switch this one on instead of 26.
    EXPECT_EQ(world.envSounds[25], 0);
    EXPECT_FLOAT_EQ(world.timeOfDay, 18.25f);
}

// Each case spoils one thing in an image that loads as it stands, so the refusal can be traced to
// that one check. The comparisons after the load show that the checks run before anything is
// applied.
TEST_F(SaveFileTest, RefusedFilesChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The clock limit is 100 years of 365 days: 3,153,600,000 seconds of 10,000,000 ticks each
    // make 31,536,000,000,000,000 ticks. The real clock case is one tick above that.
    const std::vector<Case> cases = {
        {"version 26", [](std::vector<uint8_t>& f) { Put(f, 4, 26, 4); }},
        {"soldier count beyond the file", [](std::vector<uint8_t>& f) { Put(f, 8, 400, 2); }},
        {"breakable count beyond the file", [](std::vector<uint8_t>& f) { Put(f, 24, 60000, 2); }},
        {"a building counted that has no record", [](std::vector<uint8_t>& f) { Put(f, 16, 1, 2); }},
        {"more timers than a save holds", [](std::vector<uint8_t>& f) { f[26] = 33; }},
        {"shorter file", [](std::vector<uint8_t>& f) { f.resize(264000); }},
        {"longer file", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"difficulty 4", [](std::vector<uint8_t>& f) { Put(f, 76, 4, 4); }},
        {"volume above 1", [](std::vector<uint8_t>& f) { PutF(f, 84, 1.5f); }},
        {"unknown mission outcome", [](std::vector<uint8_t>& f) { Put(f, 172, 9, 4); }},
        {"mission name not ended", [](std::vector<uint8_t>& f) { std::memset(&f[177], 'x', 35); }},
        {"unknown stage", [](std::vector<uint8_t>& f) { Put(f, 0, 0x12345678, 4); }},
        {"game clock beyond a century", [](std::vector<uint8_t>& f) { Put(f, 32, 0x10FFFFFFFFFFFFFFull, 8); }},
        {"real clock beyond a century", [](std::vector<uint8_t>& f) { Put(f, 40, 31'536'000'000'000'001ull, 8); }},
    };
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level05.dll", false));
    g_stageSequencer.SetRequest(SR_NONE);
    std::strcpy(mission->name, "before");
    // Fills the buffer with a recognisable byte, so that file contents left there by a refused
    // load would show in the comparison.
    std::memset(game->saveBuffer, 0x5C, kSaveFileSize);
    const std::vector<uint8_t> bufferBefore = Buffer();
    const int64_t ticksBefore = clocks.game.GetAccumulatedTicks();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new catcher for each case, so that a report from an earlier case cannot satisfy the
        // check for this one.
        gamestate::ReportCatcher reports;
        std::vector<uint8_t> image = HandWrittenSave(CalcHashNoCase("Level02.dll"));
        c.spoil(image);
        const std::string path = SavePath("spoilt.sav");
        WriteBytesTo(path, image);
        EXPECT_EQ(Load(path), 0);
        EXPECT_FALSE(reports.lines.empty());
        EXPECT_EQ(game->loaded, 0);
        EXPECT_EQ(game->loadPending, 0);
        EXPECT_TRUE(Buffer() == bufferBefore);
        // The parsed header is still at its initial zero; a load that went through would have put
        // version 27 here.
        EXPECT_EQ(game->header.version, 0u);
        EXPECT_STREQ(g_stageSequencer.GetStageName(), "Level05.dll");
        EXPECT_EQ(g_stageSequencer.GetRequest(), SR_NONE);
        EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 0);
        EXPECT_EQ(clocks.game.GetAccumulatedTicks(), ticksBefore);
        EXPECT_STREQ(mission->name, "before");
        EXPECT_EQ(world.setterCalls, 0);
        EXPECT_TRUE(world.suspendCalls.empty());
    }
    EXPECT_EQ(Load(SavePath("missing.sav")), 0);
}

TEST_F(SaveFileTest, FailedWriteKeepsThePreviousSave) {
    BuildLevel();
    const std::string path = SavePath();
    ASSERT_EQ(Save(path), 1);
    const std::vector<uint8_t> before = ReadFile(path);
    // Makes the next save differ from the one on disk. Without it, an unchanged file would not
    // prove that the old save was kept, and the last comparison of the test could not tell a new
    // save from the old.
    mission->missionWords[0] = 1234;

    // A full disk: writes beyond 4096 bytes fail.
    {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails with an error instead, and the save code gets to
        // handle it.
        void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one
        // again afterwards without special rights.
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        gamestate::ReportCatcher reports;
        const int result = Save(path);
        // The limit counts for the whole process, so it is lifted before the results are checked
        // and other files are written.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(reports.Contains("previous save is kept"));
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The new file cannot even be made.
    std::filesystem::create_directory(path + ".tmp");
    // A directory now has the name of the temporary file, so opening that file for writing fails.
    // The save must give up there and leave the finished file alone.
    EXPECT_EQ(Save(path), 0);
    EXPECT_EQ(ReadFile(path), before);
    std::filesystem::remove(path + ".tmp");

    // With the obstacle gone the same call works, so the two failures left nothing behind that
    // blocks a later save.
    EXPECT_EQ(Save(path), 1);
    EXPECT_NE(ReadFile(path), before);
}

// A block that is too large must fail the whole save instead of being cut or running into the next
// one. The cases cover the buffer as a whole, a block with a fixed size, a single object record
// and the level block, whose size the level declares in advance.
TEST_F(SaveFileTest, ABlockThatDoesNotFitFailsTheSaveCleanly) {
    const std::string path = SavePath();
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    // The sizes lie just outside or far outside their limits: 300,000 bytes against a file of
    // 264,908, 641 against 640, and a declared level block of 1,048,576 bytes. The last case
    // declares 8 bytes and then has the level write more than that.
    const std::vector<Case> cases = {
        {"cameras beyond the buffer", [this] { world.blocks[FSB_CAMERAS] = Pattern(300000, 9); }},
        {"emitters beyond their 640 bytes", [this] { world.blocks[FSB_EMITTERS] = Pattern(641, 9); }},
        {"an object record longer than its type's", [this] { world.Find(30)->kind.resize(37); }},
        {"a level block larger than the room left", [] { savetest::FakeLevel::DeclaredSize() = 1 << 20; }},
        {"a level block longer than the level said", [] { savetest::FakeLevel::DeclaredSize() = 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level is built before the case spoils it, as the changes apply to the blocks and
        // objects that BuildLevel provides.
        BuildLevel();
        c.spoil();
        gamestate::ReportCatcher reports;
        EXPECT_EQ(Save(path), 0);
        EXPECT_TRUE(reports.Contains("nothing was saved"));
        // No save to this path has worked in the test, so the file must not exist after any case,
        // not even in part.
        EXPECT_FALSE(std::filesystem::exists(path));
        world = savetest::FakeWorld{};
        // The declared size is kept outside the world, so the fresh world above does not reset it.
        // -1 takes the override back, and the level gives its own size again.
        savetest::FakeLevel::DeclaredSize() = -1;
    }
}

// A block that is left out moves the later ones forward, and the reader must find them by the same
// rule. The null paths keep the round trip in the save buffer, with no file involved.
TEST_F(SaveFileTest, NoSaveableTimersMeansNoTimerBlock) {
    BuildLevel();
    // BuildLevel adds one saveable timer, so the list is cleared after it and before the save.
    timers->Clear();
    ASSERT_EQ(writeSaveFile(0, nullptr, game.get()), 1);
    EXPECT_EQ(game->saveBuffer[26], 0);
    // The emitter block starts right behind the projectiles when no timer was written.
    ASSERT_EQ(readSaveFile(nullptr, game.get()), 1);
    mission->AddObjective(0x1111, nullptr, nullptr, nullptr, 0, 0.0f);
    const uint64_t restoredBefore = world.restored.size();
    restoreLevelState(game.get());
    // Shows that the restore delivered blocks at all. The comparisons below index maps, where two
    // absent blocks would both come out empty and count as equal.
    EXPECT_GT(world.restored.size(), restoredBefore);
    EXPECT_EQ(world.restored[FSB_EMITTERS], world.blocks[FSB_EMITTERS]);
    EXPECT_EQ(world.restored[FSB_CAMERAS], world.blocks[FSB_CAMERAS]);
}

// An effect restarts with the time it has left since the destruction and is dropped once that time
// is used up. Effect 0 runs 45 seconds and effect 1 runs 30. After 20 seconds 25 and 10 are left;
// after 40 seconds effect 0 has 5 and effect 1 is over, so the older wreck gets one entry.
TEST_F(SaveFileTest, WreckEffectsRestartFromTheDestructionTime) {
    savetest::FakeHLO& wreck = world.AddHLO(50, 0);
    wreck.life = 0.0f;
    savetest::FakeHLO& old = world.AddHLO(51, 0);
    old.life = 0.0f;
    savetest::FakeHLO& alive = world.AddHLO(52, 0);
    // Moves the clock well past 40 seconds first: the times are unsigned, and subtracting 40000
    // from a smaller value would wrap around to a huge one.
    clocks.StepTo(50000);
    const uint32_t now = clocks.game.GetMilliseconds();
    wreck.destroyedAt = now - 20000;
    old.destroyedAt = now - 40000;
    // Destroyed just now by its time stamp, but its life is not zero. The unit must get no effect,
    // which shows that life decides what counts as a wreck.
    alive.destroyedAt = now;
    restartWreckEffects();
    ASSERT_EQ(wreck.wrecks.size(), 2u);
    EXPECT_FLOAT_EQ(wreck.wrecks[0].second, 25.0f);
    EXPECT_FLOAT_EQ(wreck.wrecks[1].second, 10.0f);
    ASSERT_EQ(old.wrecks.size(), 1u);
    EXPECT_EQ(old.wrecks[0].first, 0);
    EXPECT_FLOAT_EQ(old.wrecks[0].second, 5.0f);
    EXPECT_TRUE(alive.wrecks.empty());
}

}  // namespace
