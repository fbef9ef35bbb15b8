// Support for the graphics benchmark: the same indexed draws the OpenGL device issues, made
// straight through OpenGL on the device's own context, so that the layer's cost can be
// measured against a plain OpenGL loop in one run. Not for game code.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxDevice.h"

namespace plat {

// Draws the indexed triangle list (vertices of the mesh format XYZ | NORMAL | DIFFUSE | TEX1,
// 16-bit indices) `draws` times on the OpenGL device's context with the transforms and stage 0
// the device last used, switching the alpha-test reference between two values every draw. The
// buffers must have been drawn through the device once (so that they are on the card). False
// when the device is not an OpenGL device. The device re-applies all its state afterwards.
bool DrawPlainGlLoop(GfxDevice* device, GfxBuffer* vertices, GfxBuffer* indices, uint32_t triangles, int draws,
                     uint32_t referenceA, uint32_t referenceB);

// Waits until OpenGL has finished every draw (a software renderer draws when told to finish).
// False when the device is not an OpenGL device.
bool FinishDrawing(GfxDevice* device);

}  // namespace plat
