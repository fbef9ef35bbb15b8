#include "shell/LevelEnvironment.h"

#include <cctype>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Fpu.h"
#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/PropPool.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/LevelMovies.h"
#include "media/sound/Sound.h"
#include "objects/HLOManager.h"
#include "objects/LevelObjectSetUp.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "render/SurfaceManager.h"
#include "render/TextureManager.h"
#include "shell/GameDataTables.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/Kelm.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/Shrubbery.h"
#include "world/SwitchManager.h"

LevelEnvironmentLog g_levelEnvironmentLog;
LevelEnvironmentModels g_levelEnvironmentModels;

namespace levelenvironment {

constexpr uint32_t kGlassShards = 400;
constexpr int kDecalKindsPerSurface = 16;
constexpr const char* kDecalTextureNames[4] = {"TestDecal.png", "LeftPrintDecal.png", "RightPrintDecal.png",
                                               "BloodPool.png"};
constexpr const char* kBipedBoxNames[3] = {"BipedStandDynBox", "BipedKneelDynBox", "BipedProneDynBox"};
// Where a weapon's muzzle light sits on the weapon, and how far its beam reaches.
constexpr FVEC3 kMuzzleLightPosition{17.0f, 0.0f, 19.0f};
constexpr float kMuzzleLightScale = 14.0f;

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

// The mission map's scale makes the map instance as wide as the world; a level without one has
// no map camera and scale 0.
void SetUpMissionMap() {
    LevelEnvironmentModels& kept = g_levelEnvironmentModels;
    kept.missionMap = g_pEnvironment->FindInstance("MISSION_MAP");
    kept.missionMapScale = FVEC3{};
    if (kept.missionMap == nullptr) {
        g_mapCamera = -1;
        return;
    }
    FVEC3 low, high;
    kept.missionMap->GetWorldBox(low, high);
    const float width = high.x - low.x;
    // A map without width would divide by zero: it keeps scale 0.
    if (!(width > 0.0f)) return;
    const float scale = (g_pEnvironment->GetWorldMax().x - g_pEnvironment->GetWorldMin().x) / width;
    kept.missionMapScale = FVEC3{scale, scale, scale};
}

// The level's environment file names its folder and the files named after it (pool sizes,
// octrees, height map, its own render effects): the file-name part, upper-cased.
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

void* LoadSurfaceSoundBank(const char* name, int flag) {
    return g_pSoundManager != nullptr ? g_pSoundManager->LoadSoundBank(name, flag) : nullptr;
}

// The surface properties and their decal table, shared by every level: read into the global heap
// above a mark and dropped again.
void LoadSurfaces() {
    CSurfaceManager* surfaces = GetSurfaceManager();
    if (surfaces == nullptr) return;
    surfaces->SetSoundBankLoader(&LoadSurfaceSoundBank);
    const int mark = g_pGlobalHeap != nullptr ? g_pGlobalHeap->PushMark() : -1;
    char* text = nullptr;
    uint32_t length = 0;
    if (loadFile("Default.spl", &text, &length, mark >= 0 ? g_pGlobalHeap : nullptr)) {
        // The reader stops at the text's end: the file is scanned as a terminated text.
        const std::string terminated(text, length);
        const char* cursor = terminated.c_str();
        if (!surfaces->Read(&cursor)) DebugMessage("Default.spl ends before its surfaces do");
        surfaces->ArrayFromList(1);
    }
    if (mark < 0) delete[] text;
    surfaces->ReadDecals("Default.sdl", g_pWorldTextureManager, kDecalKindsPerSurface, g_pGlobalHeap);
    if (mark >= 0) g_pGlobalHeap->PopToMark(mark);
}

void LoadSharedModels() {
    LevelEnvironmentModels& kept = g_levelEnvironmentModels;
    for (int i = 0; i < 3; ++i) kept.bipedBoxes[i] = g_pEnvironment->FindOrLoadModel(-1, kBipedBoxNames[i]);
    kept.shadowSkeleton = g_pEnvironment->FindOrLoadModel(-1, "Shadow_Skel");
    CEnvObject* shard = g_pEnvironment->FindOrLoadModel(-1, "Shard_wood_01");
    if (g_pPropPool != nullptr && shard != nullptr) g_pPropPool->SetDefaultDebris(shard);
}

// The model callback sees only the units the objects subsystem knows in the reader's records.
const char* UnitModelSubstitution(_HLODEF* record) {
    UnitCreationRecord unit;
    return UnitRecordFromHLODef(record, &unit) ? StatModelCallback(&unit) : nullptr;
}

int Load(const char* fileName) {
    if (g_pEnvironment == nullptr || fileName == nullptr) return 0;
    g_loadingStep = 0;
    g_pAmbientCursor = nullptr;
    // The module's code may run with another rounding; the world is read with the engine's.
    const uint32_t callerFpu = FpuGetControlWord();
    FpuRestoreControlWord();
    CRenderDevice* device = g_pEnvironment->GetDevice();
    if (device != nullptr) {
        device->SetAlphaBlend(0);
        device->SetAlphaBlend(1);
    }
    const int keepWorld = g_pMission != nullptr && g_pMission->levelRestarted != 0 ? 1 : 0;

    LevelEnvironmentModels& kept = g_levelEnvironmentModels;
    for (int i = 0; i < 4; ++i) {
        kept.decalTextures[i] =
            g_pWorldTextureManager != nullptr ? g_pWorldTextureManager->AddTexture(kDecalTextureNames[i], 0) : nullptr;
    }
    if (!keepWorld) LoadSurfaces();
    LoadSharedModels();

    char* text = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &text, &length)) {
        FpuSetControlWord(callerFpu);
        return 0;
    }
    SetEnvironmentPath(fileName);
    // The game's sheet (made at start-up); a tool's world that brought a sheet of its own and no
    // game keeps its own.
    if (g_pEffectSprites != nullptr) g_pEnvironment->SetEffectSpriteSheet(g_pEffectSprites);
    if (!keepWorld || g_pEnvironment->GetGlassManager() == nullptr) g_pEnvironment->InitialiseGlassManager(kGlassShards);
    // The shell's "ShrubLevel" setting loads one shrub in two.
    if (device != nullptr && device->GetReducedShrubs()) g_pEnvironment->PrepareGardens()->SetDensity(0.5f);
    const char* cursor = text;
    // The ".dyn" cache lives while the environment is read: the features and vehicles made from
    // its records copy what they need.
    MEM_OWNER("LevelEnvironment", "LoadEnvironment");
    g_pDynamicDataManager = new CDynamicDataManager;
    g_pEnvironment->Read(&cursor, text + length, &CreateHLOFromEnvironment, &environmentLoadingBar,
                         &UnitModelSubstitution, keepWorld);
    delete g_pDynamicDataManager;
    g_pDynamicDataManager = nullptr;
    if (g_pRegionManager != nullptr) g_pRegionManager->ArrayFromList(0);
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
    SetUpMissionMap();
    delete[] text;
    FpuSetControlWord(callerFpu);

    RunDeferredSetUps();
    BindHLOModelReferences();
    kept.muzzleFlash = g_pEnvironment->FindOrLoadModel(-1, "MuzzleFlash");
    if (kept.muzzleFlash == nullptr) DebugMessage("Unable to find model %s", "MuzzleFlash");
    bindMuzzleFlashLights();
    // The level-script interface's own part of the set-up: the props' default debris and the
    // switches' completion event.
    if (g_pPropPool != nullptr) g_pPropPool->LookUpDefaultDebris(g_pEnvironment);
    if (g_pSwitchManager != nullptr) g_pSwitchManager->SetCompletionCallback(&SendSwitchLevelEvent);
    // The world as the file made it: the octrees read later index these instances, not the game
    // objects the level's set-up goes on to make.
    g_pEnvironment->MarkWorldInstances();
    return 1;
}

}  // namespace levelenvironment

void bindMuzzleFlashLights() {
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (lights == nullptr) return;
    for (int slot = 0; slot <= lights->GetHighestSlot(); ++slot) {
        const LightRecord* light = lights->GetLight(slot);
        MuzzleLightWeapon muzzle;
        if (light == nullptr || light->instance == nullptr || !FindMuzzleLightWeapon(light->instance, &muzzle)) continue;
        KeepMuzzleLight(muzzle.weapon, slot);
        lights->SetPosition(slot, levelenvironment::kMuzzleLightPosition);
        lights->SetDirection(slot, muzzle.direction);
        if (muzzle.fireMatrix != nullptr) lights->GetLight(slot)->matrix = muzzle.fireMatrix;
        lights->SetScale(slot, levelenvironment::kMuzzleLightScale);
    }
    lights->ResendAll();
}

int LoadEnvironment(const char* fileName) {
    ++g_levelEnvironmentLog.calls;
    g_levelEnvironmentLog.lastFileName = fileName ? fileName : "";
    g_levelEnvironmentLog.lastResult = levelenvironment::Load(fileName);
    return g_levelEnvironmentLog.lastResult;
}
