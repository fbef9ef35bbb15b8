// The torso angles that lay a held weapon's barrel, not the eye, on an aim point: the barrel is
// carried rigidly by the torso, which pivots about the spine, and points along the torso's facing.
#pragma once

#include "Core/Vector.h"

namespace barrelline {

// An offset from the pivot, in the frame of a torso turned to world angles (pitch x, yaw y,
// degrees; pitch down positive): x to the right, y up, z ahead; and back to the world.
FVEC3 ToTorsoFrame(const FVEC3& offset, const FVEC3& angles);
FVEC3 FromTorsoFrame(const FVEC3& local, const FVEC3& angles);

// The world angles (pitch, yaw, 0) to turn the torso to so that the line from the muzzle (held at
// `muzzle` in the torso's frame about `pivot`) along the torso's facing passes through `aim`.
// Without a solution (the aim point inside the muzzle's reach) the angles from the pivot.
FVEC3 AnglesOntoAim(const FVEC3& pivot, const FVEC3& muzzle, const FVEC3& aim);

}  // namespace barrelline
