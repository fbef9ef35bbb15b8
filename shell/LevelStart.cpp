#include "shell/LevelStart.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "Core/MemBuffers.h"
#include "Core/ServiceTrace.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/Giblets.h"
#include "ai/ImpactEffects.h"
#include "ai/SeatTable.h"
#include "world/BlastManager.h"
#include "ai/ClimbBoxCache.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "ai/nav/RoutingData.h"
#include "dynamics/RagdollLookupList.h"
#include "media/movie/SpeechQueue.h"
#include "player/MovieScripts.h"
#include "media/sound/Sound.h"
#include "objects/DoorTables.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOSeams.h"
#include "platform/os/Os.h"
#include "objects/PlayLevelSettings.h"
#include "objects/HLOCritter.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/SpawnSystem.h"
#include "player/script/LevelModule.h"
#include "player/script/Loader.h"
#include "player/script/ScriptLevelState.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "shell/Kelm.h"
#include "render/ScreenEffects.h"
#include "render/SurfaceManager.h"
#include "shell/DeviceCallback.h"
#include "shell/LevelDifficulty.h"
#include "shell/LevelCallbacks.h"
#include "objects/Unit.h"
#include "media/anim/AnimManager.h"
#include "shell/EffectTable.h"
#include "shell/FrameRender.h"
#include "shell/Game.h"
#include "shell/GameDataTables.h"
#include "shell/GamePause.h"
#include "shell/InGameFrame.h"
#include "shell/GameSystem.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/Terminal.h"
#include "shell/screens/GuiSetup.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/EmitterManager.h"
#include "world/ParticleManager.h"
#include "world/RepellerManager.h"
#include "world/Weather.h"

int32_t g_levelReady = 0;
int32_t g_loadingStep = 0;
int32_t g_sideRelation[kSideCount][kSideCount] = {};
int32_t g_playerSideVulnerable = 1;
int32_t g_arrestSwitch = 1;

namespace level_start {
std::string g_levelStartFailure;
}

namespace {

constexpr int32_t kLevelMusicEvent = 24;
constexpr int32_t kLevelWeatherKind = 109;
constexpr int kLevelViewports = 4;
constexpr uint32_t kRepellerInstanceFlag = 0x80000;
constexpr float kTreeRepellerRadius = 150.0f;

int failLevelStart(const std::string& reason) {
    level_start::g_levelStartFailure = reason;
    return 0;
}

// The two records the level start gives the device: the top half in use, the bottom one not,
// so the list ends after the first.
void setLevelViewports() {
    if (!g_pRenderDevice) return;
    ViewportSplit records[4];
    records[0] = ViewportSplit{1, 0.0f, 0.0f, 1.0f, 0.5f};
    records[1] = ViewportSplit{0, 0.0f, 0.5f, 1.0f, 0.5f};
    g_pRenderDevice->SplitViewports(records);
}

void resetSideRelations() {
    for (int a = 0; a < kSideCount; ++a) {
        for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a == b ? 0 : 1;
    }
    g_playerSideVulnerable = 1;
    g_arrestSwitch = 1;  // arrests are allowed until a script or the options say no
}

}  // namespace

void addLevelRepellers() {
    if (!g_pEnvironment) return;
    const uint32_t firstTree = CalcHashNoCase("TREE_01A");
    const uint32_t secondTree = CalcHashNoCase("TREE_02A");
    for (CEnvInstance* instance = g_pEnvironment->GetFirstInstance(); instance; instance = instance->nextInstance) {
        if (!(instance->flags & kRepellerInstanceFlag)) continue;
        FVEC3 position;
        if (instance->object) {
            instance->GetPlacedPosition(position);
        } else {
            instance->GetPosition(position);
        }
        const uint32_t hash = instance->object ? instance->object->nameHash : 0;
        if (g_pRepellerManager)
            g_pRepellerManager->AddRepeller(position, hash == firstTree || hash == secondTree ? kTreeRepellerRadius : 0.0f);
    }
}

namespace {

// The texture manager's progress reports, handed on to the loading screen.
void textureLoadingBar(int first, int second, int /*third*/) { levelLoadProgress(first, second); }

std::string upperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Steps of the level start that load the level module or what stands in its place.
int loadLevelByKind(const char* moduleName) {
    switch (GetLevelModuleKind(moduleName)) {
    case LMK_MODULE:
        if (!loadLevelModule(moduleName)) return failLevelStart(GetLevelModuleFailure());
        return 1;
    case LMK_ENVIRONMENT:
        return 1;
    case LMK_RESOURCE_LIST:
    default:
        if (g_pLoader == nullptr || !g_pLoader->Load(moduleName))
            return failLevelStart("its resource list could not be read");
        return 1;
    }
}

// The prompt's frame stays in the swap chain: presenting it again keeps it in the window (and
// in the pictures taken of it) while the wait for a key lets the message loop's frames pass.
void presentLoadingPromptAgain() {
    if (CRenderDevice* device = ReadyRenderDevice()) device->Present();
}

}  // namespace

void levelBaseName(const char* moduleName, char* out, int size) {
    const char* start = moduleName ? moduleName : "";
    for (const char* p = start; *p; ++p) {
        if (*p == '\\' || *p == '/') start = p + 1;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", start);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

void levelCatalogueName(const char* moduleName, char* out, int size) {
    char base[CStageSequencer::kNameSize];
    levelBaseName(moduleName, base, sizeof base);
    for (char* p = base; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    std::snprintf(out, static_cast<size_t>(size), "%s.dat", base);
}

void levelLoadProgress(int32_t first, int32_t second) {
    ++g_loadingStep;
    ReportLoadingProgress(first, second);
}

void environmentLoadingBar(const char* /*title*/, int32_t total, int32_t value) { levelLoadProgress(total, value); }

void installAnimEventHook() {
    if (g_pAnimManager) g_pAnimManager->SetEventCallback(&AnimEventToOwner);
}

int levelInitialise(const char* moduleName) {
    level_start::g_levelStartFailure.clear();
    const char* name = moduleName ? moduleName : "";
    const int32_t keepWorld = g_pMission ? g_pMission->levelRestarted : 0;
    char base[CStageSequencer::kNameSize];
    char catalogue[CStageSequencer::kNameSize + 8];
    levelBaseName(name, base, sizeof base);
    levelCatalogueName(name, catalogue, sizeof catalogue);

    g_levelReady = 0;
    CEnvironment::SetVerticalZoneMode(0);
    g_pAmbientCursor = nullptr;
    SetRagDollLookupsEnabled(1);
    setGamePaused(0, 0);
    g_scriptMusicMute = 0;
    if (g_pGlobalHeap) g_pGlobalHeap->Reset();
    ScriptFuncsInit();

    CloseCatalog();
    OpenCatalog(1, catalogue, 0, 0);
    if (g_pEnvironment) g_pEnvironment->SetLevelName(upperCased(base).c_str());
    LoadLocalisation(0);
    readLanguageSetting();

    g_loadingStep = 0;
    if (g_pEnvironment) {
        g_pEnvironment->ReadAllocatorSizes(keepWorld);
        g_pEnvironment->SetLoadingBarCallback(&environmentLoadingBar);
        g_pEnvironment->SetKeepProgress(1);
    }
    ShowStageLoadingScreen();
    if (g_pEnvironment) g_pEnvironment->FindOrLoadModel(0, "Shard_wood_01");

    if (g_pMission) {
        if (!(g_pGame && g_pGame->loadPending)) g_pMission->Init();
        std::snprintf(g_pMission->name, sizeof g_pMission->name, "%s", name);
    }

    if (g_pSoundManager && !keepWorld) {
        const std::string cache = std::string(base) + ".sch";
        const std::string music = std::string(base) + "Music.sbk";
        g_pSoundManager->SetSoundCache(cache.c_str());
        g_pLevelMusicBank = g_pSoundManager->LoadSoundBank(music.c_str(), 0);
    }
    if (!keepWorld)
        loadImpactSoundBanks(&g_impactSoundBanks);
    else if (g_pBlastManager)
        g_pBlastManager->SetSoundCallback(&playBlastSound);

    CloseCatalog();
    OpenCatalog(1, catalogue, 1, 0);
    LoadNotebookModels();
    if (g_pRenderDevice) g_pRenderDevice->SetAlphaBlend(1);
    if (g_pGameClock) g_pGameClock->SetRunning(1);
    if (g_pRealClock) g_pRealClock->SetRunning(1);

    resetSideRelations();
    CreateLevelScriptObjects();
    CreateDetectionMonitorForLevel();

    if (!loadGameDataTables()) {
        return failLevelStart(std::string("the game data table ") + GetFailedGameDataTable() + " was refused");
    }
    InitialiseCritterGroups();
    // The flat bump page is made now so that the level's materials can name it.
    if (g_pWorldTextureManager) g_pWorldTextureManager->AddTexture("FlatBump", 0);
    // Emptied before the level's set-up, which may add its spawn points.
    SpawnSystemReset(g_pSpawnTable);
    if (!loadLevelByKind(name)) return 0;

    StartLevelScript();
    LoadGiblets();
    if (g_pEnvironment) {
        g_pEnvironment->SetKeepProgress(1);
        g_pEnvironment->SetParticleManager(g_pParticleManager);
    }
    // The in-game font to the text displays, the terminal its context (and emptied).
    setTextDisplayFont(g_pInGameFont);
    if (g_pScreenEffects) g_pScreenEffects->SetFont(g_pInGameFont);
    if (g_pTerminal) {
        g_pTerminal->SetContext(g_pTextDisplayDevice, g_pGameClock, g_pRealClock, g_pTextDisplayFont);
        g_pTerminal->Reset();
    }
    InstallHLOTypeCallbacks();
    ResetCollectiveManager();
    ResetEffectTable(g_pEffectTable);
    seatTableClear(g_pSeatTable);

    if (!g_pEnvironment || !g_pEnvironment->LoadOcTrees()) {
        const LevelFileName path = g_pEnvironment ? g_pEnvironment->MakeLevelFileName("OCT") : LevelFileName{};
        DebugMessage("Cannot find level OCTREE data %s", path.c_str());
        return failLevelStart("its octrees could not be loaded");
    }
    g_pEnvironment->BuildZoneList();
    // Ray casts walk the zones and their portals from now on.
    g_pEnvironment->SetZoneMode(1);
    StartLevelRouting(*g_pEnvironment, keepWorld ? 1 : 0);
    // The doors find their doorways' portals now that the zones exist, then the route links
    // through them are recorded and the router asks the door table about them.
    CHLODoor::LinkLevelDoors();
    FillLinkObjectTable();
    if (g_pRouter) g_pRouter->SetLinkFilter(&routeDoorFilter);
    if (g_pMarkerManager) g_pMarkerManager->SetTextRenderer(g_pTextDisplayFont);

    setLevelViewports();
    InitialiseViewportCameras();
    // The soldiers' carried items are made before the identifiers are given out.
    CHLOGrunt::CreateAllCarriedItems();
    if (g_pHLOManager) g_pHLOManager->AssignIDs();
    PrepareLevelUniforms();
    ResolveLevelStatModels();
    if (!keepWorld) LoadRenderEffects(0);
    if (g_pWorldTextureManager && g_pRenderDevice) {
        g_pRenderDevice->SetGlossMapPage(g_pWorldTextureManager->AddTexture("GlossMapNorm", 0));
    }
    // The screen effects' static, for the night-vision view and the grey overlay of this world.
    if (g_pScreenEffects) g_pScreenEffects->LoadNoise();
    for (CScreenEffects* effects : g_pViewportEffects) {
        if (effects) effects->LoadNoise();
    }
    if (!keepWorld && g_pWorldTextureManager) g_pWorldTextureManager->LoadTextures(&textureLoadingBar);
    // Reading loose files (no catalogues) is the development set-up: the pool sizes this start
    // needed and its number of loading steps are kept for the next start of the level.
    if ((GetFilingFlags() & FILING_FROM_CATALOG) == 0) g_pEnvironment->WriteAllocatorSizes(g_loadingStep);
    g_pEnvironment->PrepareAnimatedInstances();
    if (g_pGameClock) g_pGameClock->Reset();
    SpeechQueueInit();

    if (g_pMission) g_pMission->StartMission(name);
    StartStageGUI();
    addLevelRepellers();
    installAnimEventHook();
    if (g_pHLOManager) g_pHLOManager->BuildIDLookupArray();

    int flareCount = 0;
    const FlareElement* flare = CScreenEffects::StandardFlareElements(&flareCount);
    for (CScreenEffects* effects : g_pViewportEffects) {
        if (!effects) continue;
        effects->SetFlareElements(flare, flareCount, 1.0f);
        effects->SetSunFlare(1);
    }
    if (g_pScreenEffects) {
        g_pScreenEffects->SetFlareElements(flare, flareCount, 1.0f);
        g_pScreenEffects->SetSunFlare(1);
    }
    g_pEnvironment->SetViewportCount(kLevelViewports);
    if (g_pPlayLevelSettings) setLevelDifficultyFactors(*g_pPlayLevelSettings);
    if (g_pAnimManager) g_pAnimManager->SetNameCallback(&instanceNameCallback);

    ++g_loadingStep;
    ReportLoadingProgress(-1, 0);
    if (!g_stageSequencer.HasFlag(SF_SHORTWAIT)) {
        // Once for each buffer of the swap chain.
        ShowLoadingPrompt();
        ShowLoadingPrompt();
        // Debugger output, as the screen changes are: walks through the game see the prompt's time.
        plat::OutputDebugString("loading prompt shown\n");
        // A headless run that no input script drives has nobody to press a key: it goes on.
        if (!plat::IsHeadless() || !plat::EnvText("OSTWICK_INPUT").empty()) InputWaitForInput(0, presentLoadingPromptAgain);
        plat::OutputDebugString("loading prompt gone\n");
        g_localPlayers[0].refresh = 1;
    }
    StartDetectionMonitor();
    ResetWeather(kLevelWeatherKind);
    // A save being restored brings the counts of the records it holds; counting the fresh level's
    // objects instead would read its records out of step once the two differ.
    if (g_pGame && !g_pGame->loadPending) countSaveRecords(g_pGame);

    if (g_pGlobalHeap) g_pGlobalHeap->Reset();
    allocateLevelHeaps();
    RebuildClimbBoxCache();
    // Every soldier, vehicle and dog gets its route buffer now, so that routing allocates nothing
    // while the level runs.
    if (g_pHLOManager) {
        g_pHLOManager->ForEach(
            -1,
            [](CHLO* hlo) {
                if (hlo->IsUnit() && (hlo->Type == HLOT_SOLDIER || hlo->Type == HLOT_VEHICLE || hlo->Type == HLOT_ANIMAL))
                    static_cast<CHLOUnit*>(hlo)->MoveInfo.AllocMemory();
                return 0;
            },
            1);
    }
    if (g_pHLOManager) g_pHLOManager->LevelStartAll();

    int32_t resumed = 0;
    if (g_pGame) {
        g_pGame->loaded = 0;
        if (g_pGame->loadPending) {
            if (!restoreLevelState(g_pGame)) {
                // The save file stays as it is; the level goes, and the load returns to the front end.
                unloadLevelModule();
                return failLevelStart(std::string("The saved state of level ") + name + " is damaged");
            }
            g_pGame->loadPending = 0;
            resumed = 1;
        }
    }
    MovieLevelStartSetup(resumed);
    if (g_pMission) g_pMission->levelRestarted = 0;

    InputUpdate();
    if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
    SetRagDollLookupsEnabled(0);
    if (!g_stageSequencer.IsAttractActive()) InputResetIdleTime();
    if (CSurfaceManager* surfaces = GetSurfaceManager()) {
        int total = 0, marked = 0;
        surfaces->CountSoundSurfaces(&total, &marked);
        if (!keepWorld) surfaces->LoadSurfaceSoundBanks();
    }
    if (!g_stageSequencer.IsTimedRun()) g_stageSequencer.ResetStageTimer();

    if (g_pSoundManager) {
        g_pSoundManager->GetMusicIntensity().Set(1.0f);
        if (g_pLevelMusicBank) g_pSoundManager->PlayMusic(g_pLevelMusicBank, kLevelMusicEvent, 0, 1);
    }
    StartLevelEmitters();
    // Vertical probes tested the whole instance list while the level was built; they walk the
    // zones from now on.
    CEnvironment::SetVerticalZoneMode(1);
    g_levelReady = 1;
    return 1;
}

void levelStartFailed(const char* moduleName) {
    DebugMessage("Level %s could not be started: %s", moduleName ? moduleName : "",
                 level_start::g_levelStartFailure.empty() ? "unknown reason" : level_start::g_levelStartFailure.c_str());
    if (g_pGame) g_pGame->loadPending = 0;
    if (g_pMission) g_pMission->levelRestarted = 0;
    SetRagDollLookupsEnabled(0);
    g_stageSequencer.GoToFrontEnd();
    g_gameState = GS_STAGESTART;
}
