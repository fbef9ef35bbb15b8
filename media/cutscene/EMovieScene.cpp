/*
 * Builds a scene from script text and runs it in one of two ways: Start puts its tracks on a
 * clock, while RunAll executes the events at once. Read gathers the events of all track blocks in
 * one track, which keeps them in order of start time.
 */
#include "media/cutscene/EMovieScene.h"

#include <algorithm>
#include <cstdio>

#include "Core/DebugMessage.h"
#include "Core/TextScan.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieReadLimits.h"

CEMovieScene::CEMovieScene(const char* sceneName) {
    std::snprintf(name, sizeof name, "%s", sceneName ? sceneName : "UNNAMED");
}

CEMovieTrack* CEMovieScene::AddTrack(const char* trackName) {
    tracks.push_back(std::make_unique<CEMovieTrack>(trackName));
    tracks.back()->scene = this;
    return tracks.back().get();
}

int CEMovieScene::Read(const char** cursor, const char* end) {
    char word[64];
    sscanf1(cursor, "%s", word);
    ReadLabelledString(cursor, nullptr, name, sizeof name);
    int32_t trackCount = 0;
    sscanf1(cursor, "%d", &trackCount);
    trackCount = BoundMovieCount(trackCount, *cursor, end, kShortestMovieTrack, "track blocks", name);
    if (trackCount == 0) return 1;
    // One track serves all the blocks, so it ends up with the name of the last block read.
    CEMovieTrack* track = AddTrack(nullptr);
    for (int32_t block = 0; block < trackCount && TextLeft(*cursor, end); ++block) {
        sscanf1(cursor, "%s", word);
        ReadLabelledString(cursor, nullptr, track->name, sizeof track->name);
        int32_t eventCount = 0;
        sscanf1(cursor, "%d", &eventCount);
        eventCount = BoundMovieCount(eventCount, *cursor, end, kShortestMovieEvent, "events", track->name);
        for (int32_t e = 0; e < eventCount && TextLeft(*cursor, end); ++e) {
            auto event = std::make_unique<CEMovieEvent>();
            event->Read(cursor);
            track->InsertEvent(std::move(event));
        }
    }
    return 1;
}

void CEMovieScene::Start(const CClock* clock) {
    // Set before the tracks start: an event due at 0 may start another scene, which must then stay
    // the current one.
    if (movie != nullptr) movie->currentScene = this;
    for (size_t i = 0; i < tracks.size(); ++i) tracks[i]->Start(clock);
}

void CEMovieScene::Stop() {
    // A cursor of -1 also ends a track's Update loop when one of its own events makes this call.
    for (const std::unique_ptr<CEMovieTrack>& track : tracks) track->cursor = -1;
}

void CEMovieScene::RunAll() {
    if (initialised) return;
    for (size_t t = 0; t < tracks.size(); ++t) {
        CEMovieTrack* track = tracks[t].get();
        for (int32_t e = 0; e < track->EventCount(); ++e) track->GetEvent(e)->Execute();
    }
    if (movie != nullptr) movie->currentScene = this;
    initialised = 1;
}
