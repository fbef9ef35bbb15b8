// A named scene of a movie: at most one track (all the track blocks of the file merge into it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/cutscene/EMovieTrack.h"

class CClock;
class CEMovie;

class CEMovieScene {
public:
    explicit CEMovieScene(const char* sceneName);

    // Reads one scene at the cursor (label, name, track count and the track blocks). Returns 1.
    int Read(const char** cursor, const char* end);
    CEMovieTrack* AddTrack(const char* trackName);
    // Makes this the movie's current scene and starts every track on the clock.
    void Start(const CClock* clock);
    void Stop();
    // Runs every event of every track at once (flags and times aside), once until the movie's
    // reset; then this is the movie's current scene.
    void RunAll();

    char name[256] = {};
    int32_t initialised = 0;
    CEMovie* movie = nullptr;
    std::vector<std::unique_ptr<CEMovieTrack>> tracks;
};
