// The geometric view tests of game objects (whether a target lies within range, within a
// horizontal or vertical field of view, within a view cone) and the debug drawing of a view cone.
// The perception of units and the blasts that only hurt inside their cone use them. Angles are
// degrees; yaw 0 looks along +z and 90 along +x.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

// 1 when the squared distance from a to b is below the squared range.
int isWithinRange(const FVEC3* a, const FVEC3* b, float range);
// 1 when the target's bearing from the eye, heights dropped, lies strictly within half the field
// of view of the yaw. A target straight above or below the eye is 90 degrees off.
int isInFieldOfView(const FVEC3* eye, float yaw, const FVEC3* target, float fov);
// 1 when the target's pitch from the eye lies within half the vertical field of view of the
// elevation, across the 0/360 wrap.
int isInVerticalView(const FVEC3* eye, float elevation, const FVEC3* target, float vfov);
// The horizontal test with the view's yaw, then the vertical one with the view's elevation.
int isInViewCone(const FVEC3* eye, const FVEC3* target, const FVEC3* viewAngles, float fov, float vfov);
// Draws the cone as a fan of 22 vertices (the eye, 20 rim points cut where they pass below the
// height map, the first rim point again) through the current render device and camera.
void drawViewCone(const FVEC3* eye, float yaw, float pitch, float fov, float vfov, float range, uint32_t colour);
