// The movie rows: the callbacks that put the game into movie mode and out of it (their steps live in
// player/MovieScripts), the skip test, the actors' show and end steps, the movie version, the
// movie's timer, and the look-up, trigger and rewind rows.
#include "player/script/ScriptRows.h"

#include "media/camera/CameraManager.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/LevelMovies.h"
#include "media/movie/OverlaySpriteList.h"
#include "player/GameScriptOperations.h"
#include "player/LevelEvents.h"
#include "player/MovieScripts.h"
#include "player/script/ScriptHandles.h"
#include "shell/LevelStart.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/TextItems.h"
#include "shell/TimerPool.h"

void script::PlayerSideDamageOn() { g_playerSideVulnerable = 1; }

int32_t script::MovieRemoveTimer(OwMovie* movie) {
    if (!movie || !g_pTimerManager) return 0;
    g_pTimerManager->RemoveTimersByKey(ToGame(movie)->timerKey);
    return 1;
}

// The end of a movie: the overlays, the on-screen texts (the text items, both typed line rings and
// the message ring) and the cameras go back to play, then the game leaves movie mode and the level
// is told (event 20).
int32_t script::MovieEnd(OwMovie* movie, OwMovieScene* scene) {
    g_overlaySpriteList.Clear();
    ClearTextItems();
    for (CLineRing* ring : g_pLineRings) {
        if (ring != nullptr) ring->Clear();
    }
    if (g_pMessageRing != nullptr) g_pMessageRing->ClearMessages();
    if (g_pCameraManager) g_pCameraManager->ResetAll();
    return MovieEndSteps(ToGame(movie), ToGame(scene));
}

void script::MovieEndCallback(OwMovie* movie, OwMovieScene* scene) {
    CameraSetActive(0);
    CameraResetAll();
    MovieRemoveTimer(movie);
    g_overlaySpriteList.Clear();
    MovieEndCallbackSteps(ToGame(movie), ToGame(scene));
}

int32_t script::MovieSkipCheck() { return ::MovieSkipCheck(); }

int32_t script::MovieActorShowCallback(OwHLO* actor) {
    MovieActorShow(ToGame(actor));
    return 0;
}

int32_t script::MovieStartCallback() {
    ::MovieStartCallback(0);
    return 0;
}

int32_t script::MovieAbortCleanup() {
    ::MovieAbortCleanup();
    return 0;
}

int32_t script::MovieActorEndCallback(OwMovieActor* actor) {
    MovieActorEnd(reinterpret_cast<MovieActorRecord*>(actor));
    return 0;
}

void script::MovieCheckVersion(int32_t version) { ::MovieCheckVersion(version); }
int32_t script::MovieGetVersion() { return ::MovieGetVersion(); }
int32_t script::LevelIntroMoviePlaying() { return LevelHasIntroMovie(); }
int32_t script::MovieReloadAll() { return ReloadLevelMovies(); }

int32_t script::SoundStopAllAndReset() {
    MovieStopAllSounds();
    return 0;
}

OwMovie* script::MovieAdd(const char* fileName, const char* buffer) { return ToScript(::MovieAdd(fileName, buffer)); }
OwMovie* script::MovieFind(const char* name) { return ToScript(::MovieFind(name)); }
int32_t script::TriggerEMovie(const char* name, int32_t value) { return ::TriggerEMovie(name, value); }
int32_t script::TriggerEMovieScene(const char* name, const char* scene, int32_t value) {
    return ::TriggerEMovieScene(name, scene, value);
}
int32_t script::MovieRewind(const char* name) { return ::MovieRewind(name); }
