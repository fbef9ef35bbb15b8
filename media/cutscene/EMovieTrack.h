// The timed events of a scene, ordered by start time, and the cursor of the next one to run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/cutscene/EMovieEvent.h"

class CClock;
class CEMovieScene;

class CEMovieTrack {
public:
    explicit CEMovieTrack(const char* trackName);

    // Inserts after the last event whose start is not later (equal starts keep file order).
    void InsertEvent(std::unique_ptr<CEMovieEvent> event);
    void Start(const CClock* clock);
    void Update(const CClock* clock);
    // The cursor's index, -1 for none.
    int32_t CursorIndex() const { return cursor; }
    void SetCursor(int32_t index) { cursor = index; }
    int32_t EventCount() const { return static_cast<int32_t>(events.size()); }
    CEMovieEvent* GetEvent(int32_t index) const {
        return index >= 0 && index < EventCount() ? events[static_cast<size_t>(index)].get() : nullptr;
    }

    char name[256] = {};
    CEMovieScene* scene = nullptr;
    std::vector<std::unique_ptr<CEMovieEvent>> events;
    float startTime = 0.0f;
    int32_t cursor = -1;
    // Counts the starts, so that a pass over the events sees a restart made by one of them.
    uint32_t startCount = 0;

private:
    // The first index at or after `from` of an event that timed play runs, or -1.
    int32_t NextPlayable(int32_t from) const;
};
