// What one asker last looked up in the navigation tree: the leaf a point fell in and the cell the
// descent to it allowed, so that any point of the same cell (a unit standing still asks for its
// own place every frame, a walking one for a place a step on) skips the descent. The cell is
// kept as the descent's own tests (x above every centre it went above, at most every centre it
// stayed at or below; the same for z), so a point inside it is one the descent would take to
// the same leaf. The tree is named by its serial and node count, so a hint kept past its tree (a
// level ended, a tree built again) is simply not used.
#pragma once

#include <cstdint>

struct QuadLeafHint {
    uint64_t tree = 0;
    uint32_t nodes = 0;
    uint32_t leaf = 0xFFFFFFFFu;
    // x > aboveX and x <= upToX (z alike), within the tree's bounds.
    float aboveX = 0.0f, upToX = 0.0f, aboveZ = 0.0f, upToZ = 0.0f;
};
