// The objects a graphics device creates: textures (flat and cube), vertex and index buffers and
// surfaces.
#pragma once

#include "platform/gfx/GfxBuffer.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTexture.h"
