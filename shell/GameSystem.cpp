// Start-up and shut-down of the game's long-lived objects. Every object is reached through its
// global pointer, which is null while the object does not exist, so each release step can run
// over a partly built game.
#include "shell/GameSystem.h"

#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "platform/os/Os.h"
#include "shell/Shell.h"

CLinearBuffer* g_pGlobalHeap = nullptr;

namespace {

constexpr uint32_t kGlobalHeapSize = 1048576;

// Shows and places the game window. The render device's start-up does this once the device
// exists; until then the shell does it itself so that the window appears.
void showGameWindow() {
    plat::ShowWindow(g_hMainWindow, plat::SW_SHOWNORMAL);
}

}  // namespace

int initGameSystem() {
    MEM_OWNER("Vigil", "initGameSystem");
    g_pGlobalHeap = new CLinearBuffer(kGlobalHeapSize, "Global Heap");

    showGameWindow();
    hideSystemCursor();
    return 1;
}

void levelShutDown() {
    if (g_pGlobalHeap) g_pGlobalHeap->Reset();
}

void gameShutDown() {
    plat::SetStickyKeys(g_savedStickyKeys);
    if (g_pGlobalHeap) {
        MEM_OWNER("Vigil", "gameShutDown");
        delete g_pGlobalHeap;
        g_pGlobalHeap = nullptr;
    }
}
