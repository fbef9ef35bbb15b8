// The level timer table: N running words and N remaining times (seconds) in the level's block, a
// clock word (game milliseconds of the last tick) and the timers' default lengths outside it.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

// A view of one module's timers; the words stay in the module's block.
struct LevelTimers {
    int32_t* running;
    float* remaining;
    int32_t count;
    uint32_t* clock;
    const float* lengths;
};

// Starts timer i with its default length, or with the time given; stops it. An index outside
// the table does nothing.
void TimerStart(const LevelTimers& timers, int32_t i);
void TimerStartFor(const LevelTimers& timers, int32_t i, float seconds);
void TimerStop(const LevelTimers& timers, int32_t i);
bool TimerRunning(const LevelTimers& timers, int32_t i);

// Once per pass: the time since the last pass (TimeSince on the clock) is taken off every running
// timer in index order; a timer that reaches 0 or less stops and runs its action in the same pass
// (a timer its action starts further on in the table counts this pass's time too).
void TimersRun(const LevelTimers& timers, void (*action)(int32_t timer));
