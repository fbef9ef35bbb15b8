// Movie rows that are built: the end of a movie and its callback, the movie's timer, the
// play-running word, and the look-up, trigger and rewind rows of player/MovieScripts.
#include "player/script/ScriptRows.h"

#include "Core/ServiceTrace.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/EMovie.h"
#include "media/movie/OverlaySpriteList.h"
#include "player/GameScriptOperations.h"
#include "player/LevelEvents.h"
#include "player/MovieScripts.h"
#include "player/script/ScriptHandles.h"
#include "shell/LevelStart.h"
#include "shell/TextItemsStandIn.h"
#include "shell/TimerPool.h"

void script::PlayerSideDamageOn() { g_playerSideVulnerable = 1; }

int32_t script::MovieRemoveTimer(OwMovie* movie) {
    if (!movie || !g_pTimerManager) return 0;
    g_pTimerManager->RemoveTimersByKey(ToGame(movie)->timerKey);
    return 1;
}

// The end of a movie: the movie word, the cameras and the overlays are restored here and the level
// is told (event 20); the sound, HUD and player steps belong to the player subsystem.
int32_t script::MovieEnd(OwMovie* movie, OwMovieScene* scene) {
    const char* name = movie ? ToGame(movie)->name : "";
    g_scriptGameWords.movieWord = 0;
    g_overlaySpriteList.Clear();
    ClearTextItems();
    if (g_pCameraManager) g_pCameraManager->ResetAll();
    TraceStandInCall("player", "MovieEnd %s", name);
    return TellLevelMovieEnded(ToGame(movie), ToGame(scene), name);
}

void script::MovieEndCallback(OwMovie* movie, OwMovieScene* scene) {
    const char* name = movie ? ToGame(movie)->name : "";
    CameraSetActive(0);
    CameraResetAll();
    MovieRemoveTimer(movie);
    ScreenNoiseOff();
    g_overlaySpriteList.Clear();
    TraceStandInCall("player", "MovieEndCallback %s", name);
    TellLevelMovieEnded(ToGame(movie), ToGame(scene), name);
    g_scriptGameWords.movieWord = 0;
}

OwMovie* script::MovieAdd(const char* fileName, const char* buffer) { return ToScript(::MovieAdd(fileName, buffer)); }
OwMovie* script::MovieFind(const char* name) { return ToScript(::MovieFind(name)); }
int32_t script::TriggerEMovie(const char* name, int32_t value) { return ::TriggerEMovie(name, value); }
int32_t script::TriggerEMovieScene(const char* name, const char* scene, int32_t value) {
    return ::TriggerEMovieScene(name, scene, value);
}
int32_t script::MovieRewind(const char* name) { return ::MovieRewind(name); }
