#include "shell/Kelm.h"

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "Core/FrameRateTimer.h"
#include "Core/ServiceTrace.h"
#include "Core/Fpu.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimInstanceLink.h"
#include "media/anim/AnimManager.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/camera/CameraManager.h"
#include "render/DecalManager.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/PixelShaderManager.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/SceneList.h"
#include "render/ScreenEffects.h"
#include "render/ShaderWavingDraw.h"
#include "render/SurfaceManager.h"
#include "render/TextureManager.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "render/VertexShaderManager.h"
#include "shell/TimerPool.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "world/EnvSceneWorld.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/Shrubbery.h"
#include "world/SwitchManager.h"
#include "objects/HLOManager.h"

CFastAllocator<_MATRIX> g_MatrixPool;
CRenderCamera* g_pRenderCamera = nullptr;
CTextureManager* g_pWorldTextureManager = nullptr;
CTextureManager* g_pInterfaceTextureManager = nullptr;
CMaterialManager* g_pWorldMaterialManager = nullptr;
CLights* g_pWorldLights = nullptr;
COrderTableHeap* g_pOrderTableHeap = nullptr;
COrderTable* g_pOrderTable = nullptr;
CLateRenderer* g_pLateRenderer = nullptr;
CDecalManager* g_pDecalManager = nullptr;

namespace kelm {
CRenderDevice* g_renderDevice = nullptr;
}

namespace {

// The render device object stays after a failed creation; the shut-down deletes it.

constexpr float kExpectedFramesPerSecond = 30.0f;
constexpr uint32_t kTrigTableSize = 0x8000;
constexpr int kWorldLightCount = 200;
constexpr float kWorldFarDistance = 10000.0f;
constexpr int kVertexShaderSlots = 128;
constexpr int kPixelShaderSlots = 16;
constexpr int32_t kDynamicsCapacity = 100;

template <typename T>
void deleteManager(T*& manager, const char* owner) {
    if (!manager) return;
    MemSetOwner("Kelm", __LINE__, owner);
    delete manager;
    manager = nullptr;
}

// Meshes name material 0 for white; the world's files expect a plain black one beside it.
void addDefaultBlackMaterial() {
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    g_pWorldMaterialManager->AddMaterial(black, black, 0.0f, black);
}

// The physics world of the levels: made anew with every environment. The physics object kinds'
// materials are made here too once the kinds exist.
void createDynamicsManager(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    g_pDynamicsManager = new CDynamicsManager(kDynamicsCapacity);
    CSimpleDynObject::CreateMaterial();
    CWheeledDynObject::CreateMaterials();
    CBikeDynObject::CreateMaterials();
    CRagDollDynObject::CreateMaterial();
    CTankDynObject::CreateMaterials();
    CTrainDynObject::CreateMaterials();
    CHalfTrackDynObject::CreateMaterials();
    CDrivablePlaneDynObject::CreateMaterials();
}

void createWorldTextureManager(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    g_pWorldTextureManager = new CTextureManager;
    // Projected light textures are pages of the world.
    if (g_pWorldLights) g_pWorldLights->SetTextureManager(g_pWorldTextureManager);
}

void createWorldMaterialManager(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    g_pWorldMaterialManager = new CMaterialManager;
}

void createSurfaceManager(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    SetSurfaceManager(new CSurfaceManager);
}

void deleteSurfaceManager(const char* owner) {
    CSurfaceManager* surfaces = GetSurfaceManager();
    SetSurfaceManager(nullptr);
    deleteManager(surfaces, owner);
}

// The cameras: the default camera is the first viewport's view until a level's cameras are read.
void resetCameraManager() {
    if (!g_pCameraManager) return;
    g_pCameraManager->Reset();
    SetViewportCameraId(0, g_pCameraManager->CreateDefaultCamera());
}

void createCameraManager(const char* owner) {
    MEM_OWNER("Kelm", owner);
    // No context of its own: the manager drives the world's render camera.
    g_pCameraManager = new CCameraManager(nullptr);
    g_pCameraManager->SetClock(g_pGameClock);
    resetCameraManager();
}

void createRenderContext(const char* owner) {
    RenderObjects objects;
    objects.device = g_pRenderDevice;
    objects.camera = g_pRenderCamera;
    objects.textures = g_pWorldTextureManager;
    objects.materials = g_pWorldMaterialManager;
    objects.orderHeap = g_pOrderTableHeap;
    objects.orderTable = g_pOrderTable;
    objects.lights = g_pWorldLights;
    objects.lateRenderer = g_pLateRenderer;
    MemSetOwner("Kelm", __LINE__, owner);
    SetWorldRenderContext(new CRenderContext(objects));
}

void deleteRenderContext(const char* owner) {
    CRenderContext* context = GetWorldRenderContext();
    SetWorldRenderContext(nullptr);
    if (g_pOrderTable && g_pOrderTable->GetContext() == context) g_pOrderTable->SetContext(nullptr);
    deleteManager(context, owner);
}

void createSceneList(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    g_pSceneList = new CSceneList(GetWorldRenderContext());
}

void createTimerPool(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    g_pTimerManager = new CTimerManager(CTimerManager::kDefaultCapacity);
    g_pTimerManager->SetClocks(g_pGameClock, g_pRealClock);
    // Saved timers name their callbacks by code; a pool made by a reset needs that as much as
    // the first one does.
    g_pTimerManager->SetConverters(timerCodeFromCallback, timerCallbackFromCode);
}

// The environment over the engine's managers, with no view instance and render flags 129.
void createEnvironment(const char* owner) {
    MemSetOwner("Kelm", __LINE__, owner);
    g_pEnvironment = new CEnvironment(g_pRenderDevice, g_pWorldTextureManager, g_pWorldMaterialManager,
                                      g_pOrderTableHeap, g_pOrderTable, g_pLateRenderer, g_pWorldLights,
                                      g_pGameClock, g_pRealClock);
    g_pEnvironment->SetViewInstance(nullptr);
    g_pEnvironment->SetRenderFlags(kEnvRenderFlagsEngine);
    InstallEnvironmentSceneWorld(g_pEnvironment);
    ServiceTrace("Kelm::EnvironmentCreate");
}

void createRegionManager(const char* owner) {
    MEM_OWNER("Kelm", owner);
    g_pRegionManager = new CRegionManager;
}

void createSwitchManager(const char* owner) {
    MEM_OWNER("Kelm", owner);
    g_pSwitchManager = new CSwitchManager;
}

void deleteEnvironment(const char* owner) {
    if (g_pEnvironment == nullptr) return;
    // The game objects own instances of the environment: none outlives it (a level shut-down has
    // purged them already).
    if (g_pHLOManager != nullptr) g_pHLOManager->PurgeHLOs();
    InstallEnvironmentSceneWorld(nullptr);
    CEnvironment* environment = g_pEnvironment;
    deleteManager(environment, owner);
    g_pEnvironment = nullptr;
}

}  // namespace

int KelmCreate(void* instance, plat::WindowHandle window, RenderDeviceCallback callback, int callbackValue) {
    // The matrix pool has no entries until a level sizes it from its ".FAS" file.
    g_MatrixPool.AllocateHeap("Matrix", 0, 0, nullptr, 16);
    FpuSaveControlWord();
    InitialiseFilingSystem();

    // Creating the device also makes it the device of the texture code.
    MEM_OWNER("Kelm", "KelmCreate");
    kelm::g_renderDevice = new CRenderDevice;
    if (!kelm::g_renderDevice->Create(instance, window, callback, callbackValue)) return 0;
    ServiceTrace("Kelm::DeviceCreate");

    MEM_OWNER("Kelm", "KelmCreate");
    g_pVertexShaderManager = new CVertexShaderManager(kelm::g_renderDevice, kVertexShaderSlots);
    MEM_OWNER("Kelm", "KelmCreate");
    g_pPixelShaderManager = new CPixelShaderManager(kelm::g_renderDevice, kPixelShaderSlots);
    InstallShaderDraws(*kelm::g_renderDevice);

    MEM_OWNER("Kelm", "KelmCreate");
    g_pRenderCamera = new CRenderCamera;
    g_pRenderCamera->MakeCurrent();

    MEM_OWNER("Kelm", "KelmCreate");
    g_pWorldTextureManager = new CTextureManager;
    MEM_OWNER("Kelm", "KelmCreate");
    g_pInterfaceTextureManager = new CTextureManager;

    createWorldMaterialManager("KelmCreate");
    addDefaultBlackMaterial();
    createSurfaceManager("KelmCreate");

    MEM_OWNER("Kelm", "KelmCreate");
    g_pFrameRateTimer = new CFrameRateTimer;
    g_pFrameRateTimer->Init(kExpectedFramesPerSecond);

    // Both clocks start stopped; the game start-up starts them once everything is loaded.
    MEM_OWNER("Kelm", "KelmCreate");
    g_pGameClock = new CClock;
    g_pGameClock->SetRunning(0);
    MEM_OWNER("Kelm", "KelmCreate");
    g_pRealClock = new CClock;
    g_pRealClock->SetRunning(0);
    ServiceTrace("Kelm::ClocksCreate");

    g_pRenderCamera->SetFarDistance(kWorldFarDistance);

    MEM_OWNER("Kelm", "KelmCreate");
    g_pWorldLights = new CLights(kWorldLightCount);
    g_pWorldLights->SetTextureManager(g_pWorldTextureManager);
    MEM_OWNER("Kelm", "KelmCreate");
    g_pOrderTableHeap = new COrderTableHeap(COrderTableHeap::kWorldEntries);
    MEM_OWNER("Kelm", "KelmCreate");
    g_pOrderTable = new COrderTable(COrderTable::kWorldBuckets, g_pRenderDevice, g_pRenderCamera, g_pWorldLights);
    MEM_OWNER("Kelm", "KelmCreate");
    g_pLateRenderer = new CLateRenderer;
    MEM_OWNER("Kelm", "KelmCreate");
    g_pDecalManager = new CDecalManager;
    // Without depth bias decals would fight with the surfaces they lie on, so they stay off.
    g_pDecalManager->SetEnabled((g_pRenderDevice->GetActiveCaps() & RCAPS_ZBIAS) != 0 ? 1 : 0);
    g_pRenderDevice->SetLights(g_pWorldLights);

    // The order table draws the kinds that belong to the mesh code through these; it is told once.
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    CShrubbery::FillOrderDraw(hooks);
    COrderTable::SetHooks(hooks);

    createRenderContext("KelmCreate");
    createSceneList("KelmCreate");
    createRegionManager("KelmCreate");
    createTimerPool("KelmCreate");
    createSwitchManager("KelmCreate");
    createEnvironment("KelmCreate");
    // Skeletal animation: the registry of loaded animations, and animated instances for the world.
    MEM_OWNER("Kelm", "KelmCreate");
    g_pAnimManager = new CAnimManager;
    InstallAnimInstanceLink();
    // Key animations (faces, head turns), loaded by name and purged with the environment.
    MEM_OWNER("Kelm", "KelmCreate");
    g_pTmKeyAnimManager = new CTmKeyAnimManager;
    createDynamicsManager("KelmCreate");
    createCameraManager("KelmCreate");

    CoreInitTrigLookupTable(kTrigTableSize);
    return 1;
}

void KelmResetEnvironment(int keepWorld) {
    ServiceTrace("KelmResetEnvironment %d", keepWorld);
    if (g_pDecalManager) g_pDecalManager->Reset();
    if (g_pOrderTable) g_pOrderTable->Clear();
    if (g_pOrderTableHeap) g_pOrderTableHeap->Reset();
    if (g_pWorldLights) g_pWorldLights->Reset();

    deleteManager(g_pTimerManager, "KelmResetEnvironment");
    // Every load reads its regions anew.
    deleteManager(g_pRegionManager, "KelmResetEnvironment");
    createRegionManager("KelmResetEnvironment");
    deleteManager(g_pSwitchManager, "KelmResetEnvironment");
    createSwitchManager("KelmResetEnvironment");

    if (keepWorld == 1) {
        if (g_pRenderDevice) g_pRenderDevice->SetInitialStates();
        if (g_pEnvironment) g_pEnvironment->ResetOnShutDown();
    } else {
        deleteEnvironment("KelmResetEnvironment");
        // The order table keeps its device, camera and lights; only the managers of the world's
        // files are made anew.
        deleteManager(g_pWorldTextureManager, "KelmResetEnvironment");
        deleteManager(g_pWorldMaterialManager, "KelmResetEnvironment");
        createWorldTextureManager("KelmResetEnvironment");
        createWorldMaterialManager("KelmResetEnvironment");
        deleteRenderContext("KelmResetEnvironment");
        createRenderContext("KelmResetEnvironment");
        deleteSurfaceManager("KelmResetEnvironment");
        createSurfaceManager("KelmResetEnvironment");
    }

    deleteManager(g_pDynamicsManager, "KelmResetEnvironment");
    deleteManager(g_pSceneList, "KelmResetEnvironment");

    if (g_pWorldMaterialManager) addDefaultBlackMaterial();
    createSceneList("KelmResetEnvironment");
    if (g_pRenderCamera) g_pRenderCamera->SetFarDistance(kWorldFarDistance);
    createTimerPool("KelmResetEnvironment");
    if (keepWorld == 1 && g_pEnvironment) {
        CLights* lights = g_pRenderDevice ? g_pRenderDevice->GetLights() : g_pWorldLights;
        g_pEnvironment->ResetOnLoading(g_pRenderDevice, g_pWorldTextureManager, g_pWorldMaterialManager,
                                       g_pOrderTableHeap, g_pOrderTable, g_pLateRenderer, lights, g_pGameClock,
                                       g_pRealClock);
        g_pEnvironment->SetViewInstance(nullptr);
        g_pEnvironment->SetRenderFlags(kEnvRenderFlagsEngine);
    } else {
        deleteEnvironment("KelmResetEnvironment");
        createEnvironment("KelmResetEnvironment");
    }
    createDynamicsManager("KelmResetEnvironment");
    resetCameraManager();
    if (g_pViewportEffects[0]) g_pViewportEffects[0]->Reset();
    // The mission-end screens and the level scripts fade the whole screen out and leave it so:
    // the front end or the stage video after them would be drawn under it, all black.
    if (g_pScreenEffects) g_pScreenEffects->EndFadeOut();
    // A level rebuilt in the same world keeps its animations: its module does not register them
    // again (the animations-kept row answers 1).
    if (keepWorld != 1) {
        if (g_pAnimManager) g_pAnimManager->Flush();
        if (g_pTmKeyAnimManager) g_pTmKeyAnimManager->Purge();
    }
}

void KelmShutdown() {
    deleteManager(g_pCameraManager, "KelmShutdown");
    deleteManager(g_pDecalManager, "KelmShutdown");
    deleteManager(g_pTimerManager, "KelmShutdown");
    deleteManager(g_pRegionManager, "KelmShutdown");
    deleteManager(g_pSwitchManager, "KelmShutdown");
    deleteEnvironment("KelmShutdown");
    deleteManager(g_pAnimManager, "KelmShutdown");
    deleteManager(g_pTmKeyAnimManager, "KelmShutdown");
    SetAnimatedInstanceLink(nullptr);
    deleteManager(g_pWorldTextureManager, "KelmShutdown");
    deleteManager(g_pWorldMaterialManager, "KelmShutdown");
    if (g_pWorldLights) {
        if (g_pRenderDevice && g_pRenderDevice->GetLights() == g_pWorldLights) g_pRenderDevice->SetLights(nullptr);
        deleteManager(g_pWorldLights, "KelmShutdown");
    }
    deleteManager(g_pLateRenderer, "KelmShutdown");
    deleteManager(g_pOrderTable, "KelmShutdown");
    deleteManager(g_pOrderTableHeap, "KelmShutdown");
    deleteManager(g_pInterfaceTextureManager, "KelmShutdown");
    deleteRenderContext("KelmShutdown");
    deleteManager(g_pDynamicsManager, "KelmShutdown");
    plat::PhysClose();
    deleteManager(g_pSceneList, "KelmShutdown");
    deleteSurfaceManager("KelmShutdown");
    deleteManager(g_pFrameRateTimer, "KelmShutdown");
    deleteManager(g_pGameClock, "KelmShutdown");
    deleteManager(g_pRealClock, "KelmShutdown");
    if (g_pRenderCamera) {
        if (CRenderCamera::GetCurrent() == g_pRenderCamera) CRenderCamera::ClearCurrent();
        deleteManager(g_pRenderCamera, "KelmShutdown");
    }
    // The mesh pools are emptied here, meshes before the vertex buffers they hold and both
    // before the device: left to the program's exit, they would go in the order their files
    // happened to be linked, a mesh possibly after its buffers.
    g_VBufferObjectPool.FreeHeap();
    g_VertexBufferPool.FreeHeap();
    if (kelm::g_renderDevice) RemoveShaderDraws(*kelm::g_renderDevice);
    deleteManager(g_pVertexShaderManager, "KelmShutdown");
    deleteManager(g_pPixelShaderManager, "KelmShutdown");
    deleteManager(kelm::g_renderDevice, "KelmShutdown");
    ServiceTrace("Kelm::DeviceDelete");
    CoreShutdownTrigLookupTable();
    ShutdownFilingSystem();
    g_MatrixPool.FreeHeap();
}
