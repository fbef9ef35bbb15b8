// The level start's environment load (LoadEnvironment, script row 5): the shared decal textures,
// the surface and decal files, the shared models, then the level's ".env" text read whole by the
// environment with the loading bar and the model callback, the regions, cameras and movies, the
// mission map, the objects' deferred set-up and the muzzle flash.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
class CTexturePage;

// 1 when the environment was read, 0 when the file was not loaded.
int LoadEnvironment(const char* fileName);

namespace levelenvironment {
extern int32_t g_mapCamera;
}
// The camera named "MAP_CAMERA" in the level last loaded, or -1.
inline int32_t GetMapCamera() { return levelenvironment::g_mapCamera; }

// What the environment load keeps for the rest of the game, null or empty until a level loads one.
struct LevelEnvironmentModels {
    // "TestDecal", "LeftPrintDecal", "RightPrintDecal" and "BloodPool".
    CTexturePage* decalTextures[4] = {};
    // "BipedStandDynBox", "BipedKneelDynBox" and "BipedProneDynBox".
    CEnvObject* bipedBoxes[3] = {};
    CEnvObject* shadowSkeleton = nullptr;
    CEnvObject* muzzleFlash = nullptr;
    // The instance "MISSION_MAP" and the map scale: the world's width along x over the
    // instance's (0 without the instance).
    CEnvInstance* missionMap = nullptr;
    FVEC3 missionMapScale;
};
extern LevelEnvironmentModels g_levelEnvironmentModels;

// Light slots up to the world light set's highest: each light on a unit's instance that lights
// the muzzle of the unit's weapon is placed at the muzzle and kept by the weapon.
void bindMuzzleFlashLights();

// What the last loads asked for (for tests and the headless run's summary).
struct LevelEnvironmentLog {
    int calls = 0;
    std::string lastFileName;
    int lastResult = 0;
};
extern LevelEnvironmentLog g_levelEnvironmentLog;
