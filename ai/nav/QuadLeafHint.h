// What one asker last looked up in the navigation tree: the point and the leaf it fell in, so
// that the same point asked again (a unit standing still asks for its own place every frame)
// skips the descent. The tree is named by its serial and node count, so a hint kept past its
// tree (a level ended, a tree built again) is simply not used.
#pragma once

#include <cstdint>

struct QuadLeafHint {
    uint64_t tree = 0;
    uint32_t nodes = 0;
    uint32_t leaf = 0xFFFFFFFFu;
    uint32_t xBits = 0, zBits = 0;
};
