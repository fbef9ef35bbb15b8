#include "shell/LevelEnvironment.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/PropPool.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/LevelMovies.h"
#include "objects/HLOManager.h"
#include "render/RenderDevice.h"
#include "shell/Mission.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/Shrubbery.h"
#include "world/SwitchManager.h"

LevelEnvironmentLog g_levelEnvironmentLog;

namespace levelenvironment {

constexpr uint32_t kGlassShards = 400;
int32_t g_mapCamera = -1;

// Camera 0 (the section's first camera, else the default one) is the level's starting view; the
// map screen looks through "MAP_CAMERA".
void SetUpLevelCameras() {
    g_mapCamera = -1;
    if (g_pCameraManager == nullptr || g_pCameraManager->GetCameraCount() == 0) return;
    g_pCameraManager->SetCameraFov(60.0f, 0);
    SetViewportCameraId(0, 0);
    g_pCameraManager->SetDefaultCamera(0);
    g_pCameraManager->SetActiveCamera(0, 0);
    g_mapCamera = g_pCameraManager->FindCamera(CalcHashNoCase("MAP_CAMERA"));
}

int Load(const char* fileName) {
    if (g_pEnvironment == nullptr || fileName == nullptr) return 0;
    char* text = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &text, &length)) return 0;
    const int restart = g_pMission != nullptr && g_pMission->levelRestarted != 0 ? 1 : 0;
    if (!restart || g_pEnvironment->GetGlassManager() == nullptr) g_pEnvironment->InitialiseGlassManager(kGlassShards);
    // The shell's "ShrubLevel" setting loads one shrub in two.
    const CRenderDevice* device = g_pEnvironment->GetDevice();
    if (device != nullptr && device->GetReducedShrubs()) g_pEnvironment->PrepareGardens()->SetDensity(0.5f);
    const char* cursor = text;
    // The ".dyn" cache lives while the environment is read: the features and vehicles made from
    // its records copy what they need.
    MEM_OWNER("LevelEnvironment", "LoadEnvironment");
    g_pDynamicDataManager = new CDynamicDataManager;
    g_pEnvironment->Read(&cursor, text + length, &CreateHLOFromEnvironment, nullptr, nullptr, restart);
    delete g_pDynamicDataManager;
    g_pDynamicDataManager = nullptr;
    // The camera section and the movie list follow the environment's own sections; a text that
    // ends before them registers the movie tables only.
    const int32_t version = g_pEnvironment->GetFileVersion();
    if (TextLeft(cursor, text + length)) {
        if (g_pCameraManager != nullptr) g_pCameraManager->Read(&cursor, version);
        LoadLevelMovies(&cursor, text + length, version);
    } else {
        LoadLevelMovies(nullptr, nullptr, version);
    }
    SetUpLevelCameras();
    if (g_pRegionManager != nullptr) g_pRegionManager->ArrayFromList(0);
    if (g_pPropPool != nullptr) g_pPropPool->LookUpDefaultDebris(g_pEnvironment);
    if (g_pSwitchManager != nullptr) g_pSwitchManager->SetCompletionCallback(&SendSwitchLevelEvent);
    delete[] text;
    return 1;
}

}  // namespace levelenvironment

int32_t GetMapCamera() { return levelenvironment::g_mapCamera; }

int LoadEnvironment(const char* fileName) {
    ++g_levelEnvironmentLog.calls;
    g_levelEnvironmentLog.lastFileName = fileName ? fileName : "";
    g_levelEnvironmentLog.lastResult = levelenvironment::Load(fileName);
    return g_levelEnvironmentLog.lastResult;
}
