#include "player/LevelTable.h"

LevelFuncs* g_pLevelTable = nullptr;

int SendLevelEvent(int code, int* args) {
    if (!g_pLevelTable || !g_pLevelTable->LevelOnEvent) return 0;
    return g_pLevelTable->LevelOnEvent(code, args);
}
