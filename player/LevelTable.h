// The running level module's table of entries, as the game calls them. A non-null table marks a
// running level; it is set when the module's set-up returns it and cleared when the level ends.
#pragma once

#include "player/script/LevelContract.h"

extern LevelFuncs* g_pLevelTable;

// The one door for level events: sends the event to the running level (nothing when no level
// runs) and writes it to the event log. LevelOnEvent's answer, or 0. The game's senders fill their
// blocks through player/LevelEvents.h.
int SendLevelEvent(int code, int* args);

// Wall time spent inside the level's code (with the rows it calls), for the level benchmark: the
// outermost calls of LevelUpdate and LevelOnEvent only, so that an event a row sends from inside
// LevelUpdate is counted once, in LevelUpdate; and the game's whole in-game frames. Only calls
// made inside a timed frame count (the level's start, a frame of its own, does not).
struct LevelCallTimes {
    int64_t updateNs = 0;
    int64_t eventNs = 0;
    int64_t frameNs = 0;
    int32_t updates = 0;
    int32_t events = 0;
    int32_t frames = 0;
    // The level's own time in the slowest timed frame after the first (which sets the mission up),
    // and that frame's number (from 0).
    int64_t worstFrameLevelNs = 0;
    int32_t worstFrame = -1;
};
const LevelCallTimes& GetLevelCallTimes();
// The level's time in each of the first timed frames (at most kLevelFrameSamples), for a median.
constexpr int kLevelFrameSamples = 8192;
int GetLevelFrameSamples(const int64_t** samples);
void ResetLevelCallTimes();
// LevelUpdate as the in-game frame calls it (nothing when no level runs), timed.
void CallLevelUpdate();
// Around one in-game frame.
void BeginTimedFrame();
void EndTimedFrame();
