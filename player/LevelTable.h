// The running level module's table of entries, as the game calls them. A non-null table marks a
// running level; it is set when the module's set-up returns it and cleared when the level ends.
#pragma once

#include <cstdint>

struct LevelFuncs {
    void (*LevelInit)();                           // called by the module's own set-up only
    int (*LevelUpdate)();                          // once per in-game frame
    int (*LevelOnEvent)(int code, int* args);      // 1 when the level handled the event
    char* (*LevelSave)(char* dst);                 // returns dst behind its block
    const char* (*LevelLoad)(const char* src);     // returns src behind its block
    int (*LevelSaveSize)();                        // the most a level's block takes
};

extern LevelFuncs* g_pLevelTable;

// Sends an event to the running level; 0 when no level runs or it did not handle the event.
int SendLevelEvent(int code, int* args);
