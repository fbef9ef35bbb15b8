// One timed event of a movie track: its kind (the row of the registered event table), its start
// in seconds after the scene started, and the parameter record its kind's allocator built.
#pragma once

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

class CEMovieTrack;
struct MovieEventParams;

// The events run since the program started ("movie: event", the last 256), for the
// headless run's summary; each is also written as debugger output.
const std::vector<std::string>& MovieEventsRun();

class CEMovieEvent {
public:
    CEMovieEvent();
    ~CEMovieEvent();
    CEMovieEvent(const CEMovieEvent&) = delete;
    CEMovieEvent& operator=(const CEMovieEvent&) = delete;

    // Reads one event at the cursor (label, type name, numbers, kinds, argument values) and
    // builds its record. Returns 1.
    int Read(const char** cursor);
    // Runs the event's row with a fresh timer item.
    void Execute();
    // Flag bits 0 and 1 keep an event out of timed play.
    bool IsSkippedInPlay() const { return (flags & 0x3) != 0; }

    int32_t flags = 0;
    int32_t type = 0;
    float start = 0.0f;
    float duration = 1.0f;
    std::unique_ptr<MovieEventParams> params;
    CEMovieTrack* track = nullptr;
};
