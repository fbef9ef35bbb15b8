// A loaded model: the shared description that any number of environment instances place in the
// world. An object is a list of nodes read from one ".evo" file; the first node is the object
// itself and carries its name, the others follow in file order through their next-node links,
// each with a parent node, its own geometry, bound records, optional collision trees, optional
// connector points and the name hash by which animations, hit regions and connectors find it.
// Objects come from the pool g_EnvObjectPool; the environment keeps the loaded ones and frees
// them when the level ends.
#pragma once

#include <cstdint>

#include "Core/AABBox.h"
#include "Core/BSphere.h"
#include "Core/FastAllocator.h"
#include "Core/Matrix.h"
#include "Core/Plane.h"
#include "Core/PRSKey.h"
#include "Core/Vector.h"
#include "world/EnvInstance.h"

class CFBSPTree;
class CRenderContext;
class CSkinObject;
class CTexturePage;
class CVAnimObject;
class CVBufferObject;

// Object types (first node).
enum EnvObjectType : int32_t {
    OTYPE_NONE = -1,
    OTYPE_ENV = 0,
    OTYPE_VERTEXANIM = 3,
    OTYPE_TRANSFORMANIM = 4,
    OTYPE_LANDSCAPE = 5,
};

// Geometry kinds (per node).
enum EnvGeometryKind : int32_t {
    GEOM_MESH = 0,
    GEOM_VERTEXANIM = 1,
    GEOM_SKIN = 2,
    GEOM_MESH3 = 3,
};

// Collision kinds.
constexpr int32_t COLLIDE_SWEEPBOX = 2;
constexpr int32_t COLLIDE_BOX = 3;
constexpr int32_t COLLIDE_SPHERE = 4;
constexpr int32_t COLLIDE_TREE = 5;

// Object flags.
constexpr uint32_t OBJF_HITREGION = 0x1;
constexpr uint32_t OBJF_CONNECTOR = 0x2;
constexpr uint32_t OBJF_CONNECTOROBJECT = 0x4;
constexpr uint32_t OBJF_EXAMINED = 0x8;           // cleared when the node's name is examined
constexpr uint32_t OBJF_NODECOLLISION = 0x10;     // hierarchical object with per-node collision
constexpr uint32_t OBJF_HASSHADOWNODE = 0x40;
constexpr uint32_t OBJF_BOUNDSONLY = 0x80;        // merged into its parent's bounds and dropped
constexpr uint32_t OBJF_SHADOWMESH = 0x100;
constexpr uint32_t OBJF_IGNORELIGHTLIST = 0x200;
constexpr uint32_t OBJF_TURNED = 0x400;           // instances are placed with SetRotationTurned
constexpr uint32_t OBJF_NOSUBSEARCH = 0x800;      // the search by hash skips the other nodes
constexpr uint32_t OBJF_DRAWSKINS = 0x8000;
constexpr uint32_t OBJF_BUMPBASIS = 0x10000;
constexpr uint32_t OBJF_INITIAL = 0x30;

constexpr int kHitRegionCount = 12;
extern const char* const kHitRegionNames[kHitRegionCount];

constexpr int kConnectorTableSize = 5;

// A box with its derived values and six planes, then the bounding sphere.
struct BoundRecord {
    FVEC3 minimum;
    FVEC3 maximum;
    FVEC3 halfExtents;
    FVEC3 centre;
    FPLANE planes[6];
    BSPHERE sphere;

    // Half extents and centre from the corners.
    void Derive();
};

struct HitRegionEntry {
    CEnvObject* node = nullptr;  // null: a flagged node that matched no region name
    int32_t region = -1;
};

// A node's transform keys and their matrices (the matrices from the "Matrices" pool).
struct TransformData {
    int32_t count = 0;
    PRSKey* keys = nullptr;
    _MATRIX* matrices = nullptr;
};

class CEnvObject {
public:
    CEnvObject() = default;
    ~CEnvObject() = default;
    CEnvObject(const CEnvObject&) = delete;
    CEnvObject& operator=(const CEnvObject&) = delete;

    void Init(CRenderContext* context);
    void SetName(const char* name);
    NameText GetName() const { return FormatNameHash(nameHash); }
    void ExamineNodeName(const char* nodeName);

    // Inline: the queries' per-instance stages read them for every candidate.
    const BoundRecord& GetBounds() const { return objectType == OTYPE_TRANSFORMANIM ? objectBounds : nodeBounds; }
    const BoundRecord& GetCollisionBounds() const {
        return ((objectFlags & OBJF_NODECOLLISION) != 0 || objectType != OTYPE_TRANSFORMANIM) ? nodeBounds : objectBounds;
    }
    // 1 with the point of connector table entry number (0 to 4), 0 without a table or entry.
    int GetConnectorPoint(int number, FVEC3& out) const;
    void SetHitRegions();
    // Found (1 or 0); the corner index in cornerIndex.
    int NearestBoxCorner(const FVEC3& point, FVEC3& corner, float* distanceSquared, int* cornerIndex) const;

    void FlagTurned();
    int IsParentOfAny(const CEnvObject* node) const;
    int HasCollisionTree() const;
    int CountConnectorNodes() const;
    void CountNodes(int* nodes, int* connectors) const;
    // Fills one matrix per node index; entries is the array's length (nodes beyond are skipped).
    static void BuildNodeMatrices(_MATRIX* out, int entries, const CEnvObject* first);
    // The number of node-matrix entries the object needs (largest node index + 1).
    int NodeMatrixCount() const;

    int SetDot3Bump(CTexturePage* normalMap, CEnvObject* first, const char* name);
    int SetReflect(CTexturePage* environmentMap, float blend, const char* name);
    int SetDetail(CTexturePage* detail, int mode, float blendFactor, float blendStart, float blendRange,
                  const char* name);

    // Tree walks with a box given in the object's space and the matrix into node space.
    int BoxTouchesTree(const AABBOX& box, const _MATRIX& toNode) const;
    int BoxSurfaceQuery(const AABBOX& box, const _MATRIX& toNode, int32_t wantedGroup, int* mixed) const;
    // The first surface group seen by the box surface queries since the last reset (999999: none).
    static int32_t s_boxQueryFirstGroup;
    static void ResetBoxSurfaceQuery() { s_boxQueryFirstGroup = 999999; }

    // Releases what the node list holds and hands the other nodes back to the pool.
    void Free();

    // ---- Fields ----
    CRenderContext* renderContext = nullptr;
    CEnvObject* nextObject = nullptr;
    int32_t objectType = OTYPE_NONE;
    int32_t geometryKind = GEOM_MESH;
    BoundRecord nodeBounds;
    int32_t fileValue = 0;
    CVBufferObject* mesh = nullptr;      // geometry kinds 0 and 3
    CVAnimObject* vertexAnim = nullptr;  // geometry kind 1
    CSkinObject* skin = nullptr;         // geometry kind 2
    int32_t treeCount = 0;
    CFBSPTree* collisionTree = nullptr;
    CFBSPTree* secondTree = nullptr;
    uint32_t objectFlags = OBJF_INITIAL;
    int32_t connectorCount = 0;
    FVEC3* connectorPoints = nullptr;
    int32_t* connectorTable = nullptr;
    int32_t hitRegionCount = 0;
    HitRegionEntry* hitRegions = nullptr;
    uint32_t nodeHash = 0;
    CEnvObject* nextNode = nullptr;
    CEnvObject* parentNode = nullptr;
    int32_t transformCount = 0;
    TransformData* transformData = nullptr;
    BoundRecord objectBounds;
    int32_t collisionKind = COLLIDE_TREE;
    int32_t secondCollisionValue = COLLIDE_TREE;
    char* shadowName = nullptr;
    CEnvObject* shadowNode = nullptr;
    uint32_t nameHash = 0;
    int32_t nodeIndex = -1;
    // The apparent size below which the node is not drawn (animated instances set it).
    float minimumApparentSize = 0.0f;

private:
    void FreeNode();
};

extern CFastAllocator<CEnvObject> g_EnvObjectPool;
