// The engine root: builds, resets and tears down the engine-level managers that the rest of the
// game reaches through global pointers. Each pointer is null while its manager does not exist.
#pragma once

#include <cstdint>

#include "Core/FastAllocator.h"
#include "Core/Matrix.h"
#include "platform/window/Window.h"

extern CFastAllocator<_MATRIX> g_MatrixPool;

// Called by the render device's creation once the adapters are known and before the device
// exists; 0 cancels the creation.
using StartupCallback = int (*)(void* device, void* instance, plat::WindowHandle window, int value);

int KelmCreate(void* instance, plat::WindowHandle window, StartupCallback callback, int callbackValue);
void KelmResetEnvironment(int keepWorld);
void KelmShutdown();
