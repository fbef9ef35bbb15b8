// LevelA, the campaign's prologue aboard a bomber in formation: fires to put out against a
// countdown, a gun to man against two pools of fighters, and a bail-out. This header holds what the
// module's sources share: the block, the banks and objective keys, the deadline slots and the
// routines that the story (LevelA.cpp, LevelAEvents.cpp) and the air battle (LevelABattle.cpp) call
// of each other.
#pragma once

#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/LevelA/LevelAState.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 8;
constexpr int32_t kCrewman = 5;      // seated on seat 31; most lines, hints and reminders
constexpr int32_t kCrewman6 = 6;
constexpr int32_t kGunner = 12;
constexpr int32_t kBurningGunner = 144;
constexpr int32_t kTalkObject = 11;  // sounds 769 in conversations; event 47's object

struct LevelABanks {
    OwSoundBank* music = nullptr;
    OwSoundBank* level = nullptr;
    OwSoundBank* lighter = nullptr;
    OwSoundBank* speech = nullptr;
    OwSoundBank* gun = nullptr;
    OwSoundBank* metal = nullptr;
};
extern LevelABanks banks;

// Objective keys A to F, as MissionAddObjective answered them.
enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_F, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

// ---- Deadline slots ------------------------------------------------------------------------------

// The game clock as a float; a slot armed "now + ms" holds this plus the milliseconds.
float NowMs();
void Arm(int32_t slot, float milliseconds);
void Disarm(int32_t slot);
// The per-frame pass over the slots (status 2).
void TimerUpdate();

// ---- Story operations (LevelA.cpp, LevelAEvents.cpp) ---------------------------------------------

bool CrewQuiet();
void SayLine(int32_t unit, int32_t line);  // the blocking line, spoken flat
void ClearLine();
int32_t LastLine();                        // the blocking line's sound id (the word's low 16 bits)
void StartConversation(int32_t number);
void AbortToFailure();
void FormationLost();
void WinMission();
void HitLeadBomber();
void KillGunner();
void StartBailOut();
// The story checks that the air battle's frame update runs at their places.
void CrewReminders();
void StoryChecks();
void AbandonRequest();

// ---- The air battle (LevelABattle.cpp) -----------------------------------------------------------

extern const int32_t kFighterIds[kFighterCount];

// LevelInit's part: the propellers' rotations and the gunners' first shot times.
void BattleLevelInit();
// FirstFrameInit's part: the fighters' options, camera effect, half-health threshold and fog.
void BattleFirstFrame();
// Once per module load, on the first LevelUpdate.
void SetFlakPoints();
// While the game clock runs: the scrolling layers, then the flak bursts while they are on.
void ScrollLayers();
void FlakBursts();
void FlightUpdate();
void FighterSequenceUpdate();
void RestartBobbing();
void BomberHit(BomberIndex bomber);
void StartBomberDown(BomberIndex bomber);
void FlakBlast();
void FlakHit();
void BoardGun();
// Event 10 at a fighter's end waypoint, event 8 and event 32.
void FighterReachedWaypoint(int32_t unit, int32_t waypoint);
void FighterDestroyed(int32_t object);
void BomberDamaged(int32_t bomber, int32_t attacker);
// Every fighter hidden, in table order.
void HideFighters();
