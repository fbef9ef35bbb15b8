// Stand-in for the AI subsystem's operations that the shell's flows call (the collective, the
// seats' stand-up pass, the detection monitor's level operations, the impact banks, the giblets,
// the two-player layout), until the AI subsystem exists.
// Each call is written to the service trace; answers are the neutral ones unless a test sets
// g_aiStandIn. The detection monitor's update already runs its slow-object slices (a feature, a
// target and a building a frame, in list order); the AI's own kinds join them with their issues.
#pragma once

#include <cstdint>

struct AIStandInAnswers {
    int32_t alarmUp = 0;         // the detection monitor's alarm
    int32_t alarmHasTarget = 0;  // ... and it has a target
    int32_t chasers = 0;         // units whose behaviour chases the player
};
extern AIStandInAnswers g_aiStandIn;

void CreateCollectiveManager();
void DeleteCollectiveManager();
void ResetCollectiveManager();
void UpdateCollectives();
void CreateDetectionMonitorForLevel();
void StartDetectionMonitor();
// Once per in-game frame after the objects' update: the monitor's slices.
void UpdateDetectionMonitor();
// The slow-object slices alone: SliceUpdate of one feature, one target and one building, each
// kind's cursor moving on through the active lists of the four players.
void RunSlowObjectSlices();
class CHLO;
// An object switched on or off (features tell it): a cursor on an object switched off moves on.
void DetectionMonitorOnActivate(CHLO* hlo, int on);
// An object being deleted: no cursor keeps it.
void DetectionMonitorForget(const CHLO* hlo);
// A unit's brain ends its identity check: the check-ID behaviour's state word is cleared and the
// idle behaviour restarts the unit's patrol.
void AIBrainEndCheckId(CHLO* unit);
int32_t DetectionAlarmUp();
int32_t DetectionAlarmHasTarget();
int32_t CountPlayerChasers();
void StandUpSeatedOccupants();
// The impact banks and the giblet models.
void LoadHitEffects();
void LoadGibletModels();
void StepTwoPlayerLayout();
