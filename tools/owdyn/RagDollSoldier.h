// A soldier skeleton made in code for the rag-doll runs and tests: 44 nodes holding the 16 named
// bones a rag-doll maps onto its bodies, spine links, clavicles, toes, fingers, a hand connector
// for a carried item and filler nodes. It stands upright facing +z (centimetres, y up, arms
// straight out). The limb bones are turned so that the rag-doll's capsule bodies lie along the
// limbs, with the knees and elbows hinged about the axes they bend on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/PRSKey.h"
#include "Core/Vector.h"
#include "world/EnvObject.h"

namespace owdyn_soldier {

// How a node is turned in the standing pose (its world rotation).
enum SoldierFrame : int { FRAME_UPRIGHT, FRAME_LEG, FRAME_LEFT_ARM, FRAME_RIGHT_ARM };

struct SoldierNode {
    std::string name;
    int parent;    // list position, -1 none
    FVEC3 offset;  // from the parent in the standing pose, world axes
    int32_t kind = GEOM_MESH3;
    uint32_t flags = 0;
    SoldierFrame frame = FRAME_UPRIGHT;
};

// The standing soldier's nodes in list order (node index = list position).
std::vector<SoldierNode> SoldierNodes();

// Node indices of the standing soldier.
constexpr int kNodeRoot = 0, kNodePelvisLink = 1, kNodeHead = 7, kNodeLFoot = 11, kNodeRFoot = 15, kNodeLHand = 20,
              kNodeRHand = 25, kNodeConnector = 27, kNodeRUpperArm = 23;

// The node list of a skeleton object with its rest keys, ready for an animated instance.
class SkeletonObject {
public:
    explicit SkeletonObject(const std::vector<SoldierNode>& rows);
    ~SkeletonObject();
    SkeletonObject(const SkeletonObject&) = delete;
    SkeletonObject& operator=(const SkeletonObject&) = delete;
    CEnvObject* Root() { return &m_nodes[0]; }
    // The node's key relative to its parent in the standing pose.
    const PRSKey& Key(int node) const { return m_keys[static_cast<size_t>(node)]; }

private:
    std::vector<CEnvObject> m_nodes;
    std::vector<PRSKey> m_keys;
    std::vector<_MATRIX> m_matrices;
    TransformData m_record;
};

}  // namespace owdyn_soldier
