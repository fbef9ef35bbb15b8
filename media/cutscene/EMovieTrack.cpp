#include "media/cutscene/EMovieTrack.h"

#include <cstdio>

#include "Core/Clock.h"

CEMovieTrack::CEMovieTrack(const char* trackName) {
    std::snprintf(name, sizeof name, "%s", trackName ? trackName : "UNNAMED");
}

void CEMovieTrack::InsertEvent(std::unique_ptr<CEMovieEvent> event) {
    event->track = this;
    size_t at = events.size();
    while (at > 0 && events[at - 1]->start > event->start) --at;
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), std::move(event));
}

int32_t CEMovieTrack::NextPlayable(int32_t from) const {
    for (int32_t i = from; i < EventCount(); ++i)
        if (!events[static_cast<size_t>(i)]->IsSkippedInPlay()) return i;
    return -1;
}

namespace emovietrack {
uint32_t ClockMs(const CClock* clock) { return clock != nullptr ? clock->GetMilliseconds() : 0; }
}  // namespace emovietrack

void CEMovieTrack::Start(const CClock* clock) {
    ++startCount;
    cursor = NextPlayable(0);
    startTime = static_cast<float>(emovietrack::ClockMs(clock)) * 0.001f;
    Update(clock);
}

void CEMovieTrack::Update(const CClock* clock) {
    if (cursor < 0) return;
    const float elapsed = static_cast<float>(emovietrack::ClockMs(clock)) * 0.001f - startTime;
    const uint32_t run = startCount;
    // An event may stop the track or start another scene: the cursor is read again after each
    // event. An event that restarts this very track (its scene started again) began a new run on
    // a fresh clock, whose start already ran the events due at 0; the old run's elapsed time
    // would replay them up to the restart for ever, so this pass ends there.
    while (cursor >= 0 && cursor < EventCount() && events[static_cast<size_t>(cursor)]->start <= elapsed) {
        const int32_t running = cursor;
        events[static_cast<size_t>(running)]->Execute();
        if (startCount != run) return;
        if (cursor == running) cursor = NextPlayable(running + 1);
    }
    if (cursor >= EventCount()) cursor = -1;
}
