// Save files (".sav") read as the load menu reads them, and when accepted, the level state
// restored as the game restores a loaded game: the level's own block, the objects, the monitor,
// the objectives, the breakable instances, the timers, the props, the players and the seats.
// When the demo level is built (its data and module beside the program, or in the folder
// OSTWICK_FUZZ_GAME names), the game is started headless once and each accepted input starts the
// demo level again and restores into it, so the object records reach the readers of the yard's
// features, building, door and guards (units of the base kind, as owhlo makes them). Otherwise
// the world is the neutral one of the game links, where every object record is skipped by its
// size. The input is the front of the 264,908-byte image (the rest is zero); an input whose first
// byte is 0xFF is written as it stands, so that wrong sizes are tried too. The seeds "objects-*"
// are fronts of demo yard saves. "objects-yard-*" were written by `owhlo run` of the scenario
// data/objects/scenarios/yard-save.scn (cut after the breakables): the guards' unit records, a
// feature destroyed and one tumbling, the fallen hut and the door, then the same with a record
// whose object is gone and a record naming an object of another type. The older four were made
// before the yard had its guards: the level start counts the records of the running level, so in
// the demo they are read out of step and skipped by their sizes. "ai-brains-monitor" is the front
// of a save of the running demo level through the detection monitor (its soldiers' brains and the
// monitor in an alarm); "ai-hostile-seats" runs through the seat table with a brain count of 33,
// a brain record of type 40, monitor sides 7 and -1 with cursors naming objects of other kinds,
// and seats on no waypoint with unknown occupants.
#include "FuzzSupport.h"

#include "Core/Clock.h"
#include "objects/HLOFactory.h"
#include "tests/support/TestUnit.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HeadlessLevel.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "player/LevelTable.h"
#include "shell/Game.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FuzzTimeSource : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(counter / 10'000); }
    void Yield() override {}
    int64_t counter = 20'000'000;
};

// A level whose own block is 24 bytes.
uint8_t g_fuzzLevelState[24];
const char* FuzzLevelLoad(const char* src)
{
    for (uint8_t& byte : g_fuzzLevelState) byte = static_cast<uint8_t>(*src++);
    return src;
}
int FuzzLevelEvent(int, int*) { return 1; }
LevelFuncs g_fuzzLevel{nullptr, nullptr, &FuzzLevelEvent, nullptr, &FuzzLevelLoad, nullptr};

// The game started headless with the demo level running, made on first use and kept for the run;
// null when the demo level is not built.
owhlo::CHeadlessLevel* DemoGame()
{
    static owhlo::CHeadlessLevel* game = []() -> owhlo::CHeadlessLevel* {
        const char* named = std::getenv("OSTWICK_FUZZ_GAME");
        const std::string folder = named != nullptr ? named : plat::ProgramDirectory();
        if (!std::filesystem::exists(folder + "/data/Demo.env") || !std::filesystem::exists(folder + "/levels/Demo.so"))
            return nullptr;
        auto* made = new owhlo::CHeadlessLevel;
        SetExtraHLOKinds(&CHLOTestUnit::RegisterAsSoldierKind);
        if (!made->StartGame(folder + "/data", folder + "/levels") || !made->StartLevel("Demo", 1)) {
            std::fprintf(stderr, "fuzz save: the demo level did not start: %s\n", made->GetFailure().c_str());
            std::abort();
        }
        return made;
    }();
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The game keeps its own file layer once it runs: the folder is made before it starts.
    static bool begun = false;
    if (!begun) fuzz::Begin();
    begun = true;
    owhlo::CHeadlessLevel* game = DemoGame();
    if (game == nullptr) fuzz::Begin();
    static FuzzTimeSource source;
    static CClock gameClock(&source);
    static CClock realClock(&source);
    g_pGameClock = &gameClock;
    g_pRealClock = &realClock;

    std::vector<uint8_t> image;
    if (size > 0 && data[0] == 0xFF) {
        image.assign(data + 1, data + size);
    } else {
        image.assign(kSaveFileSize, 0);
        std::copy(data, data + (size < kSaveFileSize ? size : kSaveFileSize), image.begin());
    }
    const std::string path = fuzz::WriteFile("fuzz.sav", image.data(), image.size());
    if (game != nullptr) {
        game->LoadSaveFile(path);
        game->TakeReports();
        return 0;
    }

    ResetStageTable(g_stageTable);
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetCampaignComplete(0);
    g_stageSequencer.SetRequest(SR_NONE);
    {
        CGame game;
        CMission mission;
        CTimerManager timers;
        CLinearBuffer timerHeap(64 * 1024, "Fuzz Heap");
        timers.SetClocks(&gameClock, &realClock);
        timers.SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
        timers.allocateStorage(&timerHeap);
        CDetectionMonitor monitor;
        SeatTable seats;
        seatTableClear(&seats);
        g_pGame = &game;
        g_pMission = &mission;
        g_pTimerManager = &timers;
        g_pDetectionMonitor = &monitor;
        g_pSeatTable = &seats;
        g_pLevelTable = &g_fuzzLevel;

        const std::u16string name(path.begin(), path.end());
        if (readSaveFile(name.c_str(), &game)) restoreLevelState(&game);

        g_pGame = nullptr;
        g_pMission = nullptr;
        g_pTimerManager = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pSeatTable = nullptr;
        g_pLevelTable = nullptr;
    }
    g_stageSequencer.ClearStage();
    ResetStageTable(g_stageTable);
    return 0;
}
