/*
 * Counts timers down in words that the caller's view points to, so nothing is stored here.
 * Starting sets the running word and the remaining time; TimersRun takes one elapsed time, read
 * once, off the running timers.
 */
#include "levels/frame/LevelTimers.h"

#include "levels/frame/LevelFrame.h"

namespace {

bool TimerInTable(const LevelTimers& timers, int32_t i) { return i >= 0 && i < timers.count; }

}  // namespace

void TimerStart(const LevelTimers& timers, int32_t i) {
    if (TimerInTable(timers, i)) TimerStartFor(timers, i, timers.lengths[i]);
}

void TimerStartFor(const LevelTimers& timers, int32_t i, float seconds) {
    if (!TimerInTable(timers, i)) return;
    timers.running[i] = 1;
    timers.remaining[i] = seconds;
}

void TimerStop(const LevelTimers& timers, int32_t i) {
    if (TimerInTable(timers, i)) timers.running[i] = 0;
}

bool TimerRunning(const LevelTimers& timers, int32_t i) { return TimerInTable(timers, i) && timers.running[i] != 0; }

void TimersRun(const LevelTimers& timers, void (*action)(int32_t timer)) {
    const float elapsed = Game->TimeSince(timers.clock);
    for (int32_t i = 0; i < timers.count; ++i) {
        if (!timers.running[i]) continue;
        timers.remaining[i] -= elapsed;
        if (timers.remaining[i] > 0.0f) continue;
        // Cleared before the action runs, so that an action may start its own timer again; that
        // timer then counts from the next pass.
        timers.running[i] = 0;
        if (action) action(i);
    }
}
