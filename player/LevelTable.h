// The running level module's table of entries, as the game calls them. A non-null table marks a
// running level; it is set when the module's set-up returns it and cleared when the level ends.
#pragma once

#include "player/script/LevelContract.h"

extern LevelFuncs* g_pLevelTable;

// The one door for level events: sends the event to the running level (nothing when no level
// runs) and writes it to the event log. LevelOnEvent's answer, or 0. The game's senders fill their
// blocks through player/LevelEvents.h.
int SendLevelEvent(int code, int* args);
