// The engine root: builds, resets and tears down the engine-level managers that the rest of the
// game reaches through global pointers. Each pointer is null while its manager does not exist.
#pragma once

#include <cstdint>

#include "Core/FastAllocator.h"
#include "Core/Matrix.h"
#include "platform/window/Window.h"
#include "render/RenderDevice.h"

extern CFastAllocator<_MATRIX> g_MatrixPool;

// The callback is handed to the render device's creation, which calls it once the adapters are
// known and before the device exists; 0 cancels the creation and KelmCreate returns 0.
int KelmCreate(void* instance, plat::WindowHandle window, RenderDeviceCallback callback, int callbackValue);
void KelmResetEnvironment(int keepWorld);
void KelmShutdown();
