// Stand-in for the object query interface of the cut-scenes, speech and conversations (until the object subsystem lands):
// what speech and conversations ask of a unit (an HLO): its type, its sound key, its talking
// flag, its instance's position, and the hand-over of a conversation's lines to a soldier. Every answer is neutral (type 0, key 0, not talking, no
// position) unless a test installs its own through g_cutSceneObjectQueries.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CActorConv;
class CHLO;

// The HLO type of a soldier.
constexpr int kHLOTypeSoldier = 1;

struct CutSceneObjectQueries {
    int (*getType)(const CHLO* hlo) = nullptr;
    uint32_t (*getSoundKey)(const CHLO* hlo) = nullptr;
    // The instance's position (its world translation when linked to a parent); 0 without one.
    int (*getPosition)(const CHLO* hlo, FVEC3* position) = nullptr;
    int (*getTalking)(const CHLO* hlo) = nullptr;
    void (*setTalking)(CHLO* hlo, int talking) = nullptr;
    // A soldier takes an actor's lines and the game time as the conversation's start, and
    // marks itself talking; one already talking ignores the hand-over.
    void (*startConversation)(CHLO* hlo, const CActorConv* lines) = nullptr;
    // The cut-scenes' look-ups by script name (case-insensitive hash): the object's id (-1 when
    // none) and the object itself (null when none).
    int32_t (*getIdFromScriptName)(uint32_t nameHash) = nullptr;
    CHLO* (*findByScriptName)(uint32_t nameHash) = nullptr;
    // The bounding-sphere radius of the object's instance; 0 without one.
    float (*getBoundingRadius)(const CHLO* hlo) = nullptr;
};

extern CutSceneObjectQueries g_cutSceneObjectQueries;

int HLOGetType(const CHLO* hlo);
uint32_t HLOGetSoundKey(const CHLO* hlo);
int HLOGetInstancePosition(const CHLO* hlo, FVEC3* position);
int HLOGetTalking(const CHLO* hlo);
void HLOSetTalking(CHLO* hlo, int talking);
void HLOStartConversation(CHLO* hlo, const CActorConv* lines);
int32_t HLOGetIDFromScriptName(uint32_t nameHash);
CHLO* HLOFindByScriptName(uint32_t nameHash);
float HLOGetBoundingRadius(const CHLO* hlo);
