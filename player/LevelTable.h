// The running level module's table of entries, as the game calls them. A non-null table marks a
// running level; it is set when the module's set-up returns it and cleared when the level ends.
#pragma once

#include "player/script/LevelContract.h"

extern LevelFuncs* g_pLevelTable;

// Sends an event to the running level; 0 when no level runs or it did not handle the event.
int SendLevelEvent(int code, int* args);
