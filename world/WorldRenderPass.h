// The world pass of one viewport, written once: the shell's frame renderer, the environment tool,
// the gl test and the benchmark all draw the world through it.
#pragma once

class CEnvironment;
class CRenderCamera;
class CRenderDevice;

// Draws the world as the camera sees it into the device's current viewport, then keeps the camera
// as the environment's view of that viewport. The camera is made current and its frustum brought
// up to date first.
void RenderWorldViewport(CEnvironment& environment, int viewport, CRenderCamera& camera);

// The device the world draws with: the world render context's, else the environment's (null
// before either exists).
CRenderDevice* WorldRenderDevice();
