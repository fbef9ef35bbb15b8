// Level16, the railway station: the goods yard with its trains and steam valve, the military yard
// with its alarm and steam taps, and the concourse with its civilians, the arrest, the ticket
// office and the identity check at the platform gate. This header holds what the module's sources
// share: the block, the banks and objective keys, the emitter handles and the shared routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/frame/SectionTimes.h"
#include "levels/Level16/Level16State.h"

extern LevelState levelState;

// A few literal ids to loop over (a module has no standard containers): List<int32_t>({1, 2, 3}).
template <typename T, size_t N>
struct ListOf {
    T items[N];
    const T* begin() const { return items; }
    const T* end() const { return items + N; }
};
template <typename T, size_t N>
ListOf<T, N> List(const T (&items)[N]) {
    ListOf<T, N> out{};
    for (size_t i = 0; i < N; ++i) out.items[i] = items[i];
    return out;
}

constexpr int32_t kPlayer = 87;
constexpr int32_t kClerk = 75;
constexpr int32_t kGateGuard = 83;
constexpr int32_t kGateGuard2 = 84;
constexpr int32_t kSoldier77 = 77;
constexpr int32_t kSoldier78 = 78;
constexpr int32_t kArrested = 93;
constexpr int32_t kSteamSoldier = 92;
constexpr int32_t kSeated68 = 68;
constexpr int32_t kSeated69 = 69;
constexpr int32_t kSoldier120 = 120;
constexpr int32_t kPlatformTrain = 170;
constexpr int32_t kMoneyItem = 128;
constexpr int32_t kPapersItem = 45;
constexpr int32_t kTicketItem = 127;
constexpr int32_t kTapTool = 123;

enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

struct Level16Banks {
    LevelBanks standard;
    OwSoundBank* train = nullptr;
};
extern Level16Banks banks;

// The looping emitters, released through their addresses (the row clears the handle, so a second
// release of the same emitter does nothing).
struct Level16Emitters {
    uint32_t siren = 0;
    uint32_t rumble = 0;
    uint32_t steam = 0;
    uint32_t hiss = 0;
};
extern Level16Emitters emitters;
void ReleaseEmitter(uint32_t& handle);
uint32_t StartLoopingEmitter(OwSoundBank* bank, int32_t sound);

// The interaction event 42 offered (0 none, 1 to 10), used by event 21.
extern int32_t pendingInteraction;
// The conversation queue; 100 until the first one is made.
extern int32_t conversationQueue;
constexpr int32_t kNoQueue = 100;
void StopConversationQueue();

// The identity check's records at the platform gate (the game keeps their addresses).
extern IdCheckLines ticketCheck;       // 850, 0, 775, 776
extern IdCheckLines boughtTicketCheck; // 850, 0, 775, 777
extern IdCheckLines papersCheck;       // 0, 0, 0, 775

LevelTimers Timers();
bool Alarm();  // the detection monitor is on
bool PlayerIn(int32_t region);      // PlayerInRegion
bool PlayerUnitIn(int32_t region);  // the player's own unit
void StartTimer(int32_t timer);
void StopTimer(int32_t timer);
bool TimerRuns(int32_t timer);

void SayBlockingLine(int32_t unit, int32_t line, float range);
void SayLevelLine(int32_t unit, int32_t line, float range);
void ClearLine();

void SetAlarm(bool on);
void AssignReinforcement(int32_t unit);
void BlowCover();
void StopGuardTalk();
void SteamOff();
void CompleteLevel();
void CoverBlownAfterCutScene();
void ArmTicketCheck();
void QueueArrestLines(const int32_t (*lines)[2], int32_t count, int32_t state);
