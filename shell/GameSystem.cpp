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
#include "shell/DeviceCallback.h"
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

    if (!KelmCreate(g_hInstance, g_hMainWindow, selectDeviceCallback, 1)) {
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
    InputShutdown();
    FreePathList();
    if (g_pGlobalHeap) {
        MEM_OWNER("Vigil", "gameShutDown");
        delete g_pGlobalHeap;
        g_pGlobalHeap = nullptr;
    }
}
