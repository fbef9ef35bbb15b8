#include "shell/LevelEnvironment.h"

#include <cctype>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/TextScan.h"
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

// The level's files named after the environment (pool sizes, octrees, height map, its own render
// effects) are looked up by the environment file's name, upper-cased, in its folder.
void SetEnvironmentPath(const char* fileName) {
    const std::string path = fileName;
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    g_pEnvironment->SetEnvironmentName(name.c_str());
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    g_pEnvironment->SetLevelName(name.c_str());
    g_pEnvironment->SetLevelFolder(folder.c_str());
}

int Load(const char* fileName) {
    if (g_pEnvironment == nullptr || fileName == nullptr) return 0;
    char* text = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &text, &length)) return 0;
    SetEnvironmentPath(fileName);
    const int restart = g_pMission != nullptr && g_pMission->levelRestarted != 0 ? 1 : 0;
    if (!restart || g_pEnvironment->GetGlassManager() == nullptr) g_pEnvironment->InitialiseGlassManager(kGlassShards);
    // The shell's "ShrubLevel" setting loads one shrub in two.
    const CRenderDevice* device = g_pEnvironment->GetDevice();
    if (device != nullptr && device->GetReducedShrubs()) g_pEnvironment->PrepareGardens()->SetDensity(0.5f);
    HLOManagerStandIn().Clear();
    const char* cursor = text;
    g_pEnvironment->Read(&cursor, text + length, &CreateHLOFromRecord, nullptr, nullptr, restart);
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
    const size_t records = HLOManagerStandIn().GetCreated().size();
    if (records > 0) DebugMessage("%d game objects not created (no object factory)", static_cast<int>(records));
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
