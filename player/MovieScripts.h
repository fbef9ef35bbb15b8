// The game side of the in-engine movies: the callbacks the game installs on every movie (set-up,
// skip test, start and end), the level start's set-up of level-start movies, and the script
// functions that start, find, add and rewind movies (rows 617 to 621 of the script table).
#pragma once

#include <cstdint>

class CEMovie;
class CEMovieScene;

// Installed on every movie when the level's movies load, called as it starts: by the movie's
// flags, bit 0 fades the screen out, bit 2 installs the movie-mode start MovieStartCallback (else
// the end callback), bit 1 the skip test.
void MovieSetupCallback(CEMovie* movie, CEMovieScene* scene);
// 0 while the level forbids skipping; else 1 for the first local player whose MOVIE_CANCEL was
// pressed (its movie-cancel latch is set), or when the F6 key (virtual key 117) was pressed.
int MovieSkipCheck();
// The game goes into movie mode: no damage to the player's side, input suspended, the interface
// hidden, perception and animation events off, the game clock stopped (row 585): the begin
// callback of a level's intro; levels call it too.
void MovieStartCallback(int32_t value);
// The end of a movie: animation events, the player's actions and the player side's damage back
// on, and, when the movie had put the game into movie mode, everything else it changed; the
// level's answer to event 20 comes back.
int MovieEndSteps(CEMovie* movie, CEMovieScene* scene);
// The end callback of a movie set up without its own.
void MovieEndCallbackSteps(CEMovie* movie, CEMovieScene* scene);
// A movie stopped short: the game back in play with the noise overlay up.
void MovieAbortCleanup();
// The movie's actor records: kind 0 an object, 1 a soldier.
struct MovieActorRecord {
    int32_t kind = 0;
    int32_t hloId = -1;
    class CHLO* hlo = nullptr;
};
// An actor's model shown by the movie is activated; one the movie does not show is deactivated and
// marked hidden by the movie.
void MovieActorShow(class CHLO* actor);
// At a movie's end: shown actors stop their animation and go; the ones the movie hid come back.
void MovieActorEnd(MovieActorRecord* actor);
// The version of the movies in use: the first call keeps it, a different one later is reported.
void MovieCheckVersion(int32_t version);
int32_t MovieGetVersion();
// Every sound and the music stop; the conversations and the speech queues start over.
void MovieStopAllSounds();

// The movie words the level and the player's code read.
struct MovieGameState {
    int32_t skipOff = 0;           // the level forbids skipping
    int32_t version = -1;          // -1 until the first movie reports its version
    int32_t moviePause = 0;        // 1 from a movie's start until its end
    int32_t movieEnded = 0;        // set once the first movie has ended
    int32_t savedPerception = 1;   // the perception switch at the movie's start
    int32_t savedDamage = 1;       // the player-side damage switch at the movie's start
};
extern MovieGameState g_movieState;
// Back to the start (every level start).
void ResetMovieState();

// The model flags a movie's actor show and end steps read (the actor instance's flag word).
constexpr uint32_t kActorShownFlag = 1u << 17;
constexpr uint32_t kActorHiddenByMovieFlag = 1u << 18;
// The end callback: the script operation MovieEndCallback.
void MovieEndSceneCallback(CEMovie* movie, CEMovieScene* scene);
// At level start, each movie's first level-start binding: disarmed when the level resumes from a
// save; otherwise flags 15, the movie-mode start and the skip test, and the intro-movie word.
void MovieLevelStartSetup(int32_t resumedFromSave);
// 1 while the level has a level-start movie to play.
int32_t LevelHasIntroMovie();

int32_t TriggerEMovie(const char* movieName, int32_t flags);                          // 619
int32_t TriggerEMovieScene(const char* movieName, const char* sceneName, int32_t flags);  // 620
int32_t MovieRewind(const char* movieName);                                          // 621
CEMovie* MovieFind(const char* movieName);                                           // 618
CEMovie* MovieAdd(const char* fileName, const char* movieName);                      // 617
