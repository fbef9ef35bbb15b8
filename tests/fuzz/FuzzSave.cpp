// Save files (".sav") read as the load menu reads them, and when accepted, the level state
// restored after the level start as the game restores it: the level's own block, the objects,
// the monitor, the objectives, the breakable instances, the timers, the props, the players and
// the seats. The world is the neutral one of the game links (no objects yet), so records are
// skipped by their sizes (the seeds "objects-*" hold the front of a demo yard save: features at
// rest, tumbling and destroyed, a fallen building and a door, then the same with a record whose
// object is gone, a record of another type and a feature count past the block). The input is
// the front of the 264,908-byte image (the rest is zero); an input whose first byte is 0xFF is
// written as it stands, so that wrong sizes are tried too.
#include "FuzzSupport.h"

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "player/LevelTable.h"
#include "shell/Game.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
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
        ResetSeats(&seats);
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
