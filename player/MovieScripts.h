// The game side of the in-engine movies: the callbacks the game installs on every movie (set-up,
// skip test, start and end), the level start's set-up of level-start movies, and the script
// functions that start, find, add and rewind movies (rows 617 to 621 of the script table).
#pragma once

#include <cstdint>

class CEMovie;
class CEMovieScene;

// Installed on every movie when the level's movies load: by the movie's flags, bit 2 installs
// MovieStartCallback as its begin callback (else the end callback), bit 1 the skip test.
void MovieSetupCallback(CEMovie* movie, CEMovieScene* scene);
// 1 when local player 0 asks to skip, or the F6 key (virtual key 117) was pressed.
int MovieSkipCheck();
void MovieStartCallback(int32_t value);
// The end callback: the script operation MovieEndCallback.
void MovieEndSceneCallback(CEMovie* movie, CEMovieScene* scene);
// At level start, each movie's first level-start binding: disarmed when the level resumes from a
// save; otherwise flags 15, the begin callback and the skip test, and the intro-movie word.
void MovieLevelStartSetup(int32_t resumedFromSave);
// 1 while the level has a level-start movie to play.
int32_t LevelHasIntroMovie();

int32_t TriggerEMovie(const char* movieName, int32_t flags);                          // 619
int32_t TriggerEMovieScene(const char* movieName, const char* sceneName, int32_t flags);  // 620
int32_t MovieRewind(const char* movieName);                                          // 621
CEMovie* MovieFind(const char* movieName);                                           // 618
CEMovie* MovieAdd(const char* fileName, const char* movieName);                      // 617
