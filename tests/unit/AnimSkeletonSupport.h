// A node hierarchy made with the world's node model for the animated-instance tests: nodes in
// list order (node index = position) with rest keys and matrices at their offsets, the root
// carrying the skeleton record.
#pragma once

#include <vector>

#include "Core/Hash.h"
#include "Core/PRSKey.h"
#include "world/EnvObject.h"

namespace animtest {

struct NodeRow {
    const char* name;
    int parent;  // list position, -1 none
    float x, y, z;
    int32_t kind;
    uint32_t flags;
};

// A skeleton of nodes in list order (node index = position) with rest keys at their offsets.
struct Skeleton {
    explicit Skeleton(const std::vector<NodeRow>& rows) : nodes(rows.size()) {
        keys.resize(rows.size());
        matrices.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            CEnvObject& node = nodes[i];
            node.nodeHash = CalcHash(rows[i].name);
            node.nodeIndex = static_cast<int32_t>(i);
            node.geometryKind = rows[i].kind;
            node.objectFlags = rows[i].flags;
            node.parentNode = rows[i].parent >= 0 ? &nodes[static_cast<size_t>(rows[i].parent)] : nullptr;
            node.nextNode = i + 1 < rows.size() ? &nodes[i + 1] : nullptr;
            keys[i].position = FVEC3{rows[i].x, rows[i].y, rows[i].z};
            MatrixFromPRS(keys[i], matrices[i]);
        }
        record.count = static_cast<int32_t>(rows.size());
        record.keys = keys.data();
        record.matrices = matrices.data();
        nodes[0].transformData = &record;
    }
    ~Skeleton() { nodes[0].transformData = nullptr; }
    CEnvObject* Root() { return &nodes[0]; }

    std::vector<CEnvObject> nodes;
    std::vector<PRSKey> keys;
    std::vector<_MATRIX> matrices;
    TransformData record;
};

}  // namespace animtest
