// Per-node override matrices that the skeleton evaluation multiplies in front of a node's own
// matrix: units and vehicles turn wheels, rotors, heads and torsos through them.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"

struct CNodeOverride {
    uint32_t nodeHash = 0;
    int32_t active = 0;
    _MATRIX matrix;

    CNodeOverride() { matrix.Identity(); }
    // Stores the case-sensitive hash of the node name.
    void SetName(const char* nodeName);
};

class CNodeOverrideList {
public:
    static constexpr int kMaxEntries = 10;

    // The next entry's index with the count raised; -1 (reported) when all ten are taken.
    int Add();
    void Clear() { count = 0; }

    CNodeOverride entries[kMaxEntries];
    int32_t count = 0;
};
