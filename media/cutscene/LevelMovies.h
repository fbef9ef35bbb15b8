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
