// Level modules: which stage names load one, the set-up hand-shake with the test module and its
// variants, the rows a module reads at set-up, the floating-point state across a load, and
// unloading.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <xmmintrin.h>

#include "OsTestSupport.h"
#include "StatsTestSupport.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "shell/screens/HUDMessages.h"
#include "player/script/ScriptEventLog.h"
#include "player/script/ScriptLevelState.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/LevelEnvironment.h"
#include "shell/Mission.h"

namespace {

// The build's test level modules: tests/level of the build tree, beside bin/ where this program is.
std::string TestLevelFolder() { return plat::ProgramDirectory() + "/../tests/level"; }

// The test module's save block, as its source describes it.
struct TestLevelBlock {
    // The module packs these into 16 bytes: updates at 0, events at 4 and the last event at 6 as
    // 16-bit values, the set-up flags at 8 and the environment result at 12. The fields here are
    // all 32 bits wide, so the block is read value by value and cannot be copied over this struct.
    int32_t updates = 0;
    int32_t events = 0;
    int32_t lastEvent = 0;
    int32_t setupFlags = 0;
    int32_t environmentResult = 0;
};

// Puts the bytes together with the lowest first, whatever the alignment of the address. The cast
// to uint8_t comes before the widening, because a signed char of FF would otherwise fill all the
// upper bits. The bytes FF 01 read as two give 0x01FF, which is 511. At most 4 bytes may be asked
// for, since a shift by 32 is undefined.
uint32_t levelModuleTestWord(const char* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(at[i])) << (8 * i);
    return value;
}

// Reads the module's counters through its own save function, so a level must be loaded. LevelSave
// returns the end of what it wrote, and the check holds it to 16 bytes of the larger block.
TestLevelBlock SaveTestLevel() {
    char block[kLevelSaveBlockSize] = {};
    const char* end = g_pLevelTable->LevelSave(block);
    EXPECT_EQ(end, block + 16);
    TestLevelBlock out;
    out.updates = static_cast<int32_t>(levelModuleTestWord(block, 4));
    // The cast to 16 bits restores the sign before the value is widened: FFFF comes out as -1 and
    // not as 65535.
    out.events = static_cast<int16_t>(levelModuleTestWord(block + 4, 2));
    out.lastEvent = static_cast<int16_t>(levelModuleTestWord(block + 6, 2));
    out.setupFlags = static_cast<int32_t>(levelModuleTestWord(block + 8, 4));
    out.environmentResult = static_cast<int32_t>(levelModuleTestWord(block + 12, 4));
    return out;
}

// The C++ library has no call for the whole x87 control word, so it is stored with an instruction
// of the processor. volatile keeps the compiler from merging the read before a module load with
// the one after it.
uint16_t ReadX87ControlWord() {
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

// Gives the module what its set-up asks for: the test folder to be found in, and a game and a
// mission whose flags the rows read through the globals. The environment log starts empty, so its
// count covers this test's loads alone.
class LevelModuleTest : public testing::Test {
protected:
    LevelModuleTest() : levels_("OSTWICK_LEVELS", TestLevelFolder()) {
        g_pGame = &game_;
        g_pMission = &mission_;
        g_levelEnvironmentLog = LevelEnvironmentLog{};
    }
    ~LevelModuleTest() override {
        // Unloading comes first, while the game and mission pointers are still set. After it the
        // globals go back to null, because the members they name are about to be destroyed and
        // later tests expect no game.
        unloadLevelModule();
        g_pGame = nullptr;
        g_pMission = nullptr;
        g_levelEnvironmentLog = LevelEnvironmentLog{};
    }

    ostest::ScopedEnv levels_;
    CGame game_;
    CMission mission_;
};

// The letters are compared without regard to case and need no dot before them, so plain dll is a
// module. Names that end in neither dll nor env count as a resource list, among them a.dll.txt,
// which ends in txt, the two-letter ll, an empty name and a null one.
TEST(LevelModuleKindTest, TheLastThreeLettersChooseWhatTheLevelStartLoads) {
    struct Case {
        const char* name;
        LevelModuleKind kind;
    } const cases[] = {
        {"X.DLL", LMK_MODULE},         {"LevelA.dll", LMK_MODULE},   {"dll", LMK_MODULE},
        {"y.Env", LMK_ENVIRONMENT},    {"LevelTest.env", LMK_ENVIRONMENT},
        {"z.loa", LMK_RESOURCE_LIST},  {"", LMK_RESOURCE_LIST},      {"ll", LMK_RESOURCE_LIST},
        {"a.dll.txt", LMK_RESOURCE_LIST}, {nullptr, LMK_RESOURCE_LIST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLevelModuleKind(c.name), c.kind) << (c.name ? c.name : "(null)");
    }
}

TEST_F(LevelModuleTest, SetUpHandsOverBothTablesAndTheLevelRunsUntilUnloaded) {
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1) << GetLevelModuleFailure();
    ASSERT_NE(g_pLevelTable, nullptr);
    EXPECT_NE(GetLevelModuleHandle(), nullptr);
    EXPECT_STREQ(GetLevelModuleFailure(), "");
    // The module asked for its environment once, from inside its set-up.
    EXPECT_EQ(g_levelEnvironmentLog.calls, 1);
    EXPECT_EQ(g_levelEnvironmentLog.lastFileName, "LevelTest.env");
    EXPECT_EQ(g_pLevelTable->LevelSaveSize(), kLevelSaveBlockSize);

    for (int i = 0; i < 3; ++i) g_pLevelTable->LevelUpdate();
    EXPECT_EQ(SendLevelEvent(0, nullptr), 1);
    // Event 60 is sent with a block of one word, event 0 with none. The module counts both and
    // keeps the later code, which gives 2 events and 60 as the last.
    int unit[1] = {7};
    EXPECT_EQ(SendLevelEvent(60, unit), 1);
    const TestLevelBlock block = SaveTestLevel();
    EXPECT_EQ(block.updates, 3);
    EXPECT_EQ(block.events, 2);
    EXPECT_EQ(block.lastEvent, 60);
    EXPECT_EQ(block.setupFlags, 0);
    EXPECT_EQ(block.environmentResult, 0);  // no environment here to read the file into

    unloadLevelModule();
    EXPECT_EQ(g_pLevelTable, nullptr);
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    // With no level every event is nothing.
    EXPECT_EQ(SendLevelEvent(0, nullptr), 0);
    unloadLevelModule();  // nothing kept: nothing happens
}

// The block is the test's own memory, so it outlives the module that wrote it. The first 5 updates
// are gone after the second load, which starts at 0, and come back through LevelLoad.
TEST_F(LevelModuleTest, EachLoadStartsFromFreshModuleDataAndASavedBlockComesBack) {
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    for (int i = 0; i < 5; ++i) g_pLevelTable->LevelUpdate();
    char block[kLevelSaveBlockSize] = {};
    g_pLevelTable->LevelSave(block);
    unloadLevelModule();

    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    EXPECT_EQ(SaveTestLevel().updates, 0);
    // LevelLoad returns the end of what it read, which has to match the 16 bytes that LevelSave
    // wrote.
    EXPECT_EQ(g_pLevelTable->LevelLoad(block), block + 16);
    EXPECT_EQ(SaveTestLevel().updates, 5);
}

TEST_F(LevelModuleTest, TheModuleReadsTheRestoreAndAnimationsKeptFlagsAtSetUp) {
    // loadPending gives bit 0 and levelRestarted bit 1, so both together read 1 + 2 = 3. They are
    // set before the load because the module asks for them during its set-up, and each case
    // unloads so that the next set-up runs anew.
    struct Case {
        int32_t loadPending, levelRestarted, flags;
    } const cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
    for (const Case& c : cases) {
        game_.loadPending = c.loadPending;
        mission_.levelRestarted = c.levelRestarted;
        ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
        EXPECT_EQ(SaveTestLevel().setupFlags, c.flags) << c.loadPending << " " << c.levelRestarted;
        unloadLevelModule();
    }
}

TEST_F(LevelModuleTest, AFailedLoadLeavesNoLevelAndTheNextUnloadFreesTheLibrary) {
    // A library that opened but has no set-up function or hands over no table keeps its handle
    // until the next unload. A file that is not there leaves no handle. The failure is matched on
    // a part of its text, which says which step went wrong.
    struct Case {
        const char* name;
        bool handleKept;
        const char* failure;
    } const cases[] = {
        {"LevelTestNoSetup.dll", true, "LevelSetup"},
        {"LevelTestNullTable.dll", true, "no level table"},
        {"LevelMissing.dll", false, "LevelMissing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadLevelModule(c.name), 0);
        EXPECT_EQ(g_pLevelTable, nullptr);
        EXPECT_EQ(GetLevelModuleHandle() != nullptr, c.handleKept);
        EXPECT_NE(std::string(GetLevelModuleFailure()).find(c.failure), std::string::npos) << GetLevelModuleFailure();
        EXPECT_EQ(SendLevelEvent(0, nullptr), 0);
        unloadLevelModule();
        EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    }
    EXPECT_EQ(loadLevelModule(nullptr), 0);
}

TEST_F(LevelModuleTest, AFileThatIsNotALibraryIsRefused) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ostwick-level-module-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the loader opens the file.
    std::ofstream(folder / "LevelBogus.so") << "not a library\n";
    // Takes the place of the fixture's folder for the rest of this test.
    ostest::ScopedEnv levels("OSTWICK_LEVELS", folder.string());
    EXPECT_EQ(loadLevelModule("LevelBogus.dll"), 0);
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    EXPECT_STRNE(GetLevelModuleFailure(), "");
    std::filesystem::remove_all(folder);
}

TEST_F(LevelModuleTest, TheLevelShutDownUnloadsTheModuleEvenWithoutALevelTable) {
    // The set-up gave no table but the library stays open, so the shut-down has to go by the
    // module's handle. If it looked at g_pLevelTable alone, this library would never be closed.
    ASSERT_EQ(loadLevelModule("LevelTestNullTable.dll"), 0);
    ASSERT_NE(GetLevelModuleHandle(), nullptr);
    levelShutDown();
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);

    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    levelShutDown();
    EXPECT_EQ(g_pLevelTable, nullptr);
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    levelShutDown();  // with nothing loaded it unloads nothing
}

TEST_F(LevelModuleTest, ALoadOverAKeptModuleFreesTheKeptOneFirst) {
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    for (int i = 0; i < 4; ++i) g_pLevelTable->LevelUpdate();
    // Without the unload the library would stay mapped, and its data with it.
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    // 4 here would mean that the first copy and its counters were still in use.
    EXPECT_EQ(SaveTestLevel().updates, 0);
}

TEST_F(LevelModuleTest, TheFloatingPointControlStateIsTheSameAfterAModuleChangedIt) {
    // The x87 unit and the SSE unit each keep their own rounding and exception settings, so a
    // module can change one without the other and both are compared.
    const uint16_t x87Before = ReadX87ControlWord();
    const uint32_t mxcsrBefore = _mm_getcsr() & ~0x3Fu;  // the exception flags may change
    ASSERT_EQ(loadLevelModule("LevelTestRounding.dll"), 1) << GetLevelModuleFailure();
    EXPECT_EQ(ReadX87ControlWord(), x87Before);
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, mxcsrBefore);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// Runs the tool that stands beside the test program and returns its standard output and errors
// together. Without the tool the text is empty and the status is left as it was, which callers
// take as the sign to skip. The status is the raw value of std::system, so an exit code has to be
// taken out with WEXITSTATUS. The arguments reach the shell unquoted and are split at spaces.
std::string RunOwlevel(const std::string& arguments, int* status) {
    const std::string tool = plat::ProgramDirectory() + "/owlevel";
    if (!std::filesystem::exists(tool)) return {};
    // One file per test process: other checkouts may run this test at the same time.
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / ("ostwick-owlevel-" + std::to_string(getpid()) + ".txt");
    // The errors are redirected after the output, so both land in the file; in the other order the
    // errors would still go to the terminal.
    const std::string command = tool + " " + arguments + " > " + output.string() + " 2>&1";
    *status = std::system(command.c_str());
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(output);
    return text;
}

std::string OwlevelProbe(const std::string& module, int* status) {
    return RunOwlevel("probe " + module, status);
}

TEST(OwlevelTest, ProbeNamesTheRowsCalledAtSetUpWithTheirArgumentsAndTheLevelTableOrWhyNot) {
    int status = 0;
    const std::string text = OwlevelProbe(TestLevelFolder() + "/LevelTest.so", &status);
    if (text.empty()) GTEST_SKIP() << "owlevel is not built";
    EXPECT_EQ(status, 0);
    // The positions are kept because the order counts: the module asks for the restore flag, then
    // for the kept animations, and only then for its environment.
    const size_t row38 = text.find("row 38 GameGetRestoreFlag () -> 0\n");
    const size_t row133 = text.find("row 133 LevelAnimsKept () -> 0\n");
    const size_t row5 = text.find("row 5 LoadEnvironment (file \"LevelTest.env\") -> 0\n");
    ASSERT_NE(row38, std::string::npos) << text;
    ASSERT_NE(row133, std::string::npos) << text;
    ASSERT_NE(row5, std::string::npos) << text;
    EXPECT_LT(row38, row133);
    EXPECT_LT(row133, row5);
    EXPECT_NE(text.find("5 LevelSaveSize set"), std::string::npos) << text;
    EXPECT_NE(text.find("LevelSaveSize 800"), std::string::npos) << text;

    const std::string missing = OwlevelProbe(TestLevelFolder() + "/LevelTestNoSetup.so", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(missing.find("no LevelSetup"), std::string::npos) << missing;

    // A copy cut short is refused before the system loader sees it: exit status 1.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostwick-owlevel-cut-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path cut = folder / "LevelCut.so";
    // The cut is made in a copy, since the other tests load the build's own module.
    std::filesystem::copy_file(TestLevelFolder() + "/LevelTest.so", cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    const std::string refused = OwlevelProbe(cut.string(), &status);
    std::filesystem::remove_all(folder);
    // Exactly 1 tells the tool's own refusal from a crash, which the shell would report as 128
    // plus the signal, such as 139 for a segmentation fault.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << refused;
    EXPECT_NE(refused.find("not a loadable module"), std::string::npos) << refused;
}

TEST(OwlevelTest, TheDemoLevelAsksForItsWorldAndMusicAndReadsTheTwoFlags) {
    int status = 0;
    const std::string text = OwlevelProbe(plat::ProgramDirectory() + "/levels/Demo.so", &status);
    if (text.empty()) GTEST_SKIP() << "owlevel is not built";
    EXPECT_EQ(status, 0) << text;
    // Each line is searched for by itself, so the order of the calls is not checked here.
    for (const char* line : {"row 5 LoadEnvironment (file \"Demo.env\") -> 0", "row 2 SoundLoadMusicBank (file \"DemoMusic.sbk\") -> null",
                             "row 133 LevelAnimsKept () -> 0", "row 38 GameGetRestoreFlag () -> 0"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST(OwlevelTest, ProbePrintsLevel01sSetUpInTheRowsKinds) {
    int status = 0;
    const std::string text = OwlevelProbe(plat::ProgramDirectory() + "/levels/Level01.so", &status);
    if (text.empty()) GTEST_SKIP() << "owlevel is not built";
    EXPECT_EQ(status, 0) << text;
    // The calls are listed first and the set-up summary follows. Cutting the text here keeps the
    // searches and counts below to the summary.
    const size_t setUp = text.find("set-up:\n");
    ASSERT_NE(setUp, std::string::npos) << text;
    const std::string lines = text.substr(setUp);
    // Goes on one character after each hit, so that hits which overlap are counted as well.
    const auto count = [&lines](const std::string& part) {
        int n = 0;
        for (size_t at = lines.find(part); at != std::string::npos; at = lines.find(part, at + 1)) ++n;
        return n;
    };
    for (const char* line : {"  music bank \"Level01Music.sbk\"\n", "  bank \"Level01.sbk\"\n",
                             "  bank \"Level01Speech.sbk\"\n", "  animation set AnimLoadStandardSet, 125 slots\n",
                             "  slot \"STANDING_WOOD_WHITTLING\" file \"Stand_Scratch_Idle.prs\"\n",
                             "  idle table, 15 entries, variant standard: rows 11-15 \"Lean_and_Look_Standing.prs\" ", "    slot \"RIFLE_IDLE_GUARD_SMOKING\" file \"Guard_Scratch.prs\"\n",
                             "  face-talk table, 21 lines\n", "    sound 773 file \"FaceTalkDefault.kan\"\n",
                             "  environment \"OW_Level01.env\"\n", "  localisation \"OW_Level01.loc\"\n",
                             "  map images \"MAPS_1.img\"\n", "  name id 0x0F7C6082\n"}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(count("  animation set "), 6);
    // The line break in front is needed: a slot of the idle table is indented by four spaces, and
    // its line holds the same two spaces and word, so it would be counted too.
    EXPECT_EQ(count("\n  slot "), 13);
    // The rows name their ids by kind.
    EXPECT_NE(text.find("row 5 LoadEnvironment (file \"OW_Level01.env\") -> 0\n"), std::string::npos) << text;
}

TEST(OwlevelTest, RowsListsEveryRowAndNoSourceOfTheGameLeavesAStepForLater) {
    int status = 0;
    const std::string all = RunOwlevel("rows", &status);
    if (all.empty()) GTEST_SKIP() << "owlevel is not built";
    EXPECT_EQ(status, 0);
    // The line breaks on both sides pin the whole number, so that 1698 rows would not pass for
    // 698.
    EXPECT_NE(all.find("\n698 rows\n"), std::string::npos);
    EXPECT_NE(all.find("46 SoundReleaseEmitter: void (uint32_t* emitter); sound; no id; fails nothing; issue 67\n"
                       "    mark: levels: "),
              std::string::npos);
    EXPECT_NE(all.find("69 SoundSetMuted: void (int32_t flag); sound; no id; fails nothing; issue 67\n"
                       "    also: MusicHoldIntensity\n"),
              std::string::npos);
    EXPECT_NE(all.find("253 AppendDebugText: void (const char* format, ...); debugtext; no id; fails nothing; issue 66\n"),
              std::string::npos);

    // Every row is bound to its body (GameFuncsTableTest); a body (or anything the game runs) that
    // only says its step is still to come would still pass for one: no source of the game says so.
    const std::regex pending("\"[^\"]*not built yet");
    // The pattern wants an opening quote with no other quote before the words, so it finds
    // messages in string literals and passes over plain comments. The tests are not in this list,
    // which keeps the pattern above from matching itself. A new source folder is scanned only once
    // it is added here.
    for (const char* folder : {"Core", "ai", "dynamics", "media", "objects", "player", "render", "shell", "world"}) {
        // Folders turn up among the entries too; reading a line from one fails at once, so they
        // add nothing.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(statstest::SourceDir() + "/" + folder)) {
            std::ifstream file(entry.path());
            int number = 0;
            for (std::string text; std::getline(file, text);) {
                ++number;
                EXPECT_FALSE(std::regex_search(text, pending)) << entry.path().string() << ":" << number;
            }
        }
    }

    // With an owner named, the closing count covers that owner's rows alone.
    const std::string family = RunOwlevel("rows --owner anim", &status);
    EXPECT_NE(family.find("\n30 rows\n"), std::string::npos) << family;
    for (const char* bad : {"rows --bogus", "rows --stand-ins"}) {
        // Position 0 means that the usage text comes first in the output and no rows are listed
        // before it.
        EXPECT_EQ(RunOwlevel(bad, &status).find("usage"), 0u) << bad;
        EXPECT_NE(status, 0) << bad;
    }
}

TEST(ScriptLevelRowsTest, TheRowsBuiltHereDoWhatModulesExpect) {
    const GameFuncs* rows = GetGameFuncs();
    ASSERT_NE(rows->LoadEnvironment, nullptr);
    // The table's rows write the event log's lines around these bodies.
    const GameFuncs& bodies = RowBodies(*rows);
    EXPECT_EQ(bodies.ScriptFuncsInit, &ScriptFuncsInit);
    EXPECT_EQ(bodies.ScriptFuncsShutdown, &ScriptFuncsShutdown);
    EXPECT_EQ(bodies.GameGetRestoreFlag, &GameGetRestoreFlag);
    EXPECT_EQ(bodies.VecClear, &VecClear);
    EXPECT_EQ(bodies.LevelAnimsKept, &LevelAnimsKept);

    // The fourth value shows that the row clears three components and leaves what lies behind
    // them. The row returns the pointer it was given, null included.
    float vector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(rows->VecClear(vector), vector);
    EXPECT_EQ(vector[0], 0.0f);
    EXPECT_EQ(vector[2], 0.0f);
    EXPECT_EQ(vector[3], 4.0f);
    EXPECT_EQ(rows->VecClear(nullptr), nullptr);

    int unit = 0;
    LevelInformation information{};
    FaceTalkEntry faces[1] = {{-1, nullptr, nullptr}};
    g_scriptLevelState.levelInformation = &information;
    g_scriptLevelState.faceTalkTable = faces;
    g_scriptLevelState.movieVersion = 2;
    // The address only stands in for a unit. It is compared with null and must not be followed.
    g_scriptLevelState.lastPlayerUnit = reinterpret_cast<CHLO*>(&unit);
    rows->ScriptFuncsInit();
    EXPECT_EQ(g_scriptLevelState.levelInformation, nullptr);
    EXPECT_EQ(g_scriptLevelState.faceTalkTable, nullptr);
    EXPECT_EQ(g_scriptLevelState.movieVersion, -1);
    // The two rows clear different things: the init row forgets the tables and sets the movie
    // version to -1 but keeps the last player unit, which goes only at the shut-down.
    EXPECT_NE(g_scriptLevelState.lastPlayerUnit, nullptr);
    rows->ScriptFuncsShutdown();
    EXPECT_EQ(g_scriptLevelState.lastPlayerUnit, nullptr);

    // With no game or mission the flags read 0.
    EXPECT_EQ(rows->GameGetRestoreFlag(), 0);
    EXPECT_EQ(rows->LevelAnimsKept(), 0);
    // Without a mission there is nowhere to add the objective, and the caller gets kNoKey in place
    // of a key.
    EXPECT_EQ(rows->MissionAddObjective(0x1234u, -1, -1, -1, 0, 0.0f), CMission::kNoKey);
}

// The mission rows: an objective added with its notes (four slots, the fifth note is dropped),
// shown (with notify, the HUD's new-objective notice) and then current.
TEST(ScriptLevelRowsTest, MissionRowsAddNoteAndShowObjectives) {
    const GameFuncs* rows = GetGameFuncs();
    CMission mission;
    g_pMission = &mission;
    // The list is global and may hold notices of earlier tests, which would upset the count of one
    // below.
    g_hudMessagesShown.shown.clear();
    const int first = rows->MissionAddObjective(0x1111u, -1, -1, -1, 7, 0.5f);
    const int second = rows->MissionAddObjective(0x2222u, -1, -1, -1, 0, 0.0f);
    ASSERT_NE(first, CMission::kNoKey);
    EXPECT_EQ(second, first + 1);
    // The notes run from 0x101 to 0x105. The four slots take 0x101 to 0x104 and the fifth note
    // finds none free.
    for (uint32_t note = 1; note <= 5; ++note) rows->MissionAddObjectiveNote(second, 0x100u + note);
    // This pointer is used again after five more objectives have been added, so the test relies on
    // the mission leaving its objectives at the same address.
    const MissionObjective* objective = mission.FindObjective(second);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->notes[0], 0x101u);
    EXPECT_EQ(objective->notes[3], 0x104u);
    EXPECT_EQ(objective->flags & OBJ_SHOWN, 0) << "added hidden";
    EXPECT_EQ(objective->mapOverlay, nullptr);
    // The map overlay by its index in the mission's list; -1, bit 7 and an index past the end name none.
    ASSERT_EQ(mission.AddMapOverlay("first", -1), 0);
    ASSERT_EQ(mission.AddMapOverlay("second", -1), 1);
    // With two overlays the valid indices are 0 and 1. 0x81 is 1 with bit 7 set and must not be
    // taken for the second overlay; 2 is the first index past the end.
    const struct { int32_t overlay; const char* name; } overlays[] = {{1, "second"}, {0, "first"}, {-1, nullptr},
                                                                      {0x81, nullptr}, {2, nullptr}};
    for (const auto& row : overlays) {
        const MissionObjective* added = mission.FindObjective(rows->MissionAddObjective(0x3333u, -1, -1, row.overlay, 0, 0.0f));
        ASSERT_NE(added, nullptr) << row.overlay;
        if (row.name == nullptr) {
            EXPECT_EQ(added->mapOverlay, nullptr) << row.overlay;
        } else {
            ASSERT_NE(added->mapOverlay, nullptr) << row.overlay;
            EXPECT_STREQ(added->mapOverlay->name, row.name);
        }
    }
    // The first objective was added earlier but is still hidden, so showing the second makes the
    // second current. The 1 asks for the notice, and as adding objectives sends none, the list
    // then holds exactly one.
    rows->MissionShowObjective(second, 1);
    EXPECT_NE(objective->flags & OBJ_SHOWN, 0);
    EXPECT_EQ(mission.currentObjective, objective) << "the first shown objective not completed";
    ASSERT_EQ(g_hudMessagesShown.shown.size(), 1u);
    EXPECT_EQ(g_hudMessagesShown.shown[0].stringId, 0x3DE89A5Au);
    rows->MissionShowObjective(0x7F, 0);  // no such objective: nothing happens
    // 7 was the fifth argument when the first objective was added; reading it at the end shows
    // that the later calls left that objective alone.
    EXPECT_EQ(mission.FindObjective(first)->valueA, 7);
    // The mission is a local of this test, so the global must not keep its address past the end.
    g_pMission = nullptr;
}

}  // namespace
