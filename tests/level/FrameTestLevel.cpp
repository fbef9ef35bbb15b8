// The frame's test module: a level built from levels/frame with a small block, two timers and one
// field used as an index, so that the frame's own rules can be tested without a campaign level.
//   LevelInit: banks "LevelFT...", the standard animation set, two slots and the barter idle table,
//     an empty face-talk table, its files, then ResetLevelState and the restore rule.
//   FirstFrameInit: music 24, hint 0xF1 (the marker the tests count), timer 0 started, status 2.
//   LevelUpdate: the frame's shape; the timer pass; each expiring timer i shows hint 0x100 + i, and
//     timer 0's action starts timer 1 with 0 s (same pass).
//   Events: 0 registers seat 1; 5 keeps [0] as the pick (an index into a table of four hints) and
//     shows the picked hint; 19 succeeds; 20 compares the cut-scene's name; 21 starts "FT_Scene";
//     35 is handled with no action; 36 answers the module's next pseudo-random number; 42 answers
//     17; 60 fails; 77 says a kept line again; 86 is handled with no action.
// Variants built from this file for the build checks: FRAME_TEST_MALLOC, FRAME_TEST_NEW,
// FRAME_TEST_FOPEN and FRAME_TEST_SECOND_EXPORT.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelSpeech.h"
#include "levels/frame/LevelTimers.h"
#include "levels/frame/LevelUtility.h"

#ifdef FRAME_TEST_MALLOC
extern "C" void* malloc(size_t size);
#endif
#ifdef FRAME_TEST_NEW
int* allocated = nullptr;
#endif

struct LevelState {
    int32_t timerRunning[2];
    float timerRemaining[2];
    uint32_t timerClock;
    int32_t sg_gameOrMovieStatus;
    int32_t cutScene;
    int32_t pick;  // index into kPickHints
    int32_t firstFrameRuns;
    int32_t speakerLine;
    int32_t speakerUnit;
    int32_t padding;
};
static_assert(offsetof(LevelState, pick) == 28);
static_assert(offsetof(LevelState, speakerLine) == 36);

LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 48)

namespace {

LevelBanks banks;
const float timerLengths[2] = {3.0f, 1.0f};
const uint32_t kPickHints[4] = {0xA0, 0xA1, 0xA2, 0xA3};
const LevelAnimSlot kSlots[] = {{"SURRENDER", "Surrender.prs"}, {"SHOVEL_SNOW", "Shovel_Snow.prs"}};
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, 2, &levelState.timerClock, timerLengths};
}

void TimerAction(int32_t timer) {
    Game->HudShowHint(0x100u + static_cast<uint32_t>(timer));
    if (timer == 0) TimerStartFor(Timers(), 1, 0.0f);
}

}  // namespace

void LevelInit() {
    LoadStandardBanks("FT", banks);
    Game->AnimLoadStandardSet();
    BindLevelAnimations(kSlots, 2, IDLE_BARTER);
    Game->FaceTalkSetTable(faceTalkTable);
    LoadLevelData("OW_FrameTest.env", "OW_FrameTest.loc", "MAPS_t.img");
    levelState = LevelState{};
    levelState.speakerUnit = -1;
    levelState.timerClock = Game->GetGameTime();
    FinishLevelInit();
#ifdef FRAME_TEST_MALLOC
    if (Game->LevelAnimsKept() == 7) levelState.pick = malloc(1) != nullptr;
#endif
#ifdef FRAME_TEST_NEW
    if (Game->LevelAnimsKept() == 7) allocated = new int(1);
#endif
#ifdef FRAME_TEST_FOPEN
    if (Game->LevelAnimsKept() == 7) std::fopen("x", "r");
#endif
}

void FirstFrameInit() {
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->HudShowHint(0xF1);
    TimerStart(Timers(), 0);
    levelState.sg_gameOrMovieStatus = 2;
    ++levelState.firstFrameRuns;
}

void LevelUpdate() {
    RunFirstFrameOnce();
    if (levelState.sg_gameOrMovieStatus != 2) return;
    if (Game->MissionGetEndState() != 0) return;
    TimersRun(Timers(), &TimerAction);
}

int LevelOnEvent(int code, int* args) {
    switch (code) {
    case EvMissionStart::code: Game->SeatAdd(1); return 1;
    case EvItemPickedUp::code:
        levelState.pick = args[EvItemPickedUp::unit] & 3;
        Game->HudShowHint(kPickHints[levelState.pick]);
        return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.music); return 1;
    case EvMovieEnded::code:
        if (LevelTextEqualNoCase(LevelMovieEndFromBlock(args)->name, "ft_scene")) levelState.sg_gameOrMovieStatus = 2;
        return 1;
    case EvContextActionUsed::code:
        StartCutScene("FT_Scene", 1, levelState.sg_gameOrMovieStatus, levelState.cutScene);
        return 1;
    case EvSpeechEnded::code: return 1;
    case EvContextActionQuery::code: args[EvContextActionQuery::answer] = 17; return 1;
    case EvUnitSurrendered::code: MissionFail(banks.music); return 1;
    case EvLevelRestored::code:
        if (levelState.speakerUnit != -1) {
            SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, levelState.speakerUnit, levelState.speakerLine,
                            banks.speech);
        }
        return 1;
    case EvPapersShown::code: return 1;
    case EvApproachReached::code: args[EvApproachReached::answer] = LevelRand(); return 1;
    case EvUnitKilled::code:
        SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, args[EvUnitKilled::unit], 0x12345, banks.speech);
        return 1;
    default: return 0;
    }
}

// The pick indexes a table of four: a saved pick outside it refuses the save.
bool ValidateLoadedState() { return levelState.pick >= 0 && levelState.pick < 4; }

#ifdef FRAME_TEST_SECOND_EXPORT
extern "C" __attribute__((visibility("default"))) int FrameTestSecondExport() { return 1; }
#endif
