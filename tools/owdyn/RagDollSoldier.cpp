#include "RagDollSoldier.h"

#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "Core/Quaternion.h"
#include "dynamics/RagdollLookupList.h"

namespace owdyn_soldier {

namespace ragdoll_soldier_frames {

// World rotation rows of each frame. A rag-doll body takes its bone's rows turned a quarter about
// y, (x, y, z) -> (z, y, -x), and lies along its third axis; so a limb pointing along d has the
// bone's third row (-d.z, d.y, d.x), and its second row is chosen so that the body's second axis
// (the knee's or elbow's hinge) lets the joint bend the natural way.
void FrameRows(SoldierFrame frame, float rows[9]) {
    static const float upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const float leg[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};         // down; knees bend backwards
    static const float leftArm[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};    // along -x; elbows bend forwards
    static const float rightArm[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};   // along +x; elbows bend forwards
    const float* chosen = frame == FRAME_LEG        ? leg
                          : frame == FRAME_LEFT_ARM  ? leftArm
                          : frame == FRAME_RIGHT_ARM ? rightArm
                                                     : upright;
    std::copy(chosen, chosen + 9, rows);
}

}  // namespace ragdoll_soldier_frames

std::vector<SoldierNode> SoldierNodes() {
    std::vector<SoldierNode> n = {
        {"BIP01", -1, {0, 100, 0}},              // 0
        {"BIP01 PELVIS", 0, {0, 0, 0}},          // 1
        {"BIP01 SPINE", 1, {0, 10, 0}},          // 2
        {"BIP01 SPINE1", 2, {0, 10, 0}},         // 3
        {"BIP01 SPINE2", 3, {0, 10, 0}},         // 4
        {"BIP01 SPINE3", 4, {0, 10, 0}},         // 5
        {"BIP01 NECK", 5, {0, 15, 0}},           // 6
        {"BIP01 HEAD", 6, {0, 10, 0}},           // 7
        {"BIP01 HEADNUB", 7, {0, 20, 0}},        // 8
        {"BIP01 L THIGH", 1, {-10, -5, 0}, GEOM_MESH3, 0, FRAME_LEG},   // 9
        {"BIP01 L CALF", 9, {0, -45, 0}, GEOM_MESH3, 0, FRAME_LEG},     // 10
        {"BIP01 L FOOT", 10, {0, -42, 0}},       // 11
        {"BIP01 L TOE0", 11, {0, -5, 10}},       // 12
        {"BIP01 R THIGH", 1, {10, -5, 0}, GEOM_MESH3, 0, FRAME_LEG},    // 13
        {"BIP01 R CALF", 13, {0, -45, 0}, GEOM_MESH3, 0, FRAME_LEG},    // 14
        {"BIP01 R FOOT", 14, {0, -42, 0}},       // 15
        {"BIP01 R TOE0", 15, {0, -5, 10}},       // 16
        {"BIP01 L CLAVICLE", 5, {-5, 10, 0}},    // 17
        {"BIP01 L UPPERARM", 17, {-10, 0, 0}, GEOM_MESH3, 0, FRAME_LEFT_ARM},  // 18
        {"BIP01 L FOREARM", 18, {-28, 0, 0}, GEOM_MESH3, 0, FRAME_LEFT_ARM},   // 19
        {"BIP01 L HAND", 19, {-25, 0, 0}},       // 20
        {"BIP01 L FINGER0", 20, {-5, 0, 0}},     // 21
        {"BIP01 R CLAVICLE", 5, {5, 10, 0}},     // 22
        {"BIP01 R UPPERARM", 22, {10, 0, 0}, GEOM_MESH3, 0, FRAME_RIGHT_ARM},  // 23
        {"BIP01 R FOREARM", 23, {28, 0, 0}, GEOM_MESH3, 0, FRAME_RIGHT_ARM},   // 24
        {"BIP01 R HAND", 24, {25, 0, 0}},        // 25
        {"BIP01 R FINGER0", 25, {5, 0, 0}},      // 26
        {"BIP01 R HAND CONNECTOR", 25, {6, 0, 0}, GEOM_MESH, OBJF_CONNECTOR},  // 27
    };
    const int fillerParents[] = {7, 11, 15, 20, 25, 1, 0, 8};
    for (int i = 0; n.size() < static_cast<size_t>(kRagDollNodeCount); ++i) {
        n.push_back({"FILLER " + std::to_string(i), fillerParents[i % 8], {1, 1, 1}});
    }
    return n;
}

SkeletonObject::SkeletonObject(const std::vector<SoldierNode>& rows) : m_nodes(rows.size()) {
    m_keys.resize(rows.size());
    m_matrices.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        CEnvObject& node = m_nodes[i];
        node.nodeHash = CalcHash(rows[i].name.c_str());
        node.nodeIndex = static_cast<int32_t>(i);
        node.geometryKind = rows[i].kind;
        node.objectFlags = rows[i].flags;
        node.parentNode = rows[i].parent >= 0 ? &m_nodes[static_cast<size_t>(rows[i].parent)] : nullptr;
        node.nextNode = i + 1 < rows.size() ? &m_nodes[i + 1] : nullptr;
        // The key relative to the parent: rotation B Bp^T and offset (Bp rows . offset) for the
        // world rotations B of the node and Bp of its parent (row vectors: world = local x parent).
        float own[9];
        float parent[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ragdoll_soldier_frames::FrameRows(rows[i].frame, own);
        if (rows[i].parent >= 0) ragdoll_soldier_frames::FrameRows(rows[static_cast<size_t>(rows[i].parent)].frame, parent);
        const FVEC3 d = rows[i].offset;
        m_keys[i].position = FVEC3{d.x * parent[0] + d.y * parent[1] + d.z * parent[2],
                                   d.x * parent[3] + d.y * parent[4] + d.z * parent[5],
                                   d.x * parent[6] + d.y * parent[7] + d.z * parent[8]};
        // The game's matrix of a quaternion is the transpose of the matrix the quaternion was
        // read from, so the quaternion is read from the transposed rotation.
        _MATRIX transposed;
        float* cells[9] = {&transposed._11, &transposed._21, &transposed._31, &transposed._12, &transposed._22,
                           &transposed._32, &transposed._13, &transposed._23, &transposed._33};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                *cells[r * 3 + c] = own[r * 3] * parent[c * 3] + own[r * 3 + 1] * parent[c * 3 + 1] +
                                    own[r * 3 + 2] * parent[c * 3 + 2];
            }
        }
        transposed._44 = 1.0f;
        QuaternionFromMatrix(m_keys[i].rotation, transposed);
        MatrixFromPRS(m_keys[i], m_matrices[i]);
    }
    m_record.count = static_cast<int32_t>(rows.size());
    m_record.keys = m_keys.data();
    m_record.matrices = m_matrices.data();
    m_nodes[0].transformData = &m_record;
}

SkeletonObject::~SkeletonObject() { m_nodes[0].transformData = nullptr; }

}  // namespace owdyn_soldier
