// The null graphics backend: configuration, device and object.
#pragma once

#include "platform/gfx/NullGfxConfig.h"
#include "platform/gfx/NullGfxDevice.h"
#include "platform/gfx/NullGfxObject.h"
