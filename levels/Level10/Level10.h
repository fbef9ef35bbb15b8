// Level10, the roll call and the gate escape: the player's unit (160) gets a uniform, a knife and a
// stamped pass, reaches the roll call in time, escorts two prisoners through the camp gate to the
// exit officer and takes the timetable. The camp around him is kept alive by its population
// (Level10Camp.cpp). This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/frame/SectionTimes.h"
#include "levels/Level10/Level10State.h"

extern LevelState levelState;

// Units, items and other ids of the level's data.
constexpr int32_t kPlayer = 160;
constexpr int32_t kPrisoner140 = 140;
constexpr int32_t kPrisoner141 = 141;
constexpr int32_t kGateOfficer = 136;
constexpr int32_t kGateChecker = 515;
constexpr int32_t kExitOfficer = 444;
constexpr int32_t kKommandant = 450;
constexpr int32_t kCompanion = 451;
constexpr int32_t kAide = 173;
constexpr int32_t kFerret = 150;
constexpr int32_t kUnit149 = 149;
constexpr int32_t kTailor = 147;
constexpr int32_t kGuard459 = 459;
constexpr int32_t kUnit460 = 460;
constexpr int32_t kUnit205 = 205;
constexpr int32_t kUnit188 = 188;
constexpr int32_t kGate = 163;
constexpr int32_t kUniform = 439;
constexpr int32_t kKnife = 167;
constexpr int32_t kPass = 538;
constexpr int32_t kStampedPass = 537;
constexpr int32_t kTimetable = 458;
constexpr int32_t kChatterUnit = 553;

// Objective keys A to J, as MissionAddObjective answered them.
enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_F, OBJ_G, OBJ_H, OBJ_I, OBJ_J, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }
void Complete(ObjectiveIndex index);
void Show(ObjectiveIndex index);

struct Level10Banks {
    LevelBanks common;
    OwSoundBank* officer = nullptr;
};
extern Level10Banks banks;

// The last context query's kind (0 to 9); not saved.
extern int32_t contextKind;

LevelTimers Timers();
bool Monitor();  // the detection monitor is on
bool PlayerIn(int32_t region);
bool UnitIn(int32_t unit, int32_t region);

// Speech: the ambient line stopped first, then the blocking line recorded in the block.
void StopAmbientLine();
void SayLine(int32_t unit, int32_t line);
void ClearLine();

// Requests one of the level's cut-scenes (6 and the number kept). An ending the game refuses is
// ended at once, as its end would.
void RequestCutScene(const char* name, int32_t number);
void CutSceneEnded(int32_t number);

void SetGateChecker(int32_t on);
void OpenCampGate();
void StartRollCallCountdown();
void StartInspectionConversation();
void EnterCampZone(int32_t zone);

// The camp population (Level10Camp.cpp).
void ProximityRefresh();
void ProximityUpdate();
void ProximityZones();
void SetProximityZone(int32_t zone);
void NextIdleAction(int32_t id);
void SetOutsideGroup(int32_t on);
void AmbientChatter();
void CampUnitSpawned(int32_t unit, int32_t point);
void CampUnitRetired(int32_t unit);
void CampUnitAtWaypoint(int32_t unit);
bool IsSpawnedCampUnit(int32_t unit);
bool IsIdleCampUnit(int32_t unit);  // the units whose finished animation calls NextIdleAction
// The proximity update's frame counter and list index, outside the block.
void ResetCampCounters();
// The most draws of event 66's waypoint and the most tries of a zone's slot search.
constexpr int32_t kSpawnWaypointDraws = 16;
constexpr int32_t kSlotSearchTries = 11;
constexpr int32_t kCampPrisonerCount = 11;
extern const int32_t kCampPrisoners[kCampPrisonerCount];
