// What a sweep's gather reads once for a whole walk of instances (a zone's movers, an octree
// leaf): the active query with the sweep's sphere and motion, and the world's settings every
// instance's test would otherwise ask again (the collision mask, whether the animation link is
// installed). Nothing of it can change while the walk gathers: the gather only adds candidates.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CAnimatedInstanceLink;
class CWorldQuery;

struct SweepGather {
    // Read from the active query (query null: none runs, and the gather takes nothing).
    static SweepGather ForActive();

    CWorldQuery* query = nullptr;
    FVEC3 start{};
    FVEC3 motion{};
    float radius = 0.0f;
    // The middle of the sweep's path and the path's length, for the instances' world test.
    FVEC3 middle{};
    float motionLength = 0.0f;
    // The radius the world test grows by (none for a negative one, which shrinks the whole
    // test's box).
    float reachRadius = 0.0f;
    uint32_t collisionMask = 0;
    bool skipRuntime = false;
    // The animation link, and whether the animation installed it (then a hierarchical object's
    // nodes have matrices of their own).
    const CAnimatedInstanceLink* link = nullptr;
    bool linkInstalled = false;
};
