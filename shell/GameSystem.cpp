// Start-up and shut-down of the game's long-lived objects, in the order the game depends on.
// Every object is reached through its global pointer, which is null while the object does not
// exist, so each release step can run over a partly built game.
#include "shell/GameSystem.h"

#include "player/script/ScriptRows.h"

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Input.h"
#include "Core/Locale.h"
#include "Core/LogFile.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "Core/RegistryKey.h"
#include "Core/TextScan.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/Giblets.h"
#include "ai/ImpactEffects.h"
#include "ai/SeatTable.h"
#include "ai/ClimbBoxCache.h"
#include "ai/nav/RoutingData.h"
#include "dynamics/DynamicsManager.h"
#include "media/movie/ConversationManager.h"
#include "media/sound/Sound.h"
#include "media/movie/Video.h"
#include "media/cutscene/EMovieManager.h"
#include "objects/Boid.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOSeams.h"
#include "objects/PlayLevelSettings.h"
#include "objects/TraceMarks.h"
#include "objects/HLOCritter.h"
#include "objects/Stats.h"
#include "platform/os/Os.h"
#include "player/AnimSlots.h"
#include "player/KeyFile.h"
#include "player/PlayerCamera.h"
#include "player/PlayerManager.h"
#include "player/MovieScripts.h"
#include "player/camera/KeyMap.h"
#include "player/script/ScriptLevelState.h"
#include "player/SaveLoadPrompt.h"
#include "dynamics/PropPool.h"
#include "shell/ProjectileHookCodes.h"
#include "objects/ShotHit.h"
#include "dynamics/RagDollDynObject.h"
#include "player/LocalPlayer.h"
#include "player/SpawnSystem.h"
#include "player/SpawnZones.h"
#include "player/script/LevelModule.h"
#include "player/script/Loader.h"
#include "render/DecalManager.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/PixelShaderManager.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/Lights.h"
#include "render/ScreenEffects.h"
#include "render/SurfaceManager.h"
#include "render/SpriteRender.h"
#include "render/TextDisplayDevice.h"
#include "render/TextRender.h"
#include "render/TextRenderFont.h"
#include "render/TextureManager.h"
#include "render/VertexShaderManager.h"
#include "shell/Cheat.h"
#include "shell/DeviceCallback.h"
#include "shell/GameDataTables.h"
#include "shell/GamePause.h"
#include "shell/SetupDialogs.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"
#include "shell/EffectTable.h"
#include "shell/Game.h"
#include "shell/Kelm.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/Mission.h"
#include "shell/ScreenText.h"
#include "shell/Shell.h"
#include "shell/Terminal.h"
#include "shell/TextItems.h"
#include "shell/TimerPool.h"
#include "shell/WorldText.h"
#include "media/anim/JointTable.h"
#include "media/anim/RuleSet.h"
#include "world/ParticleManager.h"
#include "world/TrailManager.h"
#include "world/ProjectileManager.h"
#include "world/BlastManager.h"
#include "world/SwitchStats.h"
#include "world/Environment.h"
#include "world/WaypointManager.h"
#include "world/SwarmManager.h"
#include "world/Weather.h"
#include "world/LadderList.h"
#include "world/NoiseEventManager.h"
#include "world/RepellerManager.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"

CLocale* g_pLocale = nullptr;
CSpriteRender* g_pEffectSprites = nullptr;
CSpriteRender* g_pKeyHoleSprites = nullptr;
CSpriteRender* g_pInGameFontSprites = nullptr;
CTextRender* g_pInGameFont = nullptr;
CTextDisplayDevice* g_pTextDisplayDevice = nullptr;
CTextDisplayFont* g_pTextDisplayFont = nullptr;
CSoundBank* g_pLevelMusicBank = nullptr;

// The start-up steps a test can make fail, in start-up order.
namespace game_system {

const char* const kStartUpFailurePoints[] = {
    "global heap", "game object", "render device", "catalogue", "save folder", "control mapper",
    "cheats", "sound manager", "text displays", "effect pools", "video player", "screen effects",
    "terminal", "HLO manager", "sprite sheets", "shaders", "game data tables", "GUI", "interface bank",
    nullptr,
};
std::string g_failingStartUpStep;

}  // namespace game_system

namespace {

constexpr uint32_t kGlobalHeapSize = 1048576;
constexpr int32_t kWorldTextItems = 16;
constexpr int32_t kScreenTextItems = 20;
constexpr int32_t kMessageRingItems = 40;
constexpr int32_t kTerminalLines = 16;
// The particle pool's budget is that of 250 particles.
constexpr int kParticleBudget = 250;
constexpr int32_t kPropPoolCapacity = 15;
constexpr int32_t kRepellerCapacity = 256;
constexpr uint32_t kNoiseEventCapacity = 20;
constexpr int32_t kPropPoolFlaggedLimit = 8;
constexpr int kMoteSprite = 33;
constexpr float kFieldOfView = 60.0f;
constexpr float kNearDistance = 8.0f;
constexpr float kFarDistance = 6400.0f;
constexpr uint32_t kSpriteSheetPageFlags = 2;
constexpr const char* kInGameFontSheet = "DemoFont.img";
constexpr const char* kInGameFontKerning = "DemoFont.krn";
constexpr int32_t kSwitchStatsType = 19;

template <typename T>
void deleteObject(T*& object, const char* owner) {
    if (!object) return;
    MemSetOwner("Vigil", __LINE__, owner);
    delete object;
    object = nullptr;
}

// Matched cheat words that do nothing yet still take the typed letters.
void emptyCheatAction() {}

// Four cleared frames, so that the screen is black while loading goes on.
void presentClearedFrames() {
    g_pRenderDevice->SetClearColour(0xFF000000);
    for (int frame = 0; frame < 4; ++frame) {
        g_pRenderDevice->BeginScene();
        g_pRenderDevice->Clear(1);
        g_pRenderDevice->EndScene();
        g_pRenderDevice->Present();
        ServiceTrace("ClearedFrame");
    }
}

CSpriteRender* createSpriteSheet(const char* fileName) {
    MEM_OWNER("Vigil", "initGameSystem");
    CSpriteRender* sheet = new CSpriteRender(g_pRenderDevice, g_pRenderCamera, g_pInterfaceTextureManager);
    // A missing or damaged sheet has been reported by Read; the game goes on with it empty.
    sheet->Read(fileName, kSpriteSheetPageFlags);
    return sheet;
}

// The in-game font of the game's own text displays (screen and world texts, the message ring, the
// terminal, the route markers): the demo data's font sheet with the standard glyph table and its
// kerning, as the GUI reads its fonts. A sheet that cannot be read leaves the font out (nothing of
// those displays is drawn), reported by the read.
void createInGameFont() {
    g_pInGameFontSprites = createSpriteSheet(kInGameFontSheet);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pInGameFont = new CTextRender(CTextRender::StandardGlyphTable(), 256, 256);
    g_pInGameFont->SetUp(g_pInGameFontSprites, 0, 255, 8, 0);
    if (FindFile(kInGameFontKerning, 0)) g_pInGameFont->LoadKerning(kInGameFontKerning);
}

void createTextDisplays() {
    MEM_OWNER("Vigil", "initGameSystem");
    g_pTextDisplayDevice = new CRenderTextDisplayDevice(g_pRenderDevice);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pWorldText = new CWorldText(kWorldTextItems);
    g_pWorldText->SetDevice(g_pTextDisplayDevice);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pScreenText = new CScreenText(kScreenTextItems);
    g_pScreenText->SetDevice(g_pTextDisplayDevice);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pMessageRing = new CMessageRing(kMessageRingItems);
    g_pMessageRing->SetDevice(g_pTextDisplayDevice);
}

void createScreenEffects() {
    MEM_OWNER("Vigil", "initGameSystem");
    g_pScreenEffects = new CScreenEffects;
    for (CScreenEffects*& effects : g_pViewportEffects) {
        MEM_OWNER("Vigil", "initGameSystem");
        effects = new CScreenEffects;
        effects->InitMotes(kMoteSprite);
    }
}

constexpr uint32_t kSoundStartFailedString = 0x65D2D41F;
constexpr int32_t kStartUpMusicEvent = 23;
constexpr size_t kVolumeTextSize = 32;


// The effect images the game names. The sheet keeps only its sprites' name hashes, so the
// table is made of these names and the numbers the sheet gives them.
const char* const kEffectImageNames[] = {"IMAGE_3RD_ASSAULT", "IMAGE_3RD_AT", "IMAGE_GLOW"};
std::vector<KeywordEntry> s_effectImageNames;

void buildEffectImageNames() {
    std::vector<KeywordEntry>().swap(s_effectImageNames);
    if (!g_pEffectSprites) return;
    MEM_OWNER("Vigil", "buildEffectImageNames");
    for (const char* name : kEffectImageNames) {
        const int sprite = g_pEffectSprites->FindSprite(name);
        if (sprite >= 0) s_effectImageNames.push_back({sprite, name});
    }
    s_effectImageNames.push_back({0, nullptr});
}

void forgetEffectImageNames() {
    if (g_pWorldLights) g_pWorldLights->SetGlowSprites(nullptr);
    if (GetSurfaceManager()) GetSurfaceManager()->SetSpriteNames(nullptr);
    std::vector<KeywordEntry>().swap(s_effectImageNames);
}

bool startUpStepFails(const char* step) {
    if (game_system::g_failingStartUpStep != step) return false;
    DebugMessage("Start-up step \"%s\" failed", step);
    return true;
}

// Shows the localised "sound could not start" message when the string exists.
void reportSoundStartFailure() {
    const std::string text = localisedText(kSoundStartFailedString);
    if (!text.empty()) plat::MessageBox(text, "", plat::MB_OK);
}

void readStoredVolumes() {
    CRegistryKey key;
    if (!key.Open(plat::RegRoot::LocalMachine, kGameSettingsKey)) return;
    char text[kVolumeTextSize + 1] = {};
    float volume = 0.0f;
    if (key.QueryString("MusicVol", text, kVolumeTextSize) && parseStoredVolume(text, &volume)) {
        g_pSoundManager->SetMusicVolume(volume);
    }
    std::memset(text, 0, sizeof text);
    if (key.QueryString("SoundVol", text, kVolumeTextSize) && parseStoredVolume(text, &volume)) {
        g_pSoundManager->SetSoundVolume(volume);
    }
}

}  // namespace

void giveEffectImageNames() {
    const KeywordEntry* table = s_effectImageNames.empty() ? nullptr : s_effectImageNames.data();
    if (g_pWorldLights) g_pWorldLights->SetGlowSprites(table);
    if (GetSurfaceManager()) GetSurfaceManager()->SetSpriteNames(table);
}

bool parseStoredVolume(const char* text, float* volume) {
    if (!text || !volume) return false;
    float value = 0.0f;
    const char* end = text + std::strlen(text);
    // Read as the C locale reads it: "0,70" is 0.
    const std::from_chars_result result = std::from_chars(text, end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr == text || !std::isfinite(value)) return false;
    *volume = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return true;
}

int initGameSystem() {
    SetJointNames(kJointBoneNames, kJointCount);
    if (startUpStepFails("global heap")) return 0;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pGlobalHeap = new CLinearBuffer(kGlobalHeapSize, "Global Heap");
    ServiceTrace("GlobalHeap::Create");
    SeedRandomTables(1);
    InputInit(g_hInstance, g_hMainWindow);

    g_SystemLog.Open();
    g_MemLog.Open();
    InputSetAxisThresholds(0.3f, 0.0f, 0.0f, 0.0f);
    SetWorkDirectory();

    if (startUpStepFails("game object")) return 0;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pGame = new CGame;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pPlayLevelSettings = new CPlayLevelSettings;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pMission = new CMission;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLocale = new CLocale;
    InputSetLocale(g_pLocale);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLoader = new CLoader;

    ServiceTrace("KelmCreate");
    if (startUpStepFails("render device") ||
        !KelmCreate(g_hInstance, g_hMainWindow, selectDeviceCallback, 1)) {
        InputShutdown();
        if (g_startupAbandoned != 1) DebugMessage("Failed to initialise Kelm");
        return 0;
    }
    InputSetDisplaySize(g_pRenderDevice->GetWidth(), g_pRenderDevice->GetHeight());
    hideSystemCursor();

    if (startUpStepFails("catalogue")) return 0;
    OpenCatalog(0, nullptr, 0, 0);
    if (startUpStepFails("save folder")) return 0;
    initSaveFolder();
    if (startUpStepFails("control mapper")) return 0;
    CreateControlMapper();
    SetWorkDirectory();

    if (startUpStepFails("cheats")) return 0;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pCheat = new CCheat;
    CreateWeather();
    CreateCollectiveManager();
    MEM_OWNER("Vigil", "initGameSystem");
    g_pEffectTable = new EffectTable;
    ResetEffectTable(g_pEffectTable);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pSpawnTable = new SpawnPointTable;
    SpawnSystemReset(g_pSpawnTable);
    CreateSwarmManager();
    CreateCritterManager();
    MEM_OWNER("Vigil", "initGameSystem");
    g_pSeatTable = new SeatTable;
    seatTableClear(g_pSeatTable);

    MEM_OWNER("Vigil", "initGameSystem");
    g_pSoundManager = new CSoundManager(nullptr);
    if (startUpStepFails("sound manager") || !g_pSoundManager->Initialise(g_hMainWindow)) {
        reportSoundStartFailure();
        return 0;
    }
    ServiceTrace("SoundManager::Initialise");
    readStoredVolumes();
    ServiceTrace("SoundVolumes::Read");

    MEM_OWNER("Vigil", "initGameSystem");
    g_pConversationManager = new CConversationManager;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pRepellerManager = new CRepellerManager(kRepellerCapacity);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pEMovieManager = new CEMovieManager;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pWaypointManager = new CWaypointManager;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLadderList = new CLadderList;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pNoiseEventManager = new CNoiseEventManager(kNoiseEventCapacity);
    if (startUpStepFails("text displays")) return 0;
    createTextDisplays();
    if (startUpStepFails("effect pools")) return 0;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pEmitterManager = new CEmitterManager(CEmitterManager::DEFAULT_COUNT);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pAATracerManager = new CAATracerManager;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pParticleManager = new CParticleManager(g_particleKinds, kParticleBudget * sizeof(CParticle), g_pGameClock);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pTrailManager = new CTrailManager(CTrailManager::kDefaultCapacity, g_pGameClock);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pProjectileManager = new CProjectileManager(CProjectileManager::kDefaultCapacity,
                                                  CProjectileManager::kDefaultGravity, g_pGameClock);
    InstallProjectileHookEntries();
    InstallShotHooks();
    InstallGibletHookEntries();
    InstallDroppedItemHooks();
    InstallKeyMapHookEntries();
    InstallImpactTimerEntries();
    g_pProjectileManager->SetHookCodes(ProjectileHookConverters());
    MEM_OWNER("Vigil", "initGameSystem");
    g_pBlastManager = new CBlastManager(CBlastManager::kDefaultCapacity);
    g_pBlastManager->SetSoundCallback(playBlastSound);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pPropPool = new CPropPool(kPropPoolCapacity, kPropPoolFlaggedLimit);
    if (startUpStepFails("video player")) return 0;
    g_pVideo = CVideo::Create();
    CreateClimbBoxCache();

    // Saved timers name their callbacks by code; the script rows enter theirs in the table.
    g_pTimerManager->SetConverters(timerCodeFromCallback, timerCallbackFromCode);
    script::RegisterScriptTimerCallbacks();

    g_pRenderDevice->SetGameClock(g_pGameClock);
    g_pRenderCamera->SetProjection(kFieldOfView, kNearDistance, kFarDistance);
    g_pRenderCamera->SetReferenceFov(kFieldOfView);
    g_pRenderCamera->SetFarDistance(kFarDistance);

    if (startUpStepFails("screen effects")) return 0;
    createScreenEffects();

    if (startUpStepFails("terminal")) return 0;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pTerminal = new CTerminal(g_pTextDisplayDevice, g_pGameClock, g_pRealClock, nullptr, kTerminalLines);

    g_localPlayers[0] = CLocalPlayer{};
    CPlayerManager::SetUpLevelPlayers();

    if (startUpStepFails("HLO manager")) return 0;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pHLOManager = new CHLOManager(kHLOPlayers, kHLOTypes);
    registerHLOCallbacks();
    InstallHLOSeams();
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLineRings[0] = new CLineRing(g_pScreenText, 0);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLineRings[1] = new CLineRing(g_pScreenText, 1);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pTraceMarks = new TraceMarkTable();
    KeyMapStartUp();

    SetWorkDirectory();
    LoadPathList("PathList.ini");
    // Skeletal animation: the four state-rule sets (the joint bone names were given first).
    ReadStateRuleSets();

    if (startUpStepFails("sprite sheets")) return 0;
    g_pEffectSprites = createSpriteSheet("Effects.img");
    g_pKeyHoleSprites = createSpriteSheet("KeyHole.img");
    createInGameFont();
    // The names come from the sheet, so the table is given once the sheet is read.
    buildEffectImageNames();
    giveEffectImageNames();

    if (startUpStepFails("shaders")) return 0;
    if (g_pVertexShaderManager) g_pVertexShaderManager->LoadShaders();
    if (g_pPixelShaderManager) g_pPixelShaderManager->LoadShaders();

    g_pCheat->AddCheat("kiwi", emptyCheatAction);
    g_pCheat->AddCheat("lantern", emptyCheatAction);

    if (startUpStepFails("game data tables") || !loadGameDataTables()) return 0;
    if (g_pEnvironment) g_pEnvironment->SetParticleManager(g_pParticleManager);
    if (startUpStepFails("GUI")) return 0;
    InitialiseGUI();

    char cache[64];
    std::snprintf(cache, sizeof cache, "%s.sch", "default");
    g_pSoundManager->SetSoundCache(cache);
    if (startUpStepFails("interface bank")) return 0;
    g_pSoundManager->interfaceBank = g_pSoundManager->LoadSoundBank("Interface.sbk", 0);

    g_pInterfaceTextureManager->LoadTextures(nullptr);
    // The GUI's pages learn their sizes from the loaded textures (the layouts only name them).
    if (g_pGUI) g_pGUI->RefreshTextureSizes();

    g_pGameClock->SetRunning(1);
    g_pRealClock->SetRunning(1);
    ServiceTrace("Clocks::Start");
    g_pTerminal->Reset();
    InstallHLOTypeCallbacks();
    LoadStatModels();
    if (g_pEnvironment) g_pEnvironment->PrepareAnimatedInstances();
    // No music bank is loaded at start-up, so its music event plays nothing.
    if (g_pLevelMusicBank) g_pSoundManager->PlayMusic(g_pLevelMusicBank, kStartUpMusicEvent, 0, 1);

    presentClearedFrames();
    hideSystemCursor();

    if (g_pEnvironment) g_pEnvironment->SetLevelName("DEFAULT");
    LoadLocalisation(1);
    readLanguageSetting();
    return 1;
}

void allocateLevelHeaps() {
    if (g_pTimerManager) g_pTimerManager->allocateStorage(g_pGlobalHeap);
    if (g_pDecalManager) g_pDecalManager->GetHeapRequirements();
    if (g_pOrderTable && !g_pOrderTable->AllocBuckets(g_pGlobalHeap))
        DebugMessage("Order table: no room for its buckets in the global heap");
    if (g_pOrderTableHeap && !g_pOrderTableHeap->AllocPool(g_pGlobalHeap))
        DebugMessage("Order table heap: no room for its entries in the global heap");
    if (g_pTrailManager) g_pTrailManager->Allocate(g_pGlobalHeap);
    if (g_pParticleManager) g_pParticleManager->Allocate(g_pGlobalHeap);
    if (g_pProjectileManager) g_pProjectileManager->Allocate(g_pGlobalHeap);
    if (g_pNoiseEventManager) g_pNoiseEventManager->Create(g_pGlobalHeap);
    if (g_pBlastManager) g_pBlastManager->Create(g_pGlobalHeap);
    if (g_pPropPool) g_pPropPool->AllocatePieces(g_pGlobalHeap);
    if (g_pDynamicsManager) g_pDynamicsManager->AllocateLevelBuffers();
}

void releaseLevelHeaps() {
    if (g_pTimerManager) g_pTimerManager->forgetStorage();
    if (g_pDecalManager) g_pDecalManager->ResetHeapRequirements();
    if (g_pOrderTable) g_pOrderTable->ForgetBuckets();
    if (g_pOrderTableHeap) g_pOrderTableHeap->ForgetPool();
    if (g_pParticleManager) g_pParticleManager->ForgetParticles();
    if (g_pTrailManager) g_pTrailManager->ForgetTrails();
    if (g_pProjectileManager) g_pProjectileManager->ForgetProjectiles();
    if (g_pNoiseEventManager) g_pNoiseEventManager->Release();
    if (g_pBlastManager) g_pBlastManager->Forget();
    if (g_pPropPool) g_pPropPool->ForgetPieces();
}

void levelShutDown() {
    g_levelReady = 0;
    // No level, no zones for the vertical probes to walk.
    CEnvironment::SetVerticalZoneMode(0);
    // The screens' pictures are pages of the world texture manager, which the engine reset after
    // this deletes; a screen that is entered again reads its picture again.
    ShowCurrentScreenPicture(nullptr);
    g_pAmbientCursor = nullptr;
    if (g_pSoundManager) g_pSoundManager->StopMusic();
    unloadLevelModule();
    // The level's intro flag, movie version and movie mode go with it, and so do the on-screen
    // lines its script put up (they are not saved; a loaded game puts its own up again).
    ResetMovieState();
    ClearTextItems();

    if (IsCatalogOpen()) CloseCatalog();
    OpenCatalog(0, nullptr, 0, 0);

    SpawnSystemReset(g_pSpawnTable);
    spawnzones::ShutdownSpawnSystem();
    if (g_pWaypointManager) g_pWaypointManager->SetCount(0);
    if (g_pEmitterManager) g_pEmitterManager->ClearAll();
    if (g_pAATracerManager) g_pAATracerManager->Purge();

    // Before the ring: a projectile's reset kills the particle it carries.
    if (g_pProjectileManager) g_pProjectileManager->Reset();
    if (g_pParticleManager) g_pParticleManager->Reset();
    if (g_pTrailManager) g_pTrailManager->ClearAll();
    if (g_pBlastManager) g_pBlastManager->Clear();
    if (g_pScreenEffects) g_pScreenEffects->ClearNoise();
    if (g_pTimerManager) g_pTimerManager->Clear();
    // The ground records of the level: repellers, noises and ladders.
    if (g_pRepellerManager) g_pRepellerManager->Clear();
    if (g_pNoiseEventManager) g_pNoiseEventManager->Clear();
    if (g_pLadderList) g_pLadderList->Clear();
    if (g_pWorldText) g_pWorldText->Clear();
    if (g_pScreenText) g_pScreenText->Clear();
    if (g_pMessageRing) g_pMessageRing->ClearMessages();
    if (g_pConversationManager) g_pConversationManager->Reset();
    // The level's movies go with the environment: the manager is made anew.
    if (g_pEMovieManager) {
        deleteObject(g_pEMovieManager, "environmentReset");
        MEM_OWNER("Vigil", "environmentReset");
        g_pEMovieManager = new CEMovieManager;
    }

    resetViewportLayout();
    ClearTraceMarks(g_pTraceMarks);
    DeleteLevelScriptObjects();
    DeleteViewportCameras();
    g_localPlayerCount = 0;
    // Between levels no side is the player's (the next level module reads 255 until its start
    // sets the side again).
    g_localSide = 255;
    ServiceTrace("CHLOManager::Purge");
    if (g_pHLOManager) g_pHLOManager->PurgeHLOs();
    // No group, cursor or split view keeps a unit the purge deleted.
    ResetCollectiveManager();
    DeleteDetectionMonitor();
    g_viewportLayout.twoPlayerActive = g_viewportLayout.twoPlayerRequested = g_viewportLayout.changePending = 0;
    // No local player keeps a unit the purge deleted (the HUD reads it between levels).
    for (CLocalPlayer& player : g_localPlayers) player.controlledUnit = nullptr;
    ResetHLOFactoryReports();

    // A level rebuilt in the same world keeps its routes, sounds and strings.
    const bool keepWorld = g_pMission && g_pMission->levelRestarted != 0;
    if (keepWorld) {
        if (g_pSoundManager) g_pSoundManager->ResetVoices();
    } else {
        FreeRoutingData();
        if (g_pSoundManager) g_pSoundManager->Purge();
        g_pLevelMusicBank = nullptr;
        if (g_pLocale) g_pLocale->Clear();
        // The level's animation bindings go; a restart of the same level keeps them.
        ClearAnimSlots();
    }
    boidManagerShutDown();
    // The purged critters leave the groups with nothing to point at until the next level.
    InitialiseCritterGroups();
    // After the purge: no object points into the tables any more.
    ServiceTrace("FreeStatTables %d", FreeStatTables());
    CRagDollDynObject::FreeLookupMemory();

    releaseLevelHeaps();
    // The physics world's level buffers live in the global heap.
    if (g_pDynamicsManager) g_pDynamicsManager->ReleaseLevelBuffers();
    if (g_pGlobalHeap) g_pGlobalHeap->Reset();
    // The level's skeletons go with it.
    g_JointTypeTableList.Purge();
    g_JointTableList.Purge();
}

void setTextDisplayFont(CTextRender* font) {
    deleteObject(g_pTextDisplayFont, "setTextDisplayFont");
    if (font) {
        MEM_OWNER("Vigil", "setTextDisplayFont");
        g_pTextDisplayFont = new CTextRenderFont(font);
    }
    if (g_pWorldText) g_pWorldText->SetFont(g_pTextDisplayFont);
    if (g_pScreenText) g_pScreenText->SetFont(g_pTextDisplayFont);
    if (g_pMessageRing) g_pMessageRing->SetFont(g_pTextDisplayFont);
}

void gameShutDown() {
    plat::SetStickyKeys(g_savedStickyKeys);
    // The device lets go of every buffer, texture and shader it has bound before their owners
    // free them.
    if (g_pRenderDevice) g_pRenderDevice->ReleaseBindings();

    ServiceTrace("CHLOManager::Delete");
    RemoveHLOSeams();
    deleteObject(g_pHLOManager, "gameShutDown");
    g_pLevelMusicBank = nullptr;
    // A video still showing holds a buffer of the sound device: it goes before the device does.
    deleteObject(g_pVideo, "gameShutDown");
    deleteObject(g_pSoundManager, "gameShutDown");
    deleteObject(g_pWaypointManager, "gameShutDown");
    deleteObject(g_pTerminal, "gameShutDown");
    deleteObject(g_pWorldText, "gameShutDown");
    deleteObject(g_pScreenText, "gameShutDown");
    deleteObject(g_pMessageRing, "gameShutDown");
    deleteObject(g_pGame, "gameShutDown");
    deleteObject(g_pPlayLevelSettings, "gameShutDown");
    deleteObject(g_pScreenEffects, "gameShutDown");
    for (CScreenEffects*& effects : g_pViewportEffects) deleteObject(effects, "gameShutDown");
    deleteObject(g_pParticleManager, "gameShutDown");
    deleteObject(g_pTrailManager, "gameShutDown");
    deleteObject(g_pProjectileManager, "gameShutDown");
    deleteObject(g_pBlastManager, "gameShutDown");
    deleteObject(g_pConversationManager, "gameShutDown");
    deleteObject(g_pEMovieManager, "gameShutDown");
    deleteObject(g_pEmitterManager, "gameShutDown");
    deleteObject(g_pAATracerManager, "gameShutDown");
    deleteObject(g_pRepellerManager, "gameShutDown");
    deleteObject(g_pNoiseEventManager, "gameShutDown");
    deleteObject(g_pLadderList, "gameShutDown");
    FreeSwitchStats();
    if (g_pLocale) {
        InputSetLocale(nullptr);
        g_pLocale->Clear();
        deleteObject(g_pLocale, "gameShutDown");
    }
    deleteObject(g_pCheat, "gameShutDown");
    deleteObject(g_pLoader, "gameShutDown");
    deleteObject(g_pKeyHoleSprites, "gameShutDown");
    deleteObject(g_pPropPool, "gameShutDown");
    DeleteClimbBoxCache();
    // A level kept for its restart still holds its navigation data.
    FreeRoutingData();
    for (CLineRing*& ring : g_pLineRings) deleteObject(ring, "gameShutDown");
    deleteObject(g_pTraceMarks, "gameShutDown");
    DeleteWeather();
    DeleteCollectiveManager();
    deleteObject(g_pEffectTable, "gameShutDown");
    deleteObject(g_pSpawnTable, "gameShutDown");
    DeleteSwarmManager();
    DeleteCritterManager();
    deleteObject(g_pSeatTable, "gameShutDown");
    deleteObject(g_pTextDisplayFont, "gameShutDown");
    deleteObject(g_pInGameFont, "gameShutDown");
    deleteObject(g_pInGameFontSprites, "gameShutDown");
    deleteObject(g_pTextDisplayDevice, "gameShutDown");
    if (g_pRenderDevice) ShutDownGUI();
    KeyMapShutDown();

    forgetEffectImageNames();
    deleteObject(g_pEffectSprites, "gameShutDown");
    if (g_pRenderDevice) DestroyControlMapper();
    DeleteStateRuleSets();

    ServiceTrace("KelmShutdown");
    KelmShutdown();
    InputShutdown();

    if (g_pMission) {
        g_pMission->ClearOutObjectives();
        g_pMission->ClearOutMapOverlays();
        deleteObject(g_pMission, "gameShutDown");
    }

    FreePathList();
    deleteObject(g_pGlobalHeap, "gameShutDown");
    ServiceTrace("GlobalHeap::Delete");
}
