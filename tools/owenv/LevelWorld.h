// Stand-in for the level start's world loading (environment file, models, crawl surface, switch
// and game-object models, in the level start's order and with its callbacks), which the octree
// builder and the ray and sweep commands need; until the level start provides it, loading
// reports that it cannot and fails.
#pragma once

class CEnvironment;

// Loads the level NAME of folder DIR into the environment as the level start does (without the
// octrees): 1, or 0 with a message on standard error.
int LoadLevelWorld(const char* folder, const char* name, CEnvironment& environment);
