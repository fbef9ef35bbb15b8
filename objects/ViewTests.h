// The geometric view tests of game objects: whether a target lies within a horizontal field of
// view from an eye. The perception of units and the blasts that only hurt inside their cone use
// them.
#pragma once

#include "Core/Vector.h"

// 1 when the target's bearing from the eye, heights dropped, lies strictly within half the field
// of view (degrees) of the yaw (degrees; 0 looks along +z, 90 along +x). A target straight above
// or below the eye is 90 degrees off.
int isInFieldOfView(const FVEC3* eye, float yaw, const FVEC3* target, float fov);
