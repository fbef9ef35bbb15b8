// Level19, the resistance rescue: the player's unit (127) frees two captured resistance members,
// fights through areas fed by spawn points, plants a charge and fires a plunger that chains blasts
// through a building as a convoy passes, then takes a dossier from the convoy's officers. This
// header holds what the module's sources share.
#pragma once

#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level19/Level19State.h"

extern LevelState levelState;

// A short fixed list of ids for a range loop: Ids({155, 156, 157}).
template <int N>
struct IdList {
    int32_t ids[N];
    const int32_t* begin() const { return ids; }
    const int32_t* end() const { return ids + N; }
};
template <int N>
IdList<N> Ids(const int32_t (&ids)[N]) {
    IdList<N> list{};
    for (int i = 0; i < N; ++i) list.ids[i] = ids[i];
    return list;
}

constexpr int32_t kPlayer = 127;
constexpr int32_t kGuard = 129;
constexpr int32_t kPrisoner = 130;
constexpr int32_t kPrisoner2 = 131;
constexpr int32_t kArlise = 220;
constexpr int32_t kLine849 = 849;

enum ObjectiveIndex : int32_t { O1, O2, O3, O4, O5, O6, O7, O8, O9, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }
extern LevelBanks banks;

// The soldier of spawn point i (index 0 unused).
extern const int32_t kSpawnSoldiers[kSpawnPointCount];
bool IsWaveSoldier(int32_t unit);
bool PlayerIn(int32_t region);
bool UnitIn(int32_t unit, int32_t region);

LevelTimers Timers();
void StartTimer(int32_t i);
void StopTimer(int32_t i);
void SayBlocking(int32_t unit, int32_t line);
void ClearBlocking();
void ArmSpawnPoint(int32_t i);
void StopSpawnPoint(int32_t i);
void DisableSpawnPoint(int32_t i);
void CheckAreaCleared();
void GuardTurnsOnPlayer();
void EndBriefing();
void StartGuardQueue();
void HaltRearTruck();
void StopConvoy();
void CutRoutes();
void FailMission(uint32_t message);
void PlayCutScene(const char* name, int32_t number);
void CutSceneEnded(int32_t number);
