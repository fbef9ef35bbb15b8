// The engine root: builds, resets and tears down the engine-level managers that the rest of the
// game reaches through global pointers. Each pointer is null while its manager does not exist.
#pragma once

#include <cstdint>

#include "Core/FastAllocator.h"
#include "Core/Matrix.h"
#include "platform/window/Window.h"
#include "render/RenderDevice.h"

class CDecalManager;
class CLateRenderer;
class CLights;
class CMaterialManager;
class COrderTable;
class COrderTableHeap;
class CRenderCamera;
class CTextureManager;

extern CFastAllocator<_MATRIX> g_MatrixPool;

// The engine-level managers. The surface manager and the world's render context are reached
// through GetSurfaceManager and GetWorldRenderContext, the timer pool through g_pTimerManager,
// the clocks through g_pGameClock and g_pRealClock.
extern CRenderCamera* g_pRenderCamera;
extern CTextureManager* g_pWorldTextureManager;
// The pages of the GUI's sprites and fonts and of the effect sprites; it survives every reset.
extern CTextureManager* g_pInterfaceTextureManager;
extern CMaterialManager* g_pWorldMaterialManager;
extern CLights* g_pWorldLights;
extern COrderTableHeap* g_pOrderTableHeap;
extern COrderTable* g_pOrderTable;
extern CLateRenderer* g_pLateRenderer;
extern CDecalManager* g_pDecalManager;
// The render device object, also while its creation failed (g_pRenderDevice is set only once
// the device exists).
namespace kelm {
extern CRenderDevice* g_renderDevice;
}
inline CRenderDevice* KelmRenderDevice() { return kelm::g_renderDevice; }

// The callback is handed to the render device's creation, which calls it once the adapters are
// known and before the device exists; 0 cancels the creation and KelmCreate returns 0.
int KelmCreate(void* instance, plat::WindowHandle window, RenderDeviceCallback callback, int callbackValue);
// With keepWorld 1 the world's texture and material managers, the render context and the
// surface manager survive, so that the same level can be rebuilt in them.
void KelmResetEnvironment(int keepWorld);
void KelmShutdown();
