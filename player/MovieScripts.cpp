#include "player/MovieScripts.h"

#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "Core/ServiceTrace.h"
#include "media/cutscene/EMovieManager.h"
#include "player/GameScriptOperations.h"
#include "player/LocalPlayer.h"

namespace moviescripts {

int32_t g_introMovie = 0;
constexpr int kF6ScanCode = 0x40;  // the key of virtual key 117

}  // namespace moviescripts

void MovieSetupCallback(CEMovie* movie, CEMovieScene*) {
    if (movie == nullptr) return;
    // The screen effect of bit 0 and the player's part belong to the player subsystem.
    if (movie->flags & 0x1) TraceStandInCall("player", "MovieSetupCallback screen effect %s", movie->name);
    if (movie->flags & 0x4) movie->SetBeginCallback(&MovieStartCallback);
    else movie->SetEndCallback(&MovieEndSceneCallback);
    if (movie->flags & 0x2) movie->SetSkipTest(&MovieSkipCheck);
}

int MovieSkipCheck() { return SkipControlPressed() || InputIsKeyPressed(moviescripts::kF6ScanCode) ? 1 : 0; }

void MovieStartCallback(int32_t value) {
    g_scriptGameWords.movieWord = 1;
    TraceStandInCall("player", "MovieStartCallback %d", value);
}

void MovieEndSceneCallback(CEMovie* movie, CEMovieScene* scene) { ScriptOperations().MovieEndCallback(movie, scene); }

void MovieLevelStartSetup(int32_t resumedFromSave) {
    moviescripts::g_introMovie = 0;
    if (g_pEMovieManager == nullptr) return;
    for (int32_t m = 0; m < g_pEMovieManager->MovieCount(); ++m) {
        CEMovie* movie = g_pEMovieManager->GetMovie(m);
        for (const CEMovieBinding& binding : movie->bindings) {
            if (binding.trigger < 0 || binding.scene == nullptr) continue;
            CEMovieTrigger& trigger = movie->triggers[static_cast<size_t>(binding.trigger)];
            if (trigger.type != TTYPE_LEVEL_START) continue;
            if (resumedFromSave) {
                trigger.armed = 0;
            } else {
                movie->flags = 15;
                movie->SetBeginCallback(&MovieStartCallback);
                movie->SetSkipTest(&MovieSkipCheck);
                moviescripts::g_introMovie = 1;
            }
            break;
        }
    }
}

int32_t LevelHasIntroMovie() { return moviescripts::g_introMovie; }

int32_t TriggerEMovie(const char* movieName, int32_t flags) {
    CEMovie* movie = MovieFind(movieName);
    if (movie == nullptr) {
        DebugMessage("TriggerEMovie: no movie \"%s\"", movieName ? movieName : "");
        return 0;
    }
    g_scriptGameWords.movieWord = 1;
    if (flags != 0) movie->flags = flags;
    CEMovieTrigger* trigger = movie->FindManualTrigger(nullptr);
    if (trigger == nullptr) {
        DebugMessage("TriggerEMovie: movie \"%s\" has no manual trigger", movie->name);
        return 0;
    }
    trigger->Fire();
    return 1;
}

int32_t TriggerEMovieScene(const char* movieName, const char* sceneName, int32_t flags) {
    CEMovie* movie = MovieFind(movieName);
    CEMovieScene* scene = movie != nullptr ? movie->FindScene(sceneName) : nullptr;
    if (scene == nullptr) {
        DebugMessage("TriggerEMovieScene: no scene \"%s\" in movie \"%s\"", sceneName ? sceneName : "",
                     movieName ? movieName : "");
        return 0;
    }
    if (flags != 0) movie->flags = flags;
    CEMovieTrigger* trigger = movie->FindManualTrigger(scene);
    if (trigger == nullptr) return 0;
    trigger->Fire();
    return 1;
}

int32_t MovieRewind(const char* movieName) {
    CEMovie* movie = MovieFind(movieName);
    if (movie == nullptr) return 0;
    movie->Reset();
    return 1;
}

CEMovie* MovieFind(const char* movieName) { return g_pEMovieManager ? g_pEMovieManager->FindMovie(movieName) : nullptr; }

CEMovie* MovieAdd(const char* fileName, const char* movieName) {
    return g_pEMovieManager ? g_pEMovieManager->AddMovie(fileName, movieName) : nullptr;
}
