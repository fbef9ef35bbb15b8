// Level14, the train: the player's unit (85) and his companion (86) ride a train that stands still
// while the landscape scrolls past it; passengers are re-seated in whichever carriage the player
// enters, a ticket collector and then a Gestapo inspector check them seat by seat, and the level
// ends with a jump from the train. This header holds what the module's sources share: the block,
// the banks and objective keys, and the routines the update, the event handler, the landscape and
// the inspections call of each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/frame/SectionTimes.h"
#include "levels/Level14/Level14State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 85;
constexpr int32_t kCompanion = 86;
constexpr int32_t kCollector = 139;
constexpr int32_t kInspector = 46;
constexpr int32_t kEscort = 48;
constexpr int32_t kTicketItem = 90;
constexpr int32_t kPassengerTicket = 189;
constexpr int32_t kObjectiveItem = 69;

// The four banks: music, level ("Level14.sbk"), guard ("GermanGuard.sbk"), speech.
struct Level14Banks {
    OwSoundBank* music = nullptr;
    OwSoundBank* level = nullptr;
    OwSoundBank* guard = nullptr;
    OwSoundBank* speech = nullptr;
};
extern Level14Banks banks;

enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

extern const int32_t kInitialListedUnits[kListedCount];

// ---- Utilities --------------------------------------------------------------------------------

LevelTimers Timers();
void StartTimer(int32_t timer);
void StartTimerFor(int32_t timer, float seconds);
void StopTimer(int32_t timer);
bool TimerOn(int32_t timer);
// The tracked speech id, as the block's 16-bit field holds it.
int32_t TrackedLine();
// Lines the level waits for: from the speech bank, or from the level bank (recorded as such, so
// that a load replays it from the same bank).
void SayBlockingLine(int32_t unit, int32_t line);
void SayTrackedLevelLine(int32_t unit, int32_t line);
void ClearBlockingLine();
void StopAmbientLine();
bool MissionOver();
void FailMission();
void MoveToWaypoint(int32_t unit, int32_t waypoint);
bool PlayerHoldsWeapon();  // item 135 or 136

// ---- The train ----------------------------------------------------------------------------------

void PopulateCarriage(int32_t carriage);
void PlayIdleAction(int32_t unit);
void AllPassengersReact();
void RemoveListed(int32_t unit);
// Stops a listed passenger's idle timer.
void StopIdleTimer(int32_t unit);
// Event 52: a unit raised the alarm (also the collector's own alarm when the ticket never came).
void AlarmRaised(int32_t unit);
void EnableSpawnKind(int32_t kind);
void DisableSpawnKind(int32_t kind);
void ReleaseOffDutyGuards();
void StartMission();
void RestoreAfterLoad();
// The level timers' expiries (each source runs its own; false when the timer is not its).
void LevelTimerExpired(int32_t timer);
bool LandscapeTimerExpired(int32_t timer);
bool InspectionTimerExpired(int32_t timer);

// ---- The landscape ------------------------------------------------------------------------------

// The fixed section table and the successor table.
constexpr int32_t kSuccessorMost = 10;
struct SectionRow {
    int32_t hlo;
    float length;
};
extern const SectionRow kSections[kLandscapeCount];
constexpr float kHalfWindow = 40706.4f;
void ResetHitTimes();
void LandscapeInit();
void UpdateLandscape();
void ChooseNextSection(int32_t slot, int32_t previousSlot);
void ExtendLandscape();
int32_t SectionBehindPlayer(int32_t landscape, const float* playerPosition);
int32_t CheckFallenOff(int32_t unit);

// ---- The inspections ----------------------------------------------------------------------------

int32_t PassengerAtStop(int32_t stop);
// Whether a stop's seat is one of the sixteen inspection stops: its index, else -1.
int32_t StopOfSeat(int32_t seat);
// Stores whom the inspector deals with: 85, 86 and -1 as they are, a stop clamped to 0..15.
void SetCurrentPassenger(int32_t value);
void TriggerTicketCollector();
void UpdateCollectorCheck();
void CollectorStopInspecting();
void GestapoStopInspecting();
void StartGestapoArrival(int32_t variant);
void EndGestapoArrival();
void StartGestapoInspection();
void UpdateGestapoCheck();
void InspectionResumptions();
// Event handling for units 139, 46, 48 and the passengers' ticket lines.
void InspectorRouteEnded(int32_t unit);
bool InspectionSpeechEnded(int32_t unit);
void InspectionAlarm(int32_t unit);
void InspectionAlertOver(int32_t unit);
void PlayerTicketAnimationEnded();
