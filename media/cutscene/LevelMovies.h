// Loading a level's movies: the tables the movie reader needs are registered, then (from ".env"
// version 79) the ".env" movie list is read, every "Initialise" scene runs once, and every movie
// gets the game's start callback.
#pragma once

#include <cstdint>

#include "Core/TextScan.h"

// The symbol tables registered for the reader.
extern const KeywordEntry g_movieKillTypeTable[];
extern const KeywordEntry g_movieJointTable[];
extern const KeywordEntry g_movieExperienceLevelTable[];

// cursor may be null (the tables only). Returns 1.
int LoadLevelMovies(const char** cursor, const char* end, int32_t envVersion);

// Frees every movie and reads each again from its file (or kept text) under the name it was given,
// with the tables registered again and the game's start callback; the "Initialise" scenes do not
// run again. 0, changing nothing, while a movie plays or without the manager; else 1.
int ReloadLevelMovies();
