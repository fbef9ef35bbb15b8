// Level17, the town: the opening attack, the crowd in changing places, the café scene, the woman
// and the guard who question the player, the dog drawn off with food, bystanders who hide, and the
// goons who break down the sewer door. This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/frame/SectionTimes.h"
#include "levels/Level17/Level17State.h"

extern LevelState levelState;

// A few literal ids to loop over (a module has no standard containers): List({1, 2, 3}).
template <size_t N>
struct IdList {
    int32_t items[N];
    const int32_t* begin() const { return items; }
    const int32_t* end() const { return items + N; }
};
template <size_t N>
IdList<N> List(const int32_t (&items)[N]) {
    IdList<N> out{};
    for (size_t i = 0; i < N; ++i) out.items[i] = items[i];
    return out;
}

constexpr int32_t kPlayer = 56;
constexpr int32_t kCompanion = 57;
constexpr int32_t kDog = 29;
constexpr int32_t kWoman = 94;
constexpr int32_t kGuard70 = 70;
constexpr int32_t kPushable = 104;
constexpr int32_t kDoor = 40;
constexpr int32_t kUnit89 = 89;

enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

struct Level17Banks {
    LevelBanks standard;
    OwSoundBank* female = nullptr;
};
extern Level17Banks banks;
extern int32_t runState;  // 2: the per-frame checks run

constexpr int32_t kCrowdCount = 8;
extern const int32_t kCrowd[kCrowdCount];

inline int32_t& F(Flag flag) { return levelState.flags[flag]; }
LevelTimers Timers();
void StartTimer(int32_t timer);
void StartTimerFor(int32_t timer, float seconds);
void StopTimer(int32_t timer);
bool TimerRuns(int32_t timer);
bool In(int32_t region);  // the player's unit stands in the region
void SayLine(int32_t unit, int32_t line, float range);
void ClearLine();
void StopCrowdChatter();
void SetCrowdStage(int32_t stage);
void SettleCrowd();
void CrowdIdleAction(int32_t unit);
void SendGoonsToPosts();
void DogAttacks();
void WaypointPosition(int32_t waypoint, float out[3]);
void ObjectPosition(int32_t object, float out[3]);
