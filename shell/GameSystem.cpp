// Start-up and shut-down of the game's long-lived objects, in the order the game depends on.
// Every object is reached through its global pointer, which is null while the object does not
// exist, so each release step can run over a partly built game.
#include "shell/GameSystem.h"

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
#include "ai/SeatTable.h"
#include "dynamics/PropPool.h"
#include "player/LocalPlayer.h"
#include "player/SpawnSystem.h"
#include "player/script/LevelModule.h"
#include "render/DecalManager.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/PixelShaderManager.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"
#include "render/TextDisplayDevice.h"
#include "render/TextRenderFont.h"
#include "render/TextureManager.h"
#include "render/VertexShaderManager.h"
#include "shell/Cheat.h"
#include "shell/DeviceCallback.h"
#include "shell/EffectTable.h"
#include "shell/Game.h"
#include "shell/Kelm.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/Mission.h"
#include "shell/ScreenText.h"
#include "shell/Shell.h"
#include "shell/Terminal.h"
#include "shell/TimerPool.h"
#include "shell/WorldText.h"
#include "world/ParticleManager.h"
#include "world/SwitchStats.h"
#include "world/WaypointManager.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"

CLocale* g_pLocale = nullptr;
CSpriteRender* g_pEffectSprites = nullptr;
CSpriteRender* g_pKeyHoleSprites = nullptr;
CTextDisplayDevice* g_pTextDisplayDevice = nullptr;
CTextDisplayFont* g_pTextDisplayFont = nullptr;

namespace {

constexpr uint32_t kGlobalHeapSize = 1048576;
constexpr int32_t kWorldTextItems = 16;
constexpr int32_t kScreenTextItems = 20;
constexpr int32_t kMessageRingItems = 40;
constexpr int32_t kTerminalLines = 16;
// The particle pool's budget is that of 250 particles.
constexpr int kParticleBudget = 250;
constexpr int32_t kPropPoolCapacity = 15;
constexpr int32_t kPropPoolFlaggedLimit = 8;
constexpr int kMoteSprite = 33;
constexpr float kFieldOfView = 60.0f;
constexpr float kNearDistance = 8.0f;
constexpr float kFarDistance = 6400.0f;
constexpr uint32_t kSpriteSheetPageFlags = 2;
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
    }
}

CSpriteRender* createSpriteSheet(const char* fileName) {
    MEM_OWNER("Vigil", "initGameSystem");
    CSpriteRender* sheet = new CSpriteRender(g_pRenderDevice, g_pRenderCamera, g_pInterfaceTextureManager);
    // A missing or damaged sheet has been reported by Read; the game goes on with it empty.
    sheet->Read(fileName, kSpriteSheetPageFlags);
    return sheet;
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

// The switch kinds are read once; a missing table has been reported by loadFile.
void loadSwitchKinds() {
    char* text = nullptr;
    uint32_t length = 0;
    if (!loadFile("Switches.txt", &text, &length)) return;
    loadSwitchStats(text, text + length, kSwitchStatsType);
    delete[] text;
}

}  // namespace

int initGameSystem() {
    MEM_OWNER("Vigil", "initGameSystem");
    g_pGlobalHeap = new CLinearBuffer(kGlobalHeapSize, "Global Heap");
    SeedRandomTables(1);
    InputInit(g_hInstance, g_hMainWindow);

    g_SystemLog.Open();
    g_MemLog.Open();
    InputSetAxisThresholds(0.3f, 0.0f, 0.0f, 0.0f);
    SetWorkDirectory();

    MEM_OWNER("Vigil", "initGameSystem");
    g_pGame = new CGame;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pMission = new CMission;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLocale = new CLocale;
    InputSetLocale(g_pLocale);

    if (!KelmCreate(g_hInstance, g_hMainWindow, selectDeviceCallback, 1)) {
        InputShutdown();
        if (g_startupAbandoned != 1) DebugMessage("Failed to initialise Kelm");
        return 0;
    }
    InputSetDisplaySize(g_pRenderDevice->GetWidth(), g_pRenderDevice->GetHeight());
    hideSystemCursor();

    OpenCatalog(0, nullptr, 0, 0);
    SetWorkDirectory();

    MEM_OWNER("Vigil", "initGameSystem");
    g_pCheat = new CCheat;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pEffectTable = new EffectTable;
    ResetEffectTable(g_pEffectTable);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pSpawnTable = new SpawnPointTable;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pSeatTable = new SeatTable;
    ResetSeats(g_pSeatTable);

    createTextDisplays();
    MEM_OWNER("Vigil", "initGameSystem");
    g_pWaypointManager = new CWaypointManager;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pEmitterManager = new CEmitterManager(CEmitterManager::DEFAULT_COUNT);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pAATracerManager = new CAATracerManager;
    MEM_OWNER("Vigil", "initGameSystem");
    g_pParticleManager = new CParticleManager(kParticleBudget);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pPropPool = new CPropPool(kPropPoolCapacity, kPropPoolFlaggedLimit);

    // Saved timers name their callbacks by code.
    g_pTimerManager->SetConverters(timerCodeFromCallback, timerCallbackFromCode);

    g_pRenderDevice->SetGameClock(g_pGameClock);
    g_pRenderCamera->SetProjection(kFieldOfView, kNearDistance, kFarDistance);
    g_pRenderCamera->SetReferenceFov(kFieldOfView);
    g_pRenderCamera->SetFarDistance(kFarDistance);

    createScreenEffects();

    MEM_OWNER("Vigil", "initGameSystem");
    g_pTerminal = new CTerminal(g_pTextDisplayDevice, g_pGameClock, g_pRealClock, nullptr, kTerminalLines);

    g_localPlayers[0] = CLocalPlayer{};
    g_localPlayerCount = 1;

    MEM_OWNER("Vigil", "initGameSystem");
    g_pLineRings[0] = new CLineRing(g_pScreenText, 0);
    MEM_OWNER("Vigil", "initGameSystem");
    g_pLineRings[1] = new CLineRing(g_pScreenText, 1);

    SetWorkDirectory();
    LoadPathList("PathList.ini");
    loadSwitchKinds();

    g_pEffectSprites = createSpriteSheet("Effects.img");
    g_pKeyHoleSprites = createSpriteSheet("KeyHole.img");

    if (g_pVertexShaderManager) g_pVertexShaderManager->LoadShaders();
    if (g_pPixelShaderManager) g_pPixelShaderManager->LoadShaders();

    g_pCheat->AddCheat("kiwi", emptyCheatAction);
    g_pCheat->AddCheat("lantern", emptyCheatAction);

    g_pInterfaceTextureManager->LoadTextures(nullptr);

    g_pGameClock->SetRunning(1);
    g_pRealClock->SetRunning(1);
    g_pTerminal->Reset();

    presentClearedFrames();
    hideSystemCursor();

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
}

void releaseLevelHeaps() {
    if (g_pTimerManager) g_pTimerManager->forgetStorage();
    if (g_pDecalManager) g_pDecalManager->ResetHeapRequirements();
    if (g_pOrderTable) g_pOrderTable->ForgetBuckets();
    if (g_pOrderTableHeap) g_pOrderTableHeap->ForgetPool();
}

void levelShutDown() {
    unloadLevelModule();

    if (IsCatalogOpen()) CloseCatalog();
    OpenCatalog(0, nullptr, 0, 0);

    if (g_pSpawnTable) g_pSpawnTable->count = 0;
    if (g_pWaypointManager) g_pWaypointManager->SetCount(0);
    if (g_pEmitterManager) g_pEmitterManager->ClearAll();
    if (g_pAATracerManager) g_pAATracerManager->Purge();

    if (g_pParticleManager) g_pParticleManager->NewFrame();
    if (g_pTimerManager) g_pTimerManager->Clear();
    if (g_pWorldText) g_pWorldText->Clear();
    if (g_pScreenText) g_pScreenText->Clear();
    if (g_pMessageRing) g_pMessageRing->ClearMessages();

    g_localPlayerCount = 0;

    // A level rebuilt in the same world keeps what it loaded.
    const bool keepWorld = g_pMission && g_pMission->levelRestarted != 0;
    if (!keepWorld && g_pLocale) g_pLocale->Clear();

    releaseLevelHeaps();
    if (g_pGlobalHeap) g_pGlobalHeap->Reset();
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

void renderIdleFrame() {
    if (!g_pRenderDevice) return;
    g_pRenderDevice->BeginScene();
    g_pRenderDevice->Clear(1);
    g_pRenderDevice->EndScene();
    g_pRenderDevice->Present();
}

void gameShutDown() {
    plat::SetStickyKeys(g_savedStickyKeys);

    deleteObject(g_pTerminal, "gameShutDown");
    deleteObject(g_pWorldText, "gameShutDown");
    deleteObject(g_pScreenText, "gameShutDown");
    deleteObject(g_pMessageRing, "gameShutDown");
    deleteObject(g_pGame, "gameShutDown");
    deleteObject(g_pScreenEffects, "gameShutDown");
    for (CScreenEffects*& effects : g_pViewportEffects) deleteObject(effects, "gameShutDown");
    deleteObject(g_pParticleManager, "gameShutDown");
    deleteObject(g_pWaypointManager, "gameShutDown");
    deleteObject(g_pEmitterManager, "gameShutDown");
    deleteObject(g_pAATracerManager, "gameShutDown");
    FreeSwitchStats();
    if (g_pLocale) {
        InputSetLocale(nullptr);
        g_pLocale->Clear();
        deleteObject(g_pLocale, "gameShutDown");
    }
    deleteObject(g_pCheat, "gameShutDown");
    deleteObject(g_pKeyHoleSprites, "gameShutDown");
    deleteObject(g_pPropPool, "gameShutDown");
    for (CLineRing*& ring : g_pLineRings) deleteObject(ring, "gameShutDown");
    deleteObject(g_pEffectTable, "gameShutDown");
    deleteObject(g_pSpawnTable, "gameShutDown");
    deleteObject(g_pSeatTable, "gameShutDown");
    deleteObject(g_pTextDisplayFont, "gameShutDown");
    deleteObject(g_pTextDisplayDevice, "gameShutDown");

    deleteObject(g_pEffectSprites, "gameShutDown");

    KelmShutdown();
    InputShutdown();

    if (g_pMission) {
        g_pMission->ClearOutObjectives();
        g_pMission->ClearOutMapOverlays();
        deleteObject(g_pMission, "gameShutDown");
    }

    FreePathList();
    deleteObject(g_pGlobalHeap, "gameShutDown");
}
