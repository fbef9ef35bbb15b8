#include "shell/Kelm.h"

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "Core/FrameRateTimer.h"
#include "Core/Fpu.h"
#include "Core/MemTrack.h"

CFastAllocator<_MATRIX> g_MatrixPool;

namespace {
// The render device object stays after a failed creation; the shut-down deletes it.
CRenderDevice* s_renderDevice = nullptr;
}  // namespace

namespace {

constexpr float kExpectedFramesPerSecond = 30.0f;
constexpr uint32_t kTrigTableSize = 0x8000;

template <typename T>
void deleteManager(T*& manager, const char* owner) {
    if (!manager) return;
    MemSetOwner("Kelm", __LINE__, owner);
    delete manager;
    manager = nullptr;
}

}  // namespace

int KelmCreate(void* instance, plat::WindowHandle window, RenderDeviceCallback callback, int callbackValue) {
    // The matrix pool has no entries until a level sizes it from its ".FAS" file.
    g_MatrixPool.AllocateHeap("Matrix", 0, 0, nullptr, 16);
    FpuSaveControlWord();
    InitialiseFilingSystem();

    MEM_OWNER("Kelm", "KelmCreate");
    s_renderDevice = new CRenderDevice;
    if (!s_renderDevice->Create(instance, window, callback, callbackValue)) return 0;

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

    CoreInitTrigLookupTable(kTrigTableSize);
    return 1;
}

void KelmResetEnvironment(int /*keepWorld*/) {
    // The managers a reset rebuilds are added with the world and its renderers.
}

void KelmShutdown() {
    deleteManager(g_pFrameRateTimer, "KelmShutdown");
    deleteManager(g_pGameClock, "KelmShutdown");
    deleteManager(g_pRealClock, "KelmShutdown");
    deleteManager(s_renderDevice, "KelmShutdown");
    CoreShutdownTrigLookupTable();
    ShutdownFilingSystem();
    g_MatrixPool.FreeHeap();
}
