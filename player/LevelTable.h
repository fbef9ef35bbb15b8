// The running level module's table of entries, as the game calls them. A non-null table marks a
// running level; it is set when the module's set-up returns it and cleared when the level ends.
#pragma once

#include <cstdint>
#include <vector>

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
    // The player's side of the frame outside the level's calls (the local players with their unit
    // control and context actions, the key map, the player cameras with their constraint, the
    // weapon sight): PlayerShareTimer's scopes.
    int64_t playerNs = 0;
    // Each timed frame's whole time, the level's part and the player's part of it, in frame order
    // (for the median and the worst frame); kept only after KeepLevelFrameTimes, so a long game
    // does not grow them.
    bool keepFrames = false;
    std::vector<int64_t> frameTimesNs;
    std::vector<int64_t> frameLevelNs;
    std::vector<int64_t> framePlayerNs;
    std::vector<uint32_t> frameNumbers;  // each one's number as the event log gives it
};
const LevelCallTimes& GetLevelCallTimes();
void ResetLevelCallTimes();
void KeepLevelFrameTimes();
// Whether a timed in-game frame is under way, and the level's time so far (for the player's scopes,
// which leave out the level calls made inside them).
bool InTimedFrame();
int64_t FrameClockNs();
int64_t LevelCallNsSoFar();
void AddPlayerShareNs(int64_t ns);
// LevelUpdate as the in-game frame calls it (nothing when no level runs), timed.
void CallLevelUpdate();
// Around one in-game frame; the end is given the frame's number in the event log.
void BeginTimedFrame();
void EndTimedFrame(uint32_t frameNumber);
