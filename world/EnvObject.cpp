/*
 * Holds the working side of a loaded model, which is a singly linked list of nodes: it resets
 * nodes, answers questions about the list, sets up surface effects, tests boxes against collision
 * trees and releases what was loaded. The list methods start at the node they are called on and
 * follow nextNode, so they cover the whole model only from its first node. The box queries look at
 * one node, moving the box into node space and walking that node's BSP tree with a visitor that
 * can stop the walk. The surface query keeps static state between calls, so a series of them
 * begins with a reset.
 */
#include "world/EnvObject.h"

#include "Core/DebugMessage.h"
#include "Core/FBSPTree.h"
#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/MemTrack.h"
#include "Core/OBBox.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/SkinObject.h"
#include "render/SurfaceManager.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "shell/Kelm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

CFastAllocator<CEnvObject> g_EnvObjectPool;
int32_t CEnvObject::s_boxQueryFirstGroup = 999999;

// The position in this table is the region number that SetHitRegions stores, so reordering the
// names renumbers the regions; "#HR_WEAPONFRONT", for example, is region 8.
const char* const kHitRegionNames[kHitRegionCount] = {
    "#HR_BODYFRONT",       "#HR_BODYBACK",       "#HR_BODYLEFT",       "#HR_BODYRIGHT",
    "#HR_PROPULSIONFRONT", "#HR_PROPULSIONBACK", "#HR_PROPULSIONLEFT", "#HR_PROPULSIONRIGHT",
    "#HR_WEAPONFRONT",     "#HR_WEAPONBACK",     "#HR_WEAPONLEFT",     "#HR_WEAPONRIGHT",
};

// Works from the two corners alone and leaves planes and sphere as they are, so it has to run
// again after a corner changes. Corners (-1, 0, 2) and (3, 4, 2) give half extents (2, 2, 0) and
// centre (1, 2, 2).
void BoundRecord::Derive() {
    halfExtents = Vec3Scale(Vec3Sub(maximum, minimum), 0.5f);
    centre = Vec3Add(minimum, halfExtents);
}

// Overwrites the pointers without freeing what they held, so it suits a node that owns nothing,
// such as one just taken from the pool.
void CEnvObject::Init(CRenderContext* context) {
    renderContext = ContextOrWorld(context);
    nextObject = nullptr;
    objectType = OTYPE_NONE;
    geometryKind = GEOM_MESH;
    nodeBounds = BoundRecord{};
    fileValue = 0;
    mesh = nullptr;
    vertexAnim = nullptr;
    skin = nullptr;
    treeCount = 0;
    collisionTree = nullptr;
    secondTree = nullptr;
    // The start value 0x30 contains OBJF_NODECOLLISION, so GetCollisionBounds answers with
    // nodeBounds until a file record replaces the flags.
    objectFlags = OBJF_INITIAL;
    connectorCount = 0;
    connectorPoints = nullptr;
    connectorTable = nullptr;
    hitRegionCount = 0;
    hitRegions = nullptr;
    nodeHash = 0;
    nextNode = nullptr;
    parentNode = nullptr;
    transformCount = 0;
    transformData = nullptr;
    objectBounds = BoundRecord{};
    collisionKind = COLLIDE_TREE;
    secondCollisionValue = COLLIDE_TREE;
    shadowName = nullptr;
    shadowNode = nullptr;
    nameHash = 0;
    // With -1 the node stays out of the matrix arrays: BuildNodeMatrices skips it and
    // NodeMatrixCount counts it as zero.
    nodeIndex = -1;
    minimumApparentSize = 0.0f;
}

// Keeps just the hash, not the text; a null name gives 0, the value Init sets.
void CEnvObject::SetName(const char* name) { nameHash = name != nullptr ? CalcHashNoCase(name) : 0; }

// Derives the connector bit from the name alone, overriding what the flags said before. The match
// is a substring search that ignores case, so "Left_Connector02" counts; a null name is taken as
// empty and clears the bit.
void CEnvObject::ExamineNodeName(const char* nodeName) {
    objectFlags &= ~OBJF_EXAMINED;
    std::string upper = nodeName != nullptr ? nodeName : "";
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("CONNECTOR") != std::string::npos) {
        objectFlags |= OBJF_CONNECTOR;
    } else {
        objectFlags &= ~OBJF_CONNECTOR;
    }
}

// Goes through two levels, as a table slot holds an index into connectorPoints. With the table {2,
// -1, 0, 1, -1} and three points, number 0 gives point 2, while number 1 fails because its slot is
// negative. On failure out is left untouched.
int CEnvObject::GetConnectorPoint(int number, FVEC3& out) const {
    if (connectorTable == nullptr || number < 0 || number >= kConnectorTableSize) return 0;
    const int32_t entry = connectorTable[number];
    if (entry < 0 || entry >= connectorCount || connectorPoints == nullptr) return 0;
    out = connectorPoints[entry];
    return 1;
}

// Counts the flagged nodes first and then fills an array of exactly that size in list order, so
// the list has to be complete by now. With no flagged node it returns early and an existing table
// stays as it is.
void CEnvObject::SetHitRegions() {
    int count = 0;
    for (const CEnvObject* node = this; node != nullptr; node = node->nextNode) {
        if ((node->objectFlags & OBJF_HITREGION) != 0) ++count;
    }
    if (count == 0) return;
    MEM_OWNER("EnvObject", "CEnvObject::SetHitRegions");
    delete[] hitRegions;
    hitRegions = new HitRegionEntry[static_cast<size_t>(count)];
    hitRegionCount = count;
    int next = 0;
    for (CEnvObject* node = this; node != nullptr; node = node->nextNode) {
        if ((node->objectFlags & OBJF_HITREGION) == 0) continue;
        HitRegionEntry& entry = hitRegions[next++];
        for (int region = 0; region < kHitRegionCount; ++region) {
            // Region names go through CalcHash, whereas SetName uses CalcHashNoCase for object
            // names; the function used here has to agree with the one behind the node hashes in
            // the file.
            if (CalcHash(kHitRegionNames[region]) == node->nodeHash) {
                entry.node = node;
                entry.region = region;
                break;
            }
        }
    }
}

// Measures against nodeBounds, so point has to be in the same space as that box. When no corner is
// near enough it returns 0 and leaves the outputs untouched.
int CEnvObject::NearestBoxCorner(const FVEC3& point, FVEC3& corner, float* distanceSquared, int* cornerIndex) const {
    int found = 0;
    float best = 0.0f;
    // The bits of i choose maximum over minimum for x, y and z: i = 5 (binary 101) is maximum x,
    // minimum y, maximum z.
    for (int i = 0; i < 8; ++i) {
        const FVEC3 c{(i & 1) ? nodeBounds.maximum.x : nodeBounds.minimum.x,
                      (i & 2) ? nodeBounds.maximum.y : nodeBounds.minimum.y,
                      (i & 4) ? nodeBounds.maximum.z : nodeBounds.minimum.z};
        const float d = Vec3LengthSq(Vec3Sub(c, point));
        // Distances are squared, so the limit stands for 10000 units. An equal distance is
        // rejected too, which lets the lower corner index win a tie.
        if (d >= 100000000.0f || (found && d >= best)) continue;
        found = 1;
        best = d;
        corner = c;
        if (cornerIndex != nullptr) *cornerIndex = i;
    }
    if (found && distanceSquared != nullptr) *distanceSquared = best;
    return found;
}

// Needs two passes because a single skin or GEOM_MESH3 node anywhere decides the flag for the
// whole list, including nodes before it.
void CEnvObject::FlagTurned() {
    bool turned = false;
    for (const CEnvObject* node = this; node != nullptr; node = node->nextNode) {
        if (node->geometryKind == GEOM_SKIN || node->geometryKind == GEOM_MESH3) turned = true;
    }
    for (CEnvObject* node = this; node != nullptr; node = node->nextNode) {
        if (turned) node->objectFlags |= OBJF_TURNED; else node->objectFlags &= ~OBJF_TURNED;
    }
}

// A node is not counted as its own parent. With a null argument the answer is 1 as soon as some
// node has no parent.
int CEnvObject::IsParentOfAny(const CEnvObject* node) const {
    for (const CEnvObject* n = this; n != nullptr; n = n->nextNode) {
        if (n != node && n->parentNode == node) return 1;
    }
    return 0;
}

int CEnvObject::HasCollisionTree() const {
    for (const CEnvObject* n = this; n != nullptr; n = n->nextNode) {
        if (n->collisionTree != nullptr) return 1;
    }
    return 0;
}

// Either bit makes a node count. ExamineNodeName clears OBJF_EXAMINED, so straight after it has
// run the connector bit alone decides.
int CEnvObject::CountConnectorNodes() const {
    int count = 0;
    for (const CEnvObject* n = this; n != nullptr; n = n->nextNode) {
        if ((n->objectFlags & (OBJF_CONNECTOR | OBJF_EXAMINED)) != 0) ++count;
    }
    return count;
}

void CEnvObject::CountNodes(int* nodes, int* connectors) const {
    int n = 0;
    for (const CEnvObject* node = this; node != nullptr; node = node->nextNode) ++n;
    if (nodes != nullptr) *nodes = n;
    if (connectors != nullptr) *connectors = CountConnectorNodes();
}

// Node indices 0, 4 and 2 give 5, since gaps need entries too; a list where each index is -1 gives
// 0.
int CEnvObject::NodeMatrixCount() const {
    int count = 0;
    for (const CEnvObject* n = this; n != nullptr; n = n->nextNode) count = std::max(count, n->nodeIndex + 1);
    return count;
}

// Turns the rest matrices, which are relative to the parent, into accumulated ones. This takes a
// single pass because a parent comes before its children in the list, so the parent's entry in out
// is ready when a child reads it.
void CEnvObject::BuildNodeMatrices(_MATRIX* out, int entries, const CEnvObject* first) {
    const CEnvObject* start = first;
    while (start != nullptr && start->transformData == nullptr) start = start->nextNode;
    if (start == nullptr || out == nullptr) return;
    // One node's transform data serves the whole list: the first node that has any supplies the
    // matrices, and each later node picks its own by nodeIndex.
    const TransformData& rest = *start->transformData;
    for (const CEnvObject* node = start; node != nullptr; node = node->nextNode) {
        const int index = node->nodeIndex;
        // A skipped node leaves its entry in out unwritten, yet children may still read that
        // entry, so the caller has to fill the array beforehand.
        if (index < 0 || index >= entries || index >= rest.count) continue;
        _MATRIX m = rest.matrices[index];
        if (node->parentNode != nullptr) {
            const int parentIndex = node->parentNode->nodeIndex;
            if (parentIndex >= 0 && parentIndex < entries) {
                _MATRIX linked;
                MatrixMultiply(linked, m, out[parentIndex]);
                m = linked;
            }
        }
        out[index] = m;
    }
}

namespace envobject {

// Without any device the mask is 0, which makes the effect setters below refuse their work.
uint32_t EffectMask(const CEnvObject& object) {
    const CRenderContext* context = ContextOrWorld(object.renderContext);
    const CRenderDevice* device = context != nullptr && context->device != nullptr ? context->device : g_pRenderDevice;
    return device != nullptr ? device->GetEffectMask() : 0;
}

}  // namespace envobject

int CEnvObject::SetDot3Bump(CTexturePage* normalMap, CEnvObject* /*first*/, const char* name) {
    if ((envobject::EffectMask(*this) & EFFECT_DOT3) == 0) return 0;
    int done = 0;
    if (geometryKind == GEOM_MESH && mesh != nullptr) {
        done = mesh->SetBumpByTexture(normalMap, name);
    } else if (geometryKind == GEOM_SKIN && skin != nullptr) {
        done = skin->SetREfxDot3Bump(normalMap);
    }
    // The flag is set only after the mesh or skin accepted the map; a refusal leaves an earlier
    // flag in place.
    if (done) objectFlags |= OBJF_BUMPBASIS;
    return done ? 1 : 0;
}

int CEnvObject::SetReflect(CTexturePage* environmentMap, float blend, const char* name) {
    if ((envobject::EffectMask(*this) & EFFECT_REFLECTIONS) == 0) return 0;
    // Skins have no reflection set-up of their own yet; only meshes take one.
    if (geometryKind == GEOM_MESH && mesh != nullptr) return mesh->SetReflectionByTexture(environmentMap, blend, name) ? 1 : 0;
    return 0;
}

int CEnvObject::SetDetail(CTexturePage* detail, int mode, float blendFactor, float blendStart, float blendRange,
                          const char* name) {
    if ((envobject::EffectMask(*this) & EFFECT_DETAIL) == 0 || geometryKind != GEOM_MESH || mesh == nullptr) return 0;
    return mesh->SetDetailByTexture(detail, mode, blendFactor, blendStart, blendRange, name) ? 1 : 0;
}

// ---- Tree walks ----

namespace envobject {

// Separating-axis test of an oriented box against a convex polygon.
bool BoxTouchesPolygon(const OBBOX& box, const FBSPPolygon& polygon) {
    // Tries the polygon normal, the three box axes and each edge crossed with each box axis, up to
    // 1 + 3 + 9 = 13 tests for a triangle. One axis with a gap between the shapes proves they are
    // apart; if none has a gap, they touch.
    const int n = polygon.VertexCount();
    if (n < 3) return false;
    FVEC3 points[64];
    // The points live in a fixed stack array, so a polygon with more vertices is tested by its
    // first 64.
    const int count = std::min(n, 64);
    for (int i = 0; i < count; ++i) points[i] = polygon.Vertex(i);
    const FVEC3 axes[3] = {box.xAxis, box.yAxis, box.zAxis};
    const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    auto separated = [&](const FVEC3& axis) {
        // An edge parallel to a box axis gives a cross product near zero, which has no usable
        // direction and so must not decide the result.
        if (Vec3LengthSq(axis) < 1e-12f) return false;
        float low = 1e30f, high = -1e30f;
        for (int i = 0; i < count; ++i) {
            const float p = Vec3Dot(points[i], axis);
            low = std::min(low, p);
            high = std::max(high, p);
        }
        const float c = Vec3Dot(box.centre, axis);
        float r = 0.0f;
        // Half the width of the box along this axis. The axis need not have unit length, because
        // the polygon and box projections scale alike.
        for (int k = 0; k < 3; ++k) r += std::fabs(Vec3Dot(axes[k], axis)) * half[k];
        return high < c - r || low > c + r;
    };
    const FVEC3 normal = Vec3Cross(Vec3Sub(points[1], points[0]), Vec3Sub(points[2], points[0]));
    if (separated(normal)) return false;
    for (const FVEC3& axis : axes) {
        if (separated(axis)) return false;
    }
    for (int i = 0; i < count; ++i) {
        const FVEC3 edge = Vec3Sub(points[(i + 1) % count], points[i]);
        for (const FVEC3& axis : axes) {
            if (separated(Vec3Cross(edge, axis))) return false;
        }
    }
    return true;
}

// 1 in front of the plane, -1 behind, 0 straddling.
int ClassifyBox(const OBBOX& box, const FPLANE& plane) {
    // The reach of the box along the plane normal. For an unrotated box with half extents (1, 2,
    // 3) and normal (0, 1, 0) it is 2, so a centre 2.5 in front gives 1 and a centre 1.5 in front
    // gives 0.
    const float r = std::fabs(Vec3Dot(plane.normal, box.xAxis)) * box.halfExtents.x +
                    std::fabs(Vec3Dot(plane.normal, box.yAxis)) * box.halfExtents.y +
                    std::fabs(Vec3Dot(plane.normal, box.zAxis)) * box.halfExtents.z;
    const float d = plane.Distance(box.centre);
    if (d > r) return 1;
    if (d < -r) return -1;
    return 0;
}

// Visits the polygons that straddle-tested nodes hold; the visitor returns false to stop.
template <class F>
bool WalkBox(const FBSPNode& start, const OBBOX& box, F& visit, int depth) {
    FBSPNode node = start;
    // The depth limit bounds the recursion on a deep or damaged tree; what lies below it is not
    // visited, and the walk still reports that it ran to the end.
    while (node && depth < CFBSPTree::kMaxDepth) {
        const int side = ClassifyBox(box, node.Plane());
        if (side > 0) {
            node = node.Front();
        } else if (side < 0) {
            node = node.Back();
        } else {
            // Polygons are tested only here, since those of a node lie in its plane and cannot
            // touch a box wholly on one side of it.
            for (FBSPPolygon p = node.SameFacing(); p; p = NextPolygon(p)) {
                if (BoxTouchesPolygon(box, p) && !visit(p)) return false;
            }
            for (FBSPPolygon p = node.OppositeFacing(); p; p = NextPolygon(p)) {
                if (BoxTouchesPolygon(box, p) && !visit(p)) return false;
            }
            // Recursion covers the front side while the loop carries on with the back side, so
            // stack use grows only at straddled nodes. A false result has to pass straight up, or
            // the walk would go on after the visitor stopped it.
            if (!WalkBox(node.Front(), box, visit, depth + 1)) return false;
            node = node.Back();
        }
        ++depth;
    }
    return true;
}

bool TreeQueryAllowed(const CEnvObject& node) {
    return (node.objectFlags & OBJF_CONNECTOR) == 0 && node.collisionTree != nullptr && node.geometryKind == GEOM_MESH;
}

int32_t SurfaceGroup(uint16_t surface) {
    const CSurfaceManager* surfaces = GetSurfaceManager();
    // The mask strips the bits of the polygon's value that are not part of the surface number. A
    // surface without a record falls into group 0.
    const _SURFACEPROP* record = surfaces != nullptr ? surfaces->GetSurface(surface & CSurfaceManager::kSurfaceMask) : nullptr;
    // The group is the first of the record's ten file integers (its integer value is the second
    // property word, its first word the colour).
    return record != nullptr ? record->values[0] : 0;
}

}  // namespace envobject

int CEnvObject::BoxTouchesTree(const AABBOX& box, const _MATRIX& toNode) const {
    if (!envobject::TreeQueryAllowed(*this)) return 0;
    OBBOX placed;
    placed.FromBox(box, &toNode);
    int touched = 0;
    // The first contact settles the answer, so the visitor ends the walk at once.
    auto visit = [&touched](const FBSPPolygon&) {
        touched = 1;
        return false;
    };
    envobject::WalkBox(collisionTree->Root(), placed, visit, 0);
    return touched;
}

int CEnvObject::BoxSurfaceQuery(const AABBOX& box, const _MATRIX& toNode, int32_t wantedGroup, int* mixed) const {
    if (!envobject::TreeQueryAllowed(*this)) return 0;
    OBBOX placed;
    placed.FromBox(box, &toNode);
    int answer = 0;
    int localMixed = 0;
    // The flag is read as well as written, so a caller that passes its own has to clear it before
    // the first query; if it is already set, the walk ends at the first touched polygon.
    int* mixedFlag = mixed != nullptr ? mixed : &localMixed;
    auto visit = [&](const FBSPPolygon& polygon) {
        const int32_t group = envobject::SurfaceGroup(polygon.Surface());
        // Groups other than the wanted one are folded into -1, so two different unwanted groups do
        // not count as mixed. With 7 wanted, polygons of groups 3, 5 and 7 are seen as -1, -1 and
        // 7: the third sets both the answer and the mixed flag.
        const int32_t seen = group == wantedGroup ? group : -1;
        if (seen == wantedGroup) answer = 1;
        if (s_boxQueryFirstGroup == 999999) {
            s_boxQueryFirstGroup = seen;
        } else if (seen != s_boxQueryFirstGroup) {
            *mixedFlag = 1;
        }
        return *mixedFlag == 0;
    };
    envobject::WalkBox(collisionTree->Root(), placed, visit, 0);
    return answer;
}

// ---- Release ----

void CEnvObject::FreeNode() {
    if (geometryKind == GEOM_VERTEXANIM || vertexAnim != nullptr) {
        MEM_OWNER("EnvObject", "CEnvObject::Free");
        delete vertexAnim;
        vertexAnim = nullptr;
    }
    if (skin != nullptr) {
        MEM_OWNER("EnvObject", "CEnvObject::Free");
        delete skin;
        skin = nullptr;
    }
    // Meshes and matrices return to the pools they were taken from, while the other blocks are
    // released with delete.
    if (mesh != nullptr) g_VBufferObjectPool.Delete(&mesh);
    MEM_OWNER("EnvObject", "CEnvObject::Free");
    // Both pointers often name the same tree, so they are compared while both are still intact;
    // otherwise that tree would be deleted twice.
    if (secondTree != collisionTree) delete secondTree;
    secondTree = nullptr;
    delete collisionTree;
    collisionTree = nullptr;
    if (transformData != nullptr) {
        if (transformData->matrices != nullptr) g_MatrixPool.DeleteArray(&transformData->matrices, transformData->count);
        MEM_OWNER("EnvObject", "CEnvObject::Free");
        delete[] transformData->keys;
        delete transformData;
        transformData = nullptr;
    }
    delete[] connectorPoints;
    connectorPoints = nullptr;
    delete[] connectorTable;
    connectorTable = nullptr;
    delete[] hitRegions;
    hitRegions = nullptr;
    hitRegionCount = 0;
    delete[] shadowName;
    shadowName = nullptr;
}

void CEnvObject::Free() {
    FreeNode();
    // The rest of the list goes back to the pool node by node (without recursing).
    CEnvObject* node = nextNode;
    nextNode = nullptr;
    while (node != nullptr) {
        // The link is read before the node is handed back, as the node must not be touched
        // afterwards.
        CEnvObject* next = node->nextNode;
        node->nextNode = nullptr;
        g_EnvObjectPool.Delete(&node);
        node = next;
    }
}
