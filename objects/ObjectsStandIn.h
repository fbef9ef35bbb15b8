// Stand-in for the objects subsystem's operations that the shell's flows call (the HLO manager,
// the statistics readers and look-ups, critters, the climb-box cache, giblets, hit effects, the
// link-object table, boids), until that subsystem exists. Each call is written to the service
// trace; answers are the neutral ones ("nothing there") unless a test sets g_objectsStandIn.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Vector.h"

struct ObjectsStandInAnswers {
    int32_t playerUnitId = -1;    // the player's object; -1 when there is none
    int32_t playerOutOfPlay = 0;  // the player's out-of-play flag
    float playerPosition[3] = {};  // where the player's object stands (when there is one)
    std::string failingReader;    // the statistics reader (by name) that reports a failure
};
extern ObjectsStandInAnswers g_objectsStandIn;

void CreateHLOManager(int32_t players, int32_t types, int32_t flag);
void DeleteHLOManager();
void UpdateHLOs();
void PurgeHLOs();
void HLOLevelStartAll();
void AssignHLOIdentifiers();
void BuildHLOLookup();
void InstallHLOTypeHooks();
int32_t PlayerUnitId();
int32_t PlayerOutOfPlay();
// The player's object's position; false when there is no player object.
bool PlayerPosition(FVEC3* position);

void CreateCritterManager();
void DeleteCritterManager();
void InitialiseCritterGroups();
void UpdateCritterGroups();
void CreateClimbBoxCache();
void DeleteClimbBoxCache();
void RebuildClimbBoxCache();
void LoadGibletModels();
void LoadHitEffects();
void FillLinkObjectTable();
void ShutDownBoids();
void LoadStatModels();
void FreeStatTables();

// One statistics reader of the game data tables: 1 when the text was taken in.
int RunStatReader(const char* reader, const char* text, uint32_t size, int32_t argument);
