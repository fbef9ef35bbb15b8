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
#include "render/RenderDevice.h"
#include "shell/Kelm.h"
#include "shell/Shell.h"

CLinearBuffer* g_pGlobalHeap = nullptr;
CLocale* g_pLocale = nullptr;

namespace {

constexpr uint32_t kGlobalHeapSize = 1048576;

// Shows and places the game window. The render device's start-up does this once the device
// exists; until then the shell does it itself so that the window appears.
void showGameWindow() {
    plat::ShowWindow(g_hMainWindow, plat::SW_SHOWNORMAL);
}

// The render device, made here until the engine root makes it (its step 2, before every other
// renderer object) and deleted after the engine root's shut-down.
CRenderDevice* g_pGameRenderDevice = nullptr;

// Until the start-up callback and its set-up dialogs exist: the default adapter, windowed, in
// an 800 x 600 mode when the adapter lists one.
int chooseStartMode(CRenderDevice* device, void*, plat::WindowHandle window, int) {
    const int adapter = device->GetCurrentAdapter();
    const int deviceIndex = device->GetCurrentDevice(adapter);
    for (int mode = device->GetModeCount(adapter, deviceIndex) - 1; mode >= 0; --mode) {
        const DisplayModeView view = device->GetMode(adapter, deviceIndex, mode);
        if (view.width == 800 && view.height == 600) device->SetCurrentMode(adapter, deviceIndex, mode);
    }
    const DisplayModeView chosen = device->GetMode(adapter, deviceIndex, device->GetCurrentMode(adapter, deviceIndex));
    plat::MoveWindow(window, 0, 0, chosen.width, chosen.height);
    return 1;
}

int createRenderDevice() {
    MEM_OWNER("Vigil", "initGameSystem");
    g_pGameRenderDevice = new CRenderDevice;
    return g_pGameRenderDevice->Create(g_hInstance, g_hMainWindow, chooseStartMode, 1);
}

void deleteRenderDevice() {
    if (!g_pGameRenderDevice) return;
    MEM_OWNER("Vigil", "gameShutDown");
    delete g_pGameRenderDevice;
    g_pGameRenderDevice = nullptr;
}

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
    g_pLocale = new CLocale;
    InputSetLocale(g_pLocale);

    if (!createRenderDevice() || !KelmCreate(g_hInstance, g_hMainWindow, nullptr, 1)) {
        InputShutdown();
        if (g_startupAbandoned != 1) DebugMessage("Failed to initialise Kelm");
        return 0;
    }
    showGameWindow();
    hideSystemCursor();
    presentClearedFrames();

    OpenCatalog(0, nullptr, 0, 0);

    SetWorkDirectory();
    LoadPathList("PathList.ini");

    g_pGameClock->SetRunning(1);
    g_pRealClock->SetRunning(1);
    hideSystemCursor();
    return 1;
}

void levelShutDown() {
    if (IsCatalogOpen()) CloseCatalog();
    OpenCatalog(0, nullptr, 0, 0);
    if (g_pGlobalHeap) g_pGlobalHeap->Reset();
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
    if (g_pLocale) {
        InputSetLocale(nullptr);
        g_pLocale->Clear();
        MEM_OWNER("Vigil", "gameShutDown");
        delete g_pLocale;
        g_pLocale = nullptr;
    }
    KelmShutdown();
    deleteRenderDevice();
    InputShutdown();
    FreePathList();
    if (g_pGlobalHeap) {
        MEM_OWNER("Vigil", "gameShutDown");
        delete g_pGlobalHeap;
        g_pGlobalHeap = nullptr;
    }
}
