/*
 * Forwards each HLO query to the function pointer installed in one shared table,
 * g_cutSceneObjectQueries, and gives a fixed neutral answer when that pointer, or the object asked
 * about, is null. The table is read again on each call, so installing or clearing a pointer takes
 * effect at once.
 */
#include "media/cutscene/CutSceneObjectQueries.h"

CutSceneObjectQueries g_cutSceneObjectQueries;

int HLOGetType(const CHLO* hlo) {
    return hlo && g_cutSceneObjectQueries.getType ? g_cutSceneObjectQueries.getType(hlo) : 0;
}

uint32_t HLOGetSoundKey(const CHLO* hlo) {
    return hlo && g_cutSceneObjectQueries.getSoundKey ? g_cutSceneObjectQueries.getSoundKey(hlo) : 0;
}

int HLOGetInstancePosition(const CHLO* hlo, FVEC3* position) {
    // A 0 from this check leaves position unwritten, so a caller must test the result before using
    // the vector.
    if (!hlo || !position || !g_cutSceneObjectQueries.getPosition) return 0;
    return g_cutSceneObjectQueries.getPosition(hlo, position);
}

void HLOSetTalking(CHLO* hlo, int talking) {
    if (hlo && g_cutSceneObjectQueries.setTalking) g_cutSceneObjectQueries.setTalking(hlo, talking);
}

int HLOGetTalking(const CHLO* hlo) {
    return hlo && g_cutSceneObjectQueries.getTalking ? g_cutSceneObjectQueries.getTalking(hlo) : 0;
}

void HLOStartConversation(CHLO* hlo, const CActorConv* lines) {
    if (hlo && g_cutSceneObjectQueries.startConversation) g_cutSceneObjectQueries.startConversation(hlo, lines);
}

int32_t HLOGetIDFromScriptName(uint32_t nameHash) {
    return g_cutSceneObjectQueries.getIdFromScriptName ? g_cutSceneObjectQueries.getIdFromScriptName(nameHash) : -1;
}

CHLO* HLOFindByScriptName(uint32_t nameHash) {
    return g_cutSceneObjectQueries.findByScriptName ? g_cutSceneObjectQueries.findByScriptName(nameHash) : nullptr;
}

float HLOGetBoundingRadius(const CHLO* hlo) {
    return hlo && g_cutSceneObjectQueries.getBoundingRadius ? g_cutSceneObjectQueries.getBoundingRadius(hlo) : 0.0f;
}
