/*
 * Takes the game into and out of scripted movies. A movie starts from a level-start trigger or
 * from one of the trigger functions, and its flags decide which callbacks are attached.
 * MovieStartCallback stops the clock, hides the interface, holds the players and marks this in
 * g_movieState; MovieEndSteps undoes it only when that mark is set, then tells the level.
 * ResetMovieState gives back the clock, interface and controls when a level is left in the middle
 * of a movie, so it runs before the next level's movies are set up.
 */
#include "player/MovieScripts.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "ai/DetectionMonitor.h"
#include "media/anim/AnimManager.h"
#include "media/cutscene/EMovieManager.h"
#include "media/movie/ConversationManager.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "player/GameScriptOperations.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "render/ScreenEffects.h"
#include "shell/InterfaceMode.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

MovieGameState g_movieState;

namespace moviescripts {

int32_t g_introMovie = 0;
constexpr int kF6ScanCode = 0x40;  // the key of virtual key 117
constexpr uint32_t kCutSceneBit = 0x1;
constexpr uint32_t kFadeInMs = 2000;
constexpr int32_t kSkipControlPressed = 2;
constexpr int32_t kActorEndRequest = 265;
constexpr int32_t kMovieModeStartFlag = 0x4;
constexpr int32_t kRealClockFlag = 0x8;

// The flags a script row gives a movie it starts (0 keeps the movie's own). A movie that starts
// the movie mode plays on the real clock: the movie mode stops the game clock, and a movie on it
// (the levels' value 6) would never reach its end.
void SetScriptFlags(CEMovie* movie, int32_t flags) {
    if (flags == 0) return;
    // A script's 6 holds the movie-mode bit 4, so it becomes 14 with the real clock added, while 2
    // stays 2.
    movie->flags = (flags & kMovieModeStartFlag) != 0 ? flags | kRealClockFlag : flags;
}

// The first active soldier of the player's side.
CHLOGrunt* PlayerSideSoldier() {
    if (g_pHLOManager == nullptr) return nullptr;
    for (CHLO* object = g_pHLOManager->GetActiveList(kLocalPlayerList, HLOT_SOLDIER); object != nullptr; object = object->Next) {
        if (CHLOGrunt* soldier = AsGrunt(object)) return soldier;
    }
    return nullptr;
}

// The head view reads this same bit: while it is on, the player's aim input counts as zero. The
// other flag bits are kept.
void SetCutSceneBit(bool on) {
    if (g_pEnvironment == nullptr) return;
    const uint32_t flags = g_pEnvironment->GetFlags();
    g_pEnvironment->SetFlags(on ? flags | kCutSceneBit : flags & ~kCutSceneBit);
}

void FadeOutAtOnce() {
    if (g_pScreenEffects != nullptr) g_pScreenEffects->FadeOut(0, 0, 0, 0);
}

void SetAllSuspended(int32_t value) {
    for (CLocalPlayer& player : g_localPlayers) player.controlSuspended = value;
}

CLocalPlayer& CurrentPlayer() { return g_localPlayers[0]; }

void InitMonitorCursors() {
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->InitCursors();
}

void SetDamageable(CHLO* hlo, bool on) {
    if (hlo == nullptr) return;
    if (on) hlo->Flags2 |= HLOF2_DAMAGEABLE;
    else hlo->Flags2 &= static_cast<uint8_t>(~HLOF2_DAMAGEABLE);
}

bool IsActive(const CHLO* hlo) { return (hlo->Flags & HLOF_ACTIVE) != 0; }

}  // namespace moviescripts

void ResetMovieState() {
    // A level left in the middle of a movie-mode movie gets its clock and interface back.
    if (g_movieState.moviePause != 0) {
        if (g_pGameClock != nullptr) g_pGameClock->SetRunning(1);
        g_guiHidden = 0;
        moviescripts::SetAllSuspended(0);
    }
    // Must come after the test above, because it also overwrites moviePause, the sign that the
    // clock and interface need to be given back.
    g_movieState = MovieGameState{};
    moviescripts::g_introMovie = 0;
    // A movie that never reached its end (a level left during it) leaves no switch behind.
    g_AnimEventsEnabled = 1;
}

void MovieSetupCallback(CEMovie* movie, CEMovieScene*) {
    if (movie == nullptr) return;
    if (movie->flags & 0x1) moviescripts::FadeOutAtOnce();
    // Bit 2 asks for the movie mode: the world and the player's keys held, the interface hidden,
    // until the movie's end (which the finish event then calls in full).
    if (movie->flags & 0x4) {
        movie->SetBeginCallback(&MovieStartCallback);
    } else {
        movie->SetEndCallback(&MovieEndSceneCallback);
    }
    if (movie->flags & 0x2) movie->SetSkipTest(&MovieSkipCheck);
}

// Answers 1 as soon as one player presses the cancel control, and latches that press on that
// player alone. The F6 key belongs to no player and latches nothing. A skipOff of 1 blocks both.
int MovieSkipCheck() {
    if (g_movieState.skipOff == 1) return 0;
    for (int32_t i = 0; i < g_localPlayerCount && i < kMaxLocalPlayers; ++i) {
        CLocalPlayer& player = g_localPlayers[i];
        if (player.TestControl(CONTROL_MOVIE_CANCEL, moviescripts::kSkipControlPressed)) {
            player.movieCancelLatch = 1;
            return 1;
        }
    }
    return InputIsKeyPressed(moviescripts::kF6ScanCode) ? 1 : 0;
}

// Runs when a movie-mode movie begins. MovieEndSteps switches the game back on afterwards, so a
// new switch added here needs its partner there, and in ResetMovieState too if it must not outlive
// the level.
void MovieStartCallback(int32_t) {
    using namespace moviescripts;
    g_scriptGameWords.movieWord = 1;
    g_AnimEventsEnabled = 0;
    g_scriptGameWords.playerActionSwitch = 0;
    if (g_pGameClock != nullptr) g_pGameClock->SetRunning(0);
    // The interface hides for the movie: no HUD, inventory or pause menu until its end.
    if (g_guiHidden != 1) g_guiHidden = g_guiHidden == 0 ? 1 : 0;
    // Saved before it is zeroed, so MovieEndSteps can give back the value the level had.
    g_movieState.savedPerception = g_scriptGameWords.detectionMonitor;
    g_scriptGameWords.detectionMonitor = 0;
    SetCutSceneBit(true);
    g_movieState.savedDamage = g_playerSideVulnerable;
    g_movieState.skipOff = 0;
    g_movieState.moviePause = 1;
    CHLOGrunt* soldier = PlayerSideSoldier();
    InitMonitorCursors();
    SetAllSuspended(1);
    if (soldier != nullptr) {
        soldier->EngagedWord = 0;
        SetDamageable(soldier, false);
    }
}

void MovieStopAllSounds() {
    if (g_pSoundManager != nullptr) {
        g_pSoundManager->StopAllSounds();
        g_pSoundManager->StopMusic();
    }
    if (g_pConversationManager != nullptr) g_pConversationManager->Reset();
    SpeechQueueInit();
}

// Serves two kinds of movie. One that did not set moviePause gets the shared switches back and
// returns early; a movie-mode one goes on to restore the clock, interface, detection and control.
// Both report to the level and pass on its answer.
int MovieEndSteps(CEMovie* movie, CEMovieScene* scene) {
    using namespace moviescripts;
    g_AnimEventsEnabled = 1;
    g_scriptGameWords.movieWord = 0;
    g_scriptGameWords.playerActionSwitch = 1;
    // Damage comes back even when the level had switched it off before the movie.
    g_playerSideVulnerable = 1;
    const char* name = movie != nullptr ? movie->name : "";
    // Only a movie that put the game into movie mode has the rest to undo.
    if (g_movieState.moviePause == 0) return TellLevelMovieEnded(movie, scene, name);
    g_movieState.moviePause = 0;
    // The clock the start stopped runs again: nothing else would restart it after the movie.
    if (g_pGameClock != nullptr) g_pGameClock->SetRunning(1);
    MovieStopAllSounds();
    if (g_guiHidden != 0) g_guiHidden = 0;
    SetCutSceneBit(false);
    g_scriptGameWords.detectionMonitor = g_movieState.savedPerception;
    g_scriptGameWords.playerActionSwitch = 1;
    // Damage comes back even when the level had switched it off before the movie.
    g_playerSideVulnerable = 1;
    // After a reset, movieEnded is still 0 at the first movie-mode end, so that end leaves the
    // actors alone. It is set to 1 below, and later ends go through both lists of each player and
    // type.
    if (g_movieState.movieEnded != 0 && g_pHLOManager != nullptr) {
        for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
            for (int type = 0; type < kHLOTypes; ++type) {
                for (int which = 0; which < 2; ++which) {
                    CHLO* object = which == 0 ? g_pHLOManager->GetActiveList(player, type)
                                              : g_pHLOManager->GetInactiveList(player, type);
                    while (object != nullptr) {
                        // MovieActorEnd can activate or deactivate the object, and the lists are
                        // split by just that, so the next one is fetched before the call.
                        CHLO* next = object->Next;
                        MovieActorRecord actor{AsGrunt(object) != nullptr ? 1 : 0, object->ID, object};
                        MovieActorEnd(&actor);
                        object = next;
                    }
                }
            }
        }
    }
    g_movieState.movieEnded = 1;
    CHLOGrunt* soldier = PlayerSideSoldier();
    // Control goes to the first soldier on the player's side, whoever was controlled before. With
    // none left, null is passed.
    g_localPlayers[0].SetControlledUnit(soldier);
    if (g_pSoundManager != nullptr) g_pSoundManager->StopAllSounds();
    if (g_pScreenEffects != nullptr) g_pScreenEffects->FadeIn(kFadeInMs, 0, 0, 0);
    InitMonitorCursors();
    SetAllSuspended(0);
    SetDamageable(soldier, true);
    return TellLevelMovieEnded(movie, scene, name);
}

// Another way out of a movie, which sets the detection monitor to 1 rather than to the saved value
// and clears the screen noise. The clock is restarted only if a movie-mode start had stopped it.
void MovieEndCallbackSteps(CEMovie* movie, CEMovieScene* scene) {
    using namespace moviescripts;
    if (g_pScreenEffects != nullptr) g_pScreenEffects->SetNoise(0);
    g_scriptGameWords.detectionMonitor = 1;
    CurrentPlayer().controlSuspended = 0;
    g_scriptGameWords.playerActionSwitch = 1;
    g_playerSideVulnerable = 1;
    if (g_pSoundManager != nullptr) g_pSoundManager->StopAllSounds();
    g_AnimEventsEnabled = 1;
    if (g_movieState.moviePause != 0) {
        g_movieState.moviePause = 0;
        if (g_pGameClock != nullptr) g_pGameClock->SetRunning(1);
    }
    SetAllSuspended(0);
    TellLevelMovieEnded(movie, scene, movie != nullptr ? movie->name : "");
    // Cleared after the level has been told, so movieWord is not yet reset during that call;
    // MovieEndSteps clears it before telling.
    g_scriptGameWords.movieWord = 0;
}

// Turns the noise on and leaves movieWord at 1, with player actions and detection off;
// MovieEndCallbackSteps gives each of these its opposite value.
void MovieAbortCleanup() {
    g_scriptGameWords.playerActionSwitch = 0;
    g_scriptGameWords.detectionMonitor = 0;
    if (g_pScreenEffects != nullptr) g_pScreenEffects->SetNoise(1);
    moviescripts::CurrentPlayer().controlSuspended = 0;
    g_scriptGameWords.movieWord = 1;
    g_playerSideVulnerable = 1;
}

// Makes the object's activity match its shown flag. One that is not shown gets a second flag, by
// which MovieActorEnd knows to bring it back.
void MovieActorShow(CHLO* actor) {
    if (actor == nullptr || actor->Instance == nullptr) return;
    if (actor->Instance->flags & kActorShownFlag) {
        if (!moviescripts::IsActive(actor)) actor->Activate(1);
    } else {
        if (moviescripts::IsActive(actor)) actor->Activate(0);
        actor->Instance->flags |= kActorHiddenByMovieFlag;
    }
}

// The reverse of MovieActorShow: shown actors are switched off, and ones the movie hid are
// switched on again. Kind 1 marks a soldier, who also gets an action request; a shown actor of
// kind 0 has its model animation called with no name.
void MovieActorEnd(MovieActorRecord* actor) {
    using namespace moviescripts;
    if (actor == nullptr || actor->hlo == nullptr) return;
    CHLO* hlo = actor->hlo;
    CEnvInstance* model = hlo->Instance;
    if (model != nullptr && (model->flags & kActorShownFlag) != 0) {
        if (actor->kind == 0) ScriptOperations().HLOPlayModelAnim(hlo->ID, nullptr, 0);
        if (IsActive(hlo)) hlo->Activate(0);
    } else if (model != nullptr && (model->flags & kActorHiddenByMovieFlag) != 0 && !IsActive(hlo)) {
        model->flags &= ~kActorHiddenByMovieFlag;
        hlo->Activate(1);
    }
    if (actor->kind == 1) {
        if (CHLOGrunt* soldier = AsGrunt(hlo)) soldier->RequestAction(kActorEndRequest);
    }
}

// A version of -1 means none has been seen, so the first movie sets the one that later ones are
// compared with. A mismatch is only reported.
void MovieCheckVersion(int32_t version) {
    if (g_movieState.version == -1) {
        g_movieState.version = version;
    } else if (version != g_movieState.version) {
        DebugMessage("We have different movie versions used together ... Re-export the old movie please (%d,%d)\n",
                     g_movieState.version, version);
    }
}

int32_t MovieGetVersion() { return g_movieState.version; }

void MovieEndSceneCallback(CEMovie* movie, CEMovieScene* scene) { ScriptOperations().MovieEndCallback(movie, scene); }

// Prepares the movies that start with the level. On a fresh start the screen is already faded out
// for them; after a load the trigger is disarmed instead, so the intro is not played again and
// LevelHasIntroMovie answers 0.
void MovieLevelStartSetup(int32_t resumedFromSave) {
    ResetMovieState();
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
                moviescripts::FadeOutAtOnce();
                // 15 is 1 + 2 + 4 + 8: fade out, skippable, movie mode and real clock.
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
    CLocalPlayer& player = g_localPlayers[0];
    if (player.camera != nullptr && player.camera->mode == PLAYER_CAMERA_HEAD) {
        // The request is cleared along with the view; otherwise UpdateView could go back into the
        // head view during the movie.
        player.headViewRequest = 0;
        player.RestoreNormalView(1);
    }
    g_AnimEventsEnabled = 0;
    g_scriptGameWords.movieWord = 1;
    moviescripts::SetScriptFlags(movie, flags);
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
    // A missing movie gives a null scene too, so the one test below covers both and movie is not
    // null after it.
    CEMovieScene* scene = movie != nullptr ? movie->FindScene(sceneName) : nullptr;
    if (scene == nullptr) {
        DebugMessage("TriggerEMovieScene: no scene \"%s\" in movie \"%s\"", sceneName ? sceneName : "",
                     movieName ? movieName : "");
        return 0;
    }
    g_AnimEventsEnabled = 0;
    moviescripts::SetScriptFlags(movie, flags);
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

// Null when there is no movie manager, so callers can treat that like a movie that was not found.
CEMovie* MovieFind(const char* movieName) { return g_pEMovieManager ? g_pEMovieManager->FindMovie(movieName) : nullptr; }

CEMovie* MovieAdd(const char* fileName, const char* movieName) {
    return g_pEMovieManager ? g_pEMovieManager->AddMovie(fileName, movieName) : nullptr;
}
